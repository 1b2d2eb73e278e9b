#pragma once
// An XRDML file of one 1D scan, as xrdml_reader.h reads it: the wavelength, the scan axis, the
// positions of 2Theta and Omega as start and end, one counting time and the counts.

#include <string>
#include <vector>

namespace velarix {

struct XrdmlScanRecord {
    std::string ScanAxis = "Omega-2Theta";
    double WavelengthAngstrom = 1.540598;
    double TwoThetaStart = 0, TwoThetaEnd = 0;  // degrees
    double OmegaStart = 0, OmegaEnd = 0;        // degrees
    double CountingTime = 1;                    // seconds a point
    std::vector<long> Counts;
};

std::string XrdmlText(const XrdmlScanRecord& scan);

}  // namespace velarix
