#pragma once
// A measured scan as the readers give it: the points on one angular axis, the intensity in
// counts per second with its error, and what the file says about the measurement.
//
// Errors: Poisson (sqrt of the counts, through the same factors as the counts) where the file
// gives counts and counting times; else the errors the file gives; else none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velarix {

// The axis the points lie on. 2theta and omega in degrees as the instruments write them; an
// offset (from a Bragg angle) in arcsec.
enum class ScanAxis { TwoTheta, Omega, Offset };

enum class ScanErrors { None, FromFile, Poisson };

struct MeasuredScan {
    ScanAxis Axis = ScanAxis::TwoTheta;
    std::string AxisUnit = "deg";    // "deg" or "arcsec"
    std::string ScanType;            // as the file names it ("Omega-2Theta", "Omega"); empty when it does not
    std::vector<double> X;           // rising or falling, as measured
    std::vector<double> Intensity;   // counts per second
    std::vector<double> Errors;      // 1 sigma in counts per second; empty for none
    ScanErrors ErrorSource = ScanErrors::None;
    double WavelengthAngstrom = 0;   // 0 when the file states none
    bool AxisStated = true;          // false for a plain text file, whose first column is not named
    std::vector<std::string> Warnings;
};

// The word of an axis in headers and options: "2theta", "omega", "offset".
const char* ScanAxisKeyword(ScanAxis axis);
std::optional<ScanAxis> ScanAxisFromKeyword(const std::string& keyword);

// Limits every reader keeps: a file larger or with more points is refused.
inline constexpr std::uint64_t MAX_SCAN_FILE_BYTES = std::uint64_t{64} << 20;  // 64 MiB
inline constexpr std::size_t MAX_SCAN_POINTS = 1000000;

// Text of a file as a message quotes it: its control characters blanked, long text cut.
std::string ShownText(std::string_view text);

struct ScanReadResult {
    std::optional<MeasuredScan> Scan;
    std::string Problem;  // "PATH: line N: ..." or "PATH: element E: ...", when Scan is empty
};

}  // namespace velarix
