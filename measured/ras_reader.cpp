#include "measured/ras_reader.h"

#include <cmath>
#include <map>
#include <strings.h>

#include "base/number_parse.h"
#include "base/text_lines.h"

namespace velarix {
namespace {

constexpr std::string_view DATA_START = "*RAS_DATA_START";

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

struct Block {
    std::map<std::string, std::string> Header;
    std::vector<double> X, Y, Factor;
};

}  // namespace

bool LooksLikeRas(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    return TrimBlanks(TakeRawLine(bytes)) == DATA_START;
}

ScanReadResult ParseRas(std::string_view bytes, const std::string& name, int scanIndex) {
    std::string_view rest = WithoutByteOrderMark(bytes);
    int lineNumber = 0;
    int blocks = 0;
    enum class Part { Outside, Data, Header, Points } part = Part::Outside;
    Block block;
    auto refuse = [&](const std::string& why) { return ScanReadResult{std::nullopt, name + ": line " + std::to_string(lineNumber) + ": " + why}; };
    int blockLine = 0;
    while (!rest.empty()) {
        const std::string_view line = TrimBlanks(TakeRawLine(rest));
        ++lineNumber;
        if (line.empty()) continue;
        const bool ours = blocks - 1 == scanIndex;
        if (line.front() == '*') {
            const std::size_t blank = line.find_first_of(" \t");
            const std::string key(line.substr(0, blank));
            if (part == Part::Outside) {
                if (key != DATA_START) return refuse("expected " + std::string(DATA_START));
                part = Part::Data;
                ++blocks;
                blockLine = lineNumber;
            } else if (key == "*RAS_HEADER_START" && part == Part::Data) {
                part = Part::Header;
            } else if (key == "*RAS_HEADER_END" && part == Part::Header) {
                part = Part::Data;
            } else if (key == "*RAS_INT_START" && part == Part::Data) {
                part = Part::Points;
            } else if (key == "*RAS_INT_END" && part == Part::Points) {
                part = Part::Data;
            } else if (key == "*RAS_DATA_END" && part == Part::Data) {
                part = Part::Outside;
                if (ours) break;
            } else if (part == Part::Header) {
                if (ours) {
                    std::string_view value = blank == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(blank));
                    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
                    block.Header[key] = std::string(value);
                }
            } else {
                return refuse("\"" + ShownText(key) + "\" out of place");
            }
            continue;
        }
        if (part != Part::Points) return refuse("a value outside *RAS_INT_START ... *RAS_INT_END");
        if (!ours) continue;
        if (const std::string problem = ReadRasPoint(line, block.X, block.Y, block.Factor); !problem.empty()) return refuse(problem);
    }
    if (blocks <= scanIndex)
        return {std::nullopt, blocks == 0 ? name + ": the file holds no scan"
                                          : name + ": scan " + std::to_string(scanIndex + 1) + " asked for, the file holds " +
                                                std::to_string(blocks)};
    if (part != Part::Outside && blocks - 1 == scanIndex)
        return {std::nullopt, name + ": the scan from line " + std::to_string(blockLine) + " does not end (*RAS_DATA_END)"};
    return RasScan(block.Header, block.X, block.Y, block.Factor, name + ": scan " + std::to_string(scanIndex + 1));
}

std::string ReadRasPoint(std::string_view line, std::vector<double>& x, std::vector<double>& y, std::vector<double>& factor) {
    std::string fields(line);
    for (char& c : fields)
        if (c == '\t') c = ' ';
    std::string cells[4];
    SplitFields(fields, 4, cells);
    double values[3] = {0, 0, 1};
    int count = 0;
    for (; count < 4 && !cells[count].empty(); ++count) {
        if (count == 3) return "more than three columns";
        const std::optional<double> value = ReadFiniteNumber(cells[count]);
        if (!value) return "column " + std::to_string(count + 1) + " \"" + ShownText(cells[count]) + "\" is not a number";
        values[count] = *value;
    }
    if (count < 2) return "an angle and an intensity are needed";
    if (values[1] < 0) return "the intensity is negative";
    if (!(values[2] > 0)) return "the attenuation factor is not positive";
    if (x.size() >= MAX_SCAN_POINTS) return "more than " + std::to_string(MAX_SCAN_POINTS) + " points";
    x.push_back(values[0]);
    y.push_back(values[1]);
    factor.push_back(values[2]);
    return {};
}

ScanReadResult RasScan(const std::map<std::string, std::string>& headerValues, const std::vector<double>& x,
                       const std::vector<double>& y, const std::vector<double>& factor, const std::string& where) {
    if (x.size() < 2) return {std::nullopt, where + ": fewer than two points"};
    auto header = [&](const char* key) -> std::string {
        const auto found = headerValues.find(key);
        return found == headerValues.end() ? std::string() : found->second;
    };
    MeasuredScan scan;
    scan.ScanType = BlankControlCharacters(header("*MEAS_SCAN_AXIS_X"));
    scan.Axis = SameName(scan.ScanType, "Omega") ? ScanAxis::Omega : ScanAxis::TwoTheta;
    const std::string unitX = header("*MEAS_SCAN_UNIT_X");
    if (!unitX.empty() && !SameName(unitX, "deg"))
        return {std::nullopt, where + ": *MEAS_SCAN_UNIT_X \"" + ShownText(unitX) + "\", not degrees"};
    scan.X = x;
    const std::optional<double> wavelength = ReadFiniteNumber(header("*HW_XG_WAVE_LENGTH_ALPHA1"));
    if (wavelength && *wavelength > 0 && *wavelength < 100) scan.WavelengthAngstrom = *wavelength;

    const bool perSecond = SameName(header("*MEAS_SCAN_UNIT_Y"), "cps");
    double time = 1;
    if (!perSecond) {
        const std::optional<double> speed = ReadFiniteNumber(header("*MEAS_SCAN_SPEED"));
        const std::optional<double> step = ReadFiniteNumber(header("*MEAS_SCAN_STEP"));
        const bool stepMode = SameName(header("*MEAS_SCAN_MODE"), "STEP");
        if (!speed || !(*speed > 0))
            return {std::nullopt, where + ": counts need the counting time, and *MEAS_SCAN_SPEED gives none"};
        if (stepMode) {
            time = *speed;
        } else {
            if (!step || !(std::abs(*step) > 0))
                return {std::nullopt, where + ": a continuous scan's counting time needs *MEAS_SCAN_STEP"};
            time = std::abs(*step) / *speed * 60;
        }
    }
    scan.Intensity.resize(scan.X.size());
    if (!perSecond) scan.Errors.resize(scan.X.size());
    for (std::size_t i = 0; i < scan.X.size(); ++i) {
        const double scale = factor[i] / time;
        scan.Intensity[i] = y[i] * scale;
        if (!perSecond) scan.Errors[i] = std::sqrt(y[i]) * scale;
        if (!std::isfinite(scan.Intensity[i]) || (!perSecond && !std::isfinite(scan.Errors[i])))
            return {std::nullopt, where + ": point " + std::to_string(i + 1) + " is beyond the range of numbers once scaled"};
    }
    scan.ErrorSource = perSecond ? ScanErrors::None : ScanErrors::Poisson;
    return {std::move(scan), {}};
}

}  // namespace velarix
