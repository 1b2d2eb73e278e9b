// Any bytes through the measured-scan readers (RD, RASX, XRDML, RAS, UXD, UDF and plain text),
// each of the first scans. Beyond not crashing: whatever they accept is a scan of finite points
// within the limits, with one error per point or none.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measured/scan_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int index = 0; index < 2; ++index) {
        const ScanReadResult read = ParseScanBytes(bytes, "fuzz", index);
        if (!read.Scan) {
            Require(!read.Problem.empty());
            continue;
        }
        const MeasuredScan& scan = *read.Scan;
        Require(scan.X.size() >= 2 && scan.X.size() <= MAX_SCAN_POINTS);
        Require(scan.Intensity.size() == scan.X.size());
        Require(scan.Errors.empty() || scan.Errors.size() == scan.X.size());
        for (std::size_t i = 0; i < scan.X.size(); ++i) {
            Require(std::isfinite(scan.X[i]) && std::isfinite(scan.Intensity[i]) && scan.Intensity[i] >= 0);
            if (!scan.Errors.empty()) Require(std::isfinite(scan.Errors[i]) && scan.Errors[i] >= 0);
        }
        Require(scan.WavelengthAngstrom >= 0 && std::isfinite(scan.WavelengthAngstrom));
    }
    return 0;
}
