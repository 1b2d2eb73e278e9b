#include "measured/xrdml_reader.h"

#include <cmath>
#include <strings.h>
#include <pugixml.hpp>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/text_lines.h"

namespace velarix {
namespace {

struct Failure {
    std::string Text;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The element's path from the scan, for messages: "scan 2: dataPoints/intensities".
std::string Place(int scanIndex, const char* path) {
    return "scan " + std::to_string(scanIndex + 1) + ": element " + path;
}

// The blank-separated numbers of an element's text.
std::vector<double> NumberList(const pugi::xml_node& node, const std::string& place) {
    std::vector<double> values;
    const std::string_view text = node.text().get();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        if (end == i) break;
        const std::string_view word = text.substr(i, end - i);
        const std::optional<double> value = ReadFiniteNumber(word);
        if (!value)
            throw Failure{place + ": value " + std::to_string(values.size() + 1) + " \"" + ShownText(word) +
                          "\" is not a number"};
        if (values.size() >= MAX_SCAN_POINTS)
            throw Failure{place + ": more than " + std::to_string(MAX_SCAN_POINTS) + " values"};
        values.push_back(*value);
        i = end;
    }
    return values;
}

double OneNumber(const pugi::xml_node& node, const std::string& place) {
    const std::optional<double> value = ReadFiniteNumber(node.text().get());
    if (!value) throw Failure{place + ": \"" + ShownText(node.text().get()) + "\" is not a number"};
    return *value;
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The scan's points on the axis named.
std::vector<double> Positions(const pugi::xml_node& dataPoints, const char* axis, std::size_t count, int scanIndex,
                              std::string* unit) {
    for (const pugi::xml_node positions : dataPoints.children("positions")) {
        if (!SameName(positions.attribute("axis").as_string(), axis)) continue;
        const std::string place = Place(scanIndex, (std::string("dataPoints/positions[@axis=\"") + axis + "\"]").c_str());
        *unit = positions.attribute("unit").as_string("deg");
        if (const pugi::xml_node list = positions.child("listPositions")) {
            std::vector<double> values = NumberList(list, place + "/listPositions");
            if (values.size() != count)
                throw Failure{place + "/listPositions: " + std::to_string(values.size()) + " positions for " +
                              std::to_string(count) + " intensities"};
            return values;
        }
        const pugi::xml_node start = positions.child("startPosition");
        const pugi::xml_node end = positions.child("endPosition");
        if (start && end) {
            const double first = OneNumber(start, place + "/startPosition");
            const double last = OneNumber(end, place + "/endPosition");
            std::vector<double> values(count, first);
            for (std::size_t i = 1; i < count; ++i)
                values[i] = first + (last - first) * static_cast<double>(i) / static_cast<double>(count - 1);
            return values;
        }
        if (const pugi::xml_node common = positions.child("commonPosition"))
            throw Failure{place + ": the axis stands still (commonPosition): this is no scan of it"};
        throw Failure{place + ": neither listPositions nor startPosition and endPosition"};
    }
    throw Failure{Place(scanIndex, "dataPoints") + ": no positions of the " + axis + " axis"};
}

MeasuredScan ReadScan(const pugi::xml_node& scan, int scanIndex) {
    MeasuredScan result;
    result.ScanType = BlankControlCharacters(scan.attribute("scanAxis").as_string());
    const pugi::xml_node dataPoints = scan.child("dataPoints");
    if (!dataPoints) throw Failure{Place(scanIndex, "dataPoints") + " is missing"};

    pugi::xml_node countsNode = dataPoints.child("counts");
    const char* countsPath = "dataPoints/counts";
    if (!countsNode) {
        countsNode = dataPoints.child("intensities");
        countsPath = "dataPoints/intensities";
    }
    if (!countsNode) throw Failure{Place(scanIndex, "dataPoints") + ": neither counts nor intensities"};
    const std::vector<double> counts = NumberList(countsNode, Place(scanIndex, countsPath));
    if (counts.size() < 2) throw Failure{Place(scanIndex, countsPath) + ": fewer than two points"};
    const std::size_t n = counts.size();
    for (std::size_t i = 0; i < n; ++i)
        if (counts[i] < 0)
            throw Failure{Place(scanIndex, countsPath) + ": value " + std::to_string(i + 1) + " is negative"};

    const std::string type = result.ScanType;
    const bool omegaScan = SameName(type.c_str(), "Omega") || SameName(type.c_str(), "Omega-Phi") ||
                           SameName(type.c_str(), "Rocking curve");
    const char* axis = omegaScan ? "Omega" : "2Theta";
    std::string unit;
    result.X = Positions(dataPoints, axis, n, scanIndex, &unit);
    if (!SameName(unit.c_str(), "deg"))
        throw Failure{Place(scanIndex, "dataPoints/positions") + ": positions in \"" + ShownText(unit) +
                      "\", not in degrees"};
    result.Axis = omegaScan ? ScanAxis::Omega : ScanAxis::TwoTheta;
    result.AxisUnit = "deg";

    std::vector<double> factors(n, 1.0);
    if (const pugi::xml_node attenuation = dataPoints.child("beamAttenuationFactors")) {
        factors = NumberList(attenuation, Place(scanIndex, "dataPoints/beamAttenuationFactors"));
        if (factors.size() != n)
            throw Failure{Place(scanIndex, "dataPoints/beamAttenuationFactors") + ": " +
                          std::to_string(factors.size()) + " factors for " + std::to_string(n) + " points"};
        for (std::size_t i = 0; i < n; ++i)
            if (!(factors[i] > 0))
                throw Failure{Place(scanIndex, "dataPoints/beamAttenuationFactors") + ": factor " +
                              std::to_string(i + 1) + " is not positive"};
    }

    const std::string countsUnit = countsNode.attribute("unit").as_string("counts");
    const bool perSecond = SameName(countsUnit.c_str(), "cps") || SameName(countsUnit.c_str(), "counts/s") ||
                           SameName(countsUnit.c_str(), "counts per second");
    std::vector<double> times;
    if (!perSecond) {
        if (const pugi::xml_node common = dataPoints.child("commonCountingTime")) {
            times.assign(n, OneNumber(common, Place(scanIndex, "dataPoints/commonCountingTime")));
        } else if (const pugi::xml_node each = dataPoints.child("countingTimes")) {
            times = NumberList(each, Place(scanIndex, "dataPoints/countingTimes"));
            if (times.size() != n)
                throw Failure{Place(scanIndex, "dataPoints/countingTimes") + ": " + std::to_string(times.size()) +
                              " times for " + std::to_string(n) + " points"};
        } else {
            throw Failure{Place(scanIndex, "dataPoints") + ": neither commonCountingTime nor countingTimes"};
        }
        for (std::size_t i = 0; i < n; ++i)
            if (!(times[i] > 0))
                throw Failure{Place(scanIndex, "dataPoints: counting time ") + std::to_string(i + 1) +
                              " is not positive"};
    }

    result.Intensity.resize(n);
    if (!perSecond) result.Errors.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double scale = perSecond ? factors[i] : factors[i] / times[i];
        result.Intensity[i] = counts[i] * scale;
        if (!perSecond) result.Errors[i] = std::sqrt(counts[i]) * scale;
        if (!std::isfinite(result.Intensity[i]) || (!perSecond && !std::isfinite(result.Errors[i])))
            throw Failure{Place(scanIndex, countsPath) + ": value " + std::to_string(i + 1) +
                          " is beyond the range of numbers once scaled"};
    }
    result.ErrorSource = perSecond ? ScanErrors::None : ScanErrors::Poisson;
    return result;
}

}  // namespace

ScanReadResult ParseXrdml(std::string_view bytes, const std::string& name, int scanIndex) {
    ScanReadResult result;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        result.Problem = name + ": byte " + std::to_string(parsed.offset) + ": not XML (" + parsed.description() + ")";
        return result;
    }
    const pugi::xml_node root = document.child("xrdMeasurements");
    if (!root) {
        result.Problem = name + ": no xrdMeasurements element: not an XRDML file";
        return result;
    }
    int index = 0;
    int total = 0;
    for (const pugi::xml_node measurement : root.children("xrdMeasurement")) {
        for (const pugi::xml_node scan : measurement.children("scan")) {
            ++total;
            if (index++ != scanIndex) continue;
            try {
                MeasuredScan read = ReadScan(scan, scanIndex);
                const pugi::xml_node alpha1 = measurement.child("usedWavelength").child("kAlpha1");
                if (alpha1) {
                    const std::optional<double> value = ReadFiniteNumber(alpha1.text().get());
                    if (value && *value > 0 && *value < 100)
                        read.WavelengthAngstrom = *value;
                    else
                        read.Warnings.push_back(name + ": usedWavelength/kAlpha1 \"" + ShownText(alpha1.text().get()) +
                                                "\" is no wavelength; none is taken from the file");
                }
                result.Scan = std::move(read);
            } catch (const Failure& failure) {
                result.Problem = name + ": " + failure.Text;
                return result;
            }
        }
    }
    if (!result.Scan) {
        result.Problem = total == 0 ? name + ": the file holds no scan"
                                    : name + ": scan " + std::to_string(scanIndex + 1) + " asked for, the file holds " +
                                          std::to_string(total);
    }
    return result;
}

}  // namespace velarix
