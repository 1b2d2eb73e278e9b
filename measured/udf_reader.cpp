#include "measured/udf_reader.h"

#include <cmath>
#include <map>
#include <strings.h>

#include "base/number_parse.h"
#include "base/text_lines.h"

namespace velarix {
namespace {

struct CaseBlind {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

}  // namespace

bool LooksLikeUdf(std::string_view bytes) {
    bytes = WithoutByteOrderMark(bytes);
    while (!bytes.empty()) {
        const std::string_view line = TrimBlanks(TakeRawLine(bytes));
        if (line.empty()) continue;
        return line.size() >= 2 && line.substr(line.size() - 2) == ",/";
    }
    return false;
}

ScanReadResult ParseUdf(std::string_view bytes, const std::string& name, int scanIndex) {
    if (scanIndex != 0) return {std::nullopt, name + ": a UDF file holds one scan, not " + std::to_string(scanIndex + 1)};
    std::string_view rest = WithoutByteOrderMark(bytes);
    int lineNumber = 0;
    auto refuse = [&](const std::string& why) { return ScanReadResult{std::nullopt, name + ": line " + std::to_string(lineNumber) + ": " + why}; };
    // The header: each key's values as written, without the closing "/".
    std::map<std::string, std::vector<std::string>, CaseBlind> header;
    bool inScan = false, ended = false;
    std::vector<double> counts;
    while (!rest.empty()) {
        std::string_view line = TrimBlanks(TakeRawLine(rest));
        ++lineNumber;
        if (line.empty()) continue;
        if (ended) return refuse("text after the scan's closing \"/\"");
        if (!inScan) {
            if (line.size() >= 7 && strncasecmp(line.data(), "RawScan", 7) == 0 && TrimBlanks(line.substr(7)).empty()) {
                inScan = true;
                continue;
            }
            if (line.back() != '/') return refuse("a header line that does not end in \",/\"");
            line.remove_suffix(1);
            std::vector<std::string> fields;
            while (true) {
                const std::size_t comma = line.find(',');
                fields.emplace_back(TrimBlanks(line.substr(0, comma)));
                if (comma == std::string_view::npos) break;
                line.remove_prefix(comma + 1);
            }
            if (!fields.empty() && fields.back().empty()) fields.pop_back();
            if (fields.empty() || fields.front().empty()) return refuse("a header line without a key");
            const std::string key = fields.front();
            fields.erase(fields.begin());
            header[key] = std::move(fields);
            continue;
        }
        if (line.back() == '/') {
            ended = true;
            line.remove_suffix(1);
        }
        while (!line.empty()) {
            const std::size_t comma = line.find(',');
            const std::string_view field = TrimBlanks(line.substr(0, comma));
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
            if (field.empty()) continue;
            const std::optional<double> value = ReadFiniteNumber(field);
            if (!value) return refuse("\"" + ShownText(field) + "\" is not a number");
            if (*value < 0) return refuse("a negative count");
            if (counts.size() >= MAX_SCAN_POINTS) return refuse("more than " + std::to_string(MAX_SCAN_POINTS) + " points");
            counts.push_back(*value);
        }
    }
    if (!inScan) return {std::nullopt, name + ": the file holds no scan (no RawScan line)"};
    if (!ended) return {std::nullopt, name + ": the scan does not end (no closing \"/\")"};
    if (counts.size() < 2) return {std::nullopt, name + ": fewer than two points"};
    auto value = [&](const char* key, std::size_t index) -> std::optional<double> {
        const auto found = header.find(key);
        if (found == header.end() || found->second.size() <= index) return std::nullopt;
        return ReadFiniteNumber(found->second[index]);
    };
    const std::optional<double> start = value("DataAngleRange", 0);
    const std::optional<double> step = value("ScanStepSize", 0);
    const std::optional<double> time = value("ScanStepTime", 0);
    if (!start) return {std::nullopt, name + ": the points' positions need DataAngleRange"};
    if (!step || !(std::abs(*step) > 0)) return {std::nullopt, name + ": the points' positions need a ScanStepSize other than 0"};
    if (!time || !(*time > 0)) return {std::nullopt, name + ": counts need the counting time, and ScanStepTime gives none"};

    MeasuredScan scan;
    scan.Axis = ScanAxis::TwoTheta;
    if (const auto type = header.find("ScanType"); type != header.end() && !type->second.empty())
        scan.ScanType = BlankControlCharacters(type->second.front());
    const std::optional<double> wavelength = value("LabdaAlpha1", 0);
    if (wavelength && *wavelength > 0 && *wavelength < 100) scan.WavelengthAngstrom = *wavelength;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        scan.X.push_back(*start + double(i) * *step);
        scan.Intensity.push_back(counts[i] / *time);
        scan.Errors.push_back(std::sqrt(counts[i]) / *time);
        if (!std::isfinite(scan.X.back()) || !std::isfinite(scan.Intensity.back()) || !std::isfinite(scan.Errors.back()))
            return {std::nullopt, name + ": point " + std::to_string(i + 1) + " is beyond the range of numbers once scaled"};
    }
    scan.ErrorSource = ScanErrors::Poisson;
    return {std::move(scan), {}};
}

}  // namespace velarix
