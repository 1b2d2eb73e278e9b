#include "measured/uxd_reader.h"

#include <cmath>
#include <map>
#include <strings.h>

#include "base/number_parse.h"
#include "base/text_lines.h"

namespace velarix {
namespace {

enum class Data { None, Counts, Cps, AngleCounts, AngleCps };

Data DataKeyword(std::string_view key) {
    auto is = [&](const char* word) { return key.size() == std::char_traits<char>::length(word) && strncasecmp(key.data(), word, key.size()) == 0; };
    if (is("_COUNTS")) return Data::Counts;
    if (is("_CPS")) return Data::Cps;
    if (is("_2THETACOUNTS")) return Data::AngleCounts;
    if (is("_2THETACPS")) return Data::AngleCps;
    return Data::None;
}

std::string_view Unquoted(std::string_view value) {
    value = TrimBlanks(value);
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return TrimBlanks(value);
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

}  // namespace

bool LooksLikeUxd(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    while (!bytes.empty()) {
        const std::string_view line = TrimBlanks(TakeRawLine(bytes));
        if (line.empty() || line.front() == ';') continue;
        return line.size() >= 2 && line.front() == '_' && ((line[1] >= 'A' && line[1] <= 'Z') || (line[1] >= 'a' && line[1] <= 'z') || (line[1] >= '0' && line[1] <= '9'));
    }
    return false;
}

ScanReadResult ParseUxd(std::string_view bytes, const std::string& name, int scanIndex) {
    std::string_view rest = WithoutByteOrderMark(bytes);
    int lineNumber = 0;
    int ranges = 0;
    Data data = Data::None;  // of the range being read
    std::map<std::string, std::string> settings, ours;  // as they stand; as they stood for our range
    Data ourData = Data::None;
    std::vector<double> values;  // our range's numbers as read
    int ourLine = 0;
    auto refuse = [&](const std::string& why) { return ScanReadResult{std::nullopt, name + ": line " + std::to_string(lineNumber) + ": " + why}; };
    while (!rest.empty()) {
        const std::string_view line = TrimBlanks(TakeRawLine(rest));
        ++lineNumber;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '_') {
            if (data != Data::None && ranges - 1 == scanIndex) break;  // our range is complete
            const std::size_t equals = line.find('=');
            const std::string key = Upper(TrimBlanks(line.substr(0, equals)));
            data = DataKeyword(key);
            if (data != Data::None) {
                if (ranges++ == scanIndex) {
                    ours = settings;
                    ourData = data;
                    ourLine = lineNumber;
                }
            } else if (equals != std::string_view::npos) {
                settings[key] = std::string(Unquoted(line.substr(equals + 1)));
            }
            continue;
        }
        if (data == Data::None) return refuse("a value before the data keyword (_COUNTS, _CPS, _2THETACOUNTS or _2THETACPS)");
        if (ranges - 1 != scanIndex) continue;
        std::string_view fields = line;
        while (!fields.empty()) {
            const std::size_t start = fields.find_first_not_of(" \t,");
            if (start == std::string_view::npos) break;
            fields.remove_prefix(start);
            const std::size_t end = std::min(fields.find_first_of(" \t,"), fields.size());
            const std::string_view field = fields.substr(0, end);
            fields.remove_prefix(end);
            const std::optional<double> value = ReadFiniteNumber(field);
            if (!value) return refuse("\"" + ShownText(field) + "\" is not a number");
            if (values.size() >= 2 * MAX_SCAN_POINTS) return refuse("more than " + std::to_string(MAX_SCAN_POINTS) + " points");
            values.push_back(*value);
        }
    }
    if (ranges <= scanIndex)
        return {std::nullopt, ranges == 0 ? name + ": the file holds no scan (no _COUNTS, _CPS, _2THETACOUNTS or _2THETACPS)"
                                          : name + ": scan " + std::to_string(scanIndex + 1) + " asked for, the file holds " +
                                                std::to_string(ranges)};
    const std::string where = name + ": scan " + std::to_string(scanIndex + 1) + " (line " + std::to_string(ourLine) + ")";
    auto setting = [&](const char* key) -> std::string {
        const auto found = ours.find(key);
        return found == ours.end() ? std::string() : found->second;
    };

    MeasuredScan scan;
    const bool pairs = ourData == Data::AngleCounts || ourData == Data::AngleCps;
    const bool perSecond = ourData == Data::Cps || ourData == Data::AngleCps;
    scan.ScanType = BlankControlCharacters(setting("_DRIVE"));
    const std::string drive = Upper(scan.ScanType);
    if (pairs || drive.empty() || drive == "COUPLED" || drive == "2THETA" || drive == "TWOTHETA" || drive == "THETA-2THETA" ||
        drive == "2THETA-THETA") {
        scan.Axis = ScanAxis::TwoTheta;
    } else if (drive == "THETA" || drive == "OMEGA") {
        scan.Axis = ScanAxis::Omega;
    } else {
        return {std::nullopt, where + ": _DRIVE \"" + ShownText(scan.ScanType) + "\" is not a 2theta, coupled or omega scan"};
    }
    std::vector<double> counts;
    if (pairs) {
        if (values.size() % 2 != 0) return {std::nullopt, where + ": an angle without its intensity at the end"};
        for (std::size_t i = 0; i < values.size(); i += 2) {
            scan.X.push_back(values[i]);
            counts.push_back(values[i + 1]);
        }
    } else {
        if (values.size() > MAX_SCAN_POINTS) return {std::nullopt, where + ": more than " + std::to_string(MAX_SCAN_POINTS) + " points"};
        const std::optional<double> start = ReadFiniteNumber(setting("_START"));
        const std::optional<double> step = ReadFiniteNumber(setting("_STEPSIZE"));
        if (!start) return {std::nullopt, where + ": the points' positions need _START"};
        if (!step || !(std::abs(*step) > 0)) return {std::nullopt, where + ": the points' positions need a _STEPSIZE other than 0"};
        counts = values;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            scan.X.push_back(*start + double(i) * *step);
            if (!std::isfinite(scan.X.back())) return {std::nullopt, where + ": point " + std::to_string(i + 1) + " lies beyond the range of numbers"};
        }
    }
    if (scan.X.size() < 2) return {std::nullopt, where + ": fewer than two points"};
    const std::optional<double> wavelength = ReadFiniteNumber(setting("_WL1"));
    if (wavelength && *wavelength > 0 && *wavelength < 100) scan.WavelengthAngstrom = *wavelength;

    double time = 1;
    if (!perSecond) {
        const std::optional<double> stepTime = ReadFiniteNumber(setting("_STEPTIME"));
        if (!stepTime || !(*stepTime > 0)) return {std::nullopt, where + ": counts need the counting time, and _STEPTIME gives none"};
        time = *stepTime;
    }
    scan.Intensity.resize(counts.size());
    if (!perSecond) scan.Errors.resize(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] < 0) return {std::nullopt, where + ": point " + std::to_string(i + 1) + " has a negative intensity"};
        scan.Intensity[i] = counts[i] / time;
        if (!perSecond) scan.Errors[i] = std::sqrt(counts[i]) / time;
        if (!std::isfinite(scan.Intensity[i]) || (!perSecond && !std::isfinite(scan.Errors[i])))
            return {std::nullopt, where + ": point " + std::to_string(i + 1) + " is beyond the range of numbers once scaled"};
    }
    scan.ErrorSource = perSecond ? ScanErrors::None : ScanErrors::Poisson;
    return {std::move(scan), {}};
}

}  // namespace velarix
