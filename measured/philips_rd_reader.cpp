#include "measured/philips_rd_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velarix {
namespace {

constexpr std::size_t WAVELENGTH_AT = 94;
constexpr std::size_t RANGE_AT = 214;

double LittleEndianDouble(std::string_view bytes, std::size_t at) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool LooksLikePhilipsRd(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 4);
    return head == "V3RD" || head == "V5RD";
}

ScanReadResult ParsePhilipsRd(std::string_view bytes, const std::string& name, int scanIndex) {
    if (scanIndex != 0) return {std::nullopt, name + ": an RD file holds one scan, not " + std::to_string(scanIndex + 1)};
    const std::size_t dataAt = bytes.substr(0, 2) == "V3" ? 250 : 810;
    if (bytes.size() < dataAt)
        return {std::nullopt, name + ": " + std::to_string(bytes.size()) + " bytes, shorter than the header's " + std::to_string(dataAt)};
    const double step = LittleEndianDouble(bytes, RANGE_AT);
    const double first = LittleEndianDouble(bytes, RANGE_AT + 8);
    const double last = LittleEndianDouble(bytes, RANGE_AT + 16);
    const std::string where = name + ": byte " + std::to_string(RANGE_AT);
    if (!std::isfinite(step) || !std::isfinite(first) || !std::isfinite(last) || !(std::abs(step) > 0))
        return {std::nullopt, where + ": the step, first and last angle are not finite numbers, the step not 0"};
    const double intervals = (last - first) / step;
    if (!(intervals >= 0.999) || !(intervals < double(MAX_SCAN_POINTS)))
        return {std::nullopt, where + ": the range holds fewer than two or more than " + std::to_string(MAX_SCAN_POINTS) + " points"};
    const std::size_t points = static_cast<std::size_t>(std::llround(intervals)) + 1;
    if (bytes.size() < dataAt + 2 * points)
        return {std::nullopt, name + ": " + std::to_string(points) + " points from byte " + std::to_string(dataAt) + ", the file ends at byte " +
                                  std::to_string(bytes.size())};
    MeasuredScan scan;
    scan.Axis = ScanAxis::TwoTheta;
    const double wavelength = LittleEndianDouble(bytes, WAVELENGTH_AT);
    if (std::isfinite(wavelength) && wavelength > 0 && wavelength < 100) scan.WavelengthAngstrom = wavelength;
    for (std::size_t i = 0; i < points; ++i) {
        const std::size_t at = dataAt + 2 * i;
        const double packed = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
        scan.X.push_back(first + double(i) * step);
        scan.Intensity.push_back(packed * packed / 100);
    }
    scan.Warnings.push_back("the file states no counting time: its intensities are counts a point, not per second");
    return {std::move(scan), {}};
}

}  // namespace velarix
