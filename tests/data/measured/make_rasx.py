#!/usr/bin/env python3
"""Writes the RASX fixtures beside this script: zip archives of a profile and its conditions.

Run it again after changing a fixture's text; the archives are committed as it writes them
(fixed dates, so that they come out byte for byte the same).
"""

import pathlib
import zipfile

HERE = pathlib.Path(__file__).resolve().parent


def conditions(axis, mode, speed, step, unit_y, wavelength="1.540593"):
    return f"""<?xml version="1.0" encoding="utf-8"?>
<MeasurementConditions>
  <GeneralInformation><SampleName>GaAs wafer</SampleName></GeneralInformation>
  <ScanInformation>
    <AxisName>{axis}</AxisName>
    <Mode>{mode}</Mode>
    <Start>65.9</Start>
    <Stop>65.93</Stop>
    <Step>{step}</Step>
    <Speed>{speed}</Speed>
    <Unit>deg</Unit>
    <IntensityUnit>{unit_y}</IntensityUnit>
  </ScanInformation>
  <HWConfigurations><XrayGenerator><WavelengthKalpha1>{wavelength}</WavelengthKalpha1></XrayGenerator></HWConfigurations>
</MeasurementConditions>
"""


def write(name, entries):
    with zipfile.ZipFile(HERE / name, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        for entry, text in entries:
            info = zipfile.ZipInfo(entry, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text)


# Two scans: a continuous coupled scan in counts (0.6 s a point: 0.01 deg at 1 deg/min), with an
# attenuator on its third point, and an omega step scan in cps.
write("two_scans.rasx", [
    ("root.xml", "<RootElement/>\n"),
    ("Data0/Profile0.txt", "\ufeff65.9\t6\t1\n65.91\t60\t1\n65.92\t600\t10\n65.93\t24\t1\n"),
    ("Data0/MesurementConditions0.xml", conditions("TwoThetaOmega", "Continuous", "1", "0.01", "counts")),
    ("Data1/Profile0.txt", "33.0\t1.5\n33.01\t2.5\n"),
    ("Data1/MesurementConditions0.xml", conditions("Omega", "Step", "2", "0.01", "cps", "1.5406")),
])
# A profile with a word where a number belongs.
write("bad_value.rasx", [
    ("Data0/Profile0.txt", "65.9\t6\t1\n65.91\tsix\t1\n"),
    ("Data0/MesurementConditions0.xml", conditions("TwoThetaOmega", "Continuous", "1", "0.01", "counts")),
])
# Conditions that are no XML.
write("bad_conditions.rasx", [
    ("Data0/Profile0.txt", "65.9\t6\t1\n65.91\t7\t1\n"),
    ("Data0/MesurementConditions0.xml", "<MeasurementConditions><ScanInformation>"),
])
# An archive cut short after its first 64 bytes.
(HERE / "truncated.rasx").write_bytes((HERE / "two_scans.rasx").read_bytes()[:64])
