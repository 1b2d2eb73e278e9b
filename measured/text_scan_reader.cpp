#include "measured/text_scan_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/number_parse.h"
#include "base/text_lines.h"

namespace velarix {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The axis and unit a header's first word names: "2theta", "2theta_deg", "offset_arcsec".
bool ReadAxisWord(std::string_view word, MeasuredScan& scan) {
    const std::string lower = Lower(word);
    for (const ScanAxis axis : {ScanAxis::TwoTheta, ScanAxis::Omega, ScanAxis::Offset}) {
        const std::string keyword = ScanAxisKeyword(axis);
        if (!lower.starts_with(keyword)) continue;
        const std::string unit = lower.substr(keyword.size());
        scan.Axis = axis;
        if (unit.empty()) {
            scan.AxisUnit = axis == ScanAxis::Offset ? "arcsec" : "deg";
        } else if (unit == "_deg") {
            scan.AxisUnit = "deg";
        } else if (unit == "_arcsec") {
            scan.AxisUnit = "arcsec";
        } else {
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace

ScanReadResult ParseTextScan(std::string_view bytes, const std::string& name) {
    ScanReadResult result;
    MeasuredScan scan;
    scan.AxisStated = false;
    int columns = 0;
    bool first = true;
    ValueLineReader lines(bytes);
    for (std::string line = lines.Next(); !line.empty(); line = lines.Next()) {
        const std::string where = name + ": line " + std::to_string(lines.LineNumber());
        if (const std::size_t semicolon = line.find(';'); semicolon != std::string::npos) {
            line.erase(semicolon);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line.empty()) continue;
        }
        std::string fields[4];
        SplitFields(line, 4, fields);
        if (first && !ReadFiniteNumber(fields[0])) {
            first = false;
            if (ReadAxisWord(fields[0], scan)) scan.AxisStated = true;
            continue;
        }
        first = false;
        int count = 0;
        double values[3] = {0, 0, 0};
        for (; count < 4 && !fields[count].empty(); ++count) {
            if (count == 3) {
                result.Problem = where + ": more than three columns";
                return result;
            }
            const std::optional<double> value = ReadFiniteNumber(fields[count]);
            if (!value) {
                result.Problem = where + ": column " + std::to_string(count + 1) + " \"" + ShownText(fields[count]) +
                                 "\" is not a number";
                return result;
            }
            values[count] = *value;
        }
        if (count < 2) {
            result.Problem = where + ": an angle and an intensity are needed";
            return result;
        }
        if (columns == 0) columns = count;
        if (count != columns) {
            result.Problem = where + ": " + std::to_string(count) + " columns where the lines before have " +
                             std::to_string(columns);
            return result;
        }
        if (values[1] < 0 || (count == 3 && values[2] < 0)) {
            result.Problem = where + ": " + (values[1] < 0 ? "the intensity" : "the error") + " is negative";
            return result;
        }
        if (scan.X.size() >= MAX_SCAN_POINTS) {
            result.Problem = where + ": more than " + std::to_string(MAX_SCAN_POINTS) + " points";
            return result;
        }
        scan.X.push_back(values[0]);
        scan.Intensity.push_back(values[1]);
        if (count == 3) scan.Errors.push_back(values[2]);
    }
    if (scan.X.size() < 2) {
        result.Problem = name + ": fewer than two points";
        return result;
    }
    scan.ErrorSource = scan.Errors.empty() ? ScanErrors::None : ScanErrors::FromFile;
    result.Scan = std::move(scan);
    return result;
}

}  // namespace velarix
