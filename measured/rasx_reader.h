#pragma once
// Rigaku RASX files: a zip archive that holds, for each scan N (from 0),
//
//   DataN/Profile0.txt                  the points, a line each: angle, intensity, attenuation
//                                       factor (TAB-separated; the factor 1 when absent)
//   DataN/MesurementConditions0.xml     (so spelt) the conditions, among them
//     <ScanInformation> <AxisName>TwoThetaOmega</AxisName> <Mode>Continuous</Mode>
//       <Speed>1.0</Speed> <Step>0.01</Step> <IntensityUnit>cps</IntensityUnit> </ScanInformation>
//     <WavelengthKalpha1>1.540593</WavelengthKalpha1>  (anywhere in the document)
//
// The points become a scan as a RAS file's do (ras_reader.h): the axis from AxisName, the
// intensity times the attenuation factor, counts over the counting time (Step / Speed minutes of
// a continuous scan, Speed seconds a point of a step scan) with Poisson errors; cps without.
// An archive entry larger than MAX_SCAN_FILE_BYTES once unpacked is refused.

#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

// Whether the bytes begin as a zip archive does ("PK\3\4").
bool LooksLikeZip(std::string_view bytes);

ScanReadResult ParseRasx(std::string_view bytes, const std::string& name, int scanIndex = 0);

}  // namespace velarix
