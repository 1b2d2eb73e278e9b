#include "layers/optics_request.h"

#include <cmath>

#include "base/number_format.h"
#include "base/number_parse.h"

namespace velarix {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

template <class T>
std::optional<T> Refuse(std::string* problem, std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
}

constexpr double DEFAULT_TWO_THETA_STOP = 6;     // degrees
constexpr double DEFAULT_TWO_THETA_STEP = 0.005;  // degrees

}  // namespace

std::optional<double> ReadOpticsEnergy(std::string_view text, std::string* problem) {
    const auto energy = ReadFiniteNumber(text);
    if (!energy || !(*energy > 0 && *energy <= MAX_OPTICS_ENERGY_KEV))
        return Refuse<double>(problem, "the energy must be a number of keV above 0 and at most " +
                                           FormatNumber(MAX_OPTICS_ENERGY_KEV) + ", not " + Quoted(text));
    return energy;
}

RangeReading ReadOpticsEnergyRange(std::string_view text) {
    RangeReading range = ReadRangeText(text, OPTICS_ENERGY_RANGE);
    if (range.Read() && range.Values.back() > MAX_OPTICS_ENERGY_KEV)
        range = RangeReading{{}, "the energies must be at most " + FormatNumber(MAX_OPTICS_ENERGY_KEV) + " keV"};
    return range;
}

std::optional<ReflectivityAxis> ReadReflectivityAxis(std::string_view text, std::string* problem) {
    if (text == "2theta") return ReflectivityAxis::TwoTheta;
    if (text == "omega") return ReflectivityAxis::Omega;
    if (text == "q") return ReflectivityAxis::Q;
    return Refuse<ReflectivityAxis>(problem, "the axis is 2theta, omega or q, not " + Quoted(text));
}

std::string_view ReflectivityAxisName(ReflectivityAxis axis) {
    switch (axis) {
    case ReflectivityAxis::TwoTheta:
        return "2theta";
    case ReflectivityAxis::Omega:
        return "omega";
    case ReflectivityAxis::Q:
        return "q";
    }
    return "2theta";
}

std::string ReflectivityHeader(ReflectivityAxis axis) {
    return std::string(ReflectivityAxisName(axis)) + "\treflectivity";
}

double ReflectivityAxisLimit(ReflectivityAxis axis, double energyKev) {
    switch (axis) {
    case ReflectivityAxis::TwoTheta:
        return 180;
    case ReflectivityAxis::Omega:
        return 90;
    case ReflectivityAxis::Q:
        return 2 * TWO_PI * energyKev / HC_KEV_ANGSTROM;
    }
    return 0;
}

std::string CheckReflectivityValues(const std::vector<double>& values, ReflectivityAxis axis, double energyKev) {
    const double limit = ReflectivityAxisLimit(axis, energyKev);
    for (const double value : values)
        if (!(value >= 0 && value <= limit))
            return std::string(axis == ReflectivityAxis::Q ? "q" : ReflectivityAxisName(axis)) + " must lie from 0 to " +
                   FormatNumber(limit) + (axis == ReflectivityAxis::Q ? " 1/Å (4 pi / lambda)" : " degrees") +
                   ", not " + FormatNumber(value);
    return {};
}

RangeReading ReadReflectivityRange(std::string_view text, ReflectivityAxis axis, double energyKev) {
    constexpr RangeRule rule{0, true, "must be 0 or more", "values", MAX_TABLE_POINTS};
    RangeReading reading = ReadRangeText(text, rule);
    if (reading.Read() && !reading.Values.empty()) {
        std::string problem = CheckReflectivityValues({reading.Values.back()}, axis, energyKev);
        if (!problem.empty()) reading = RangeReading{{}, "the stop: " + problem};
    }
    return reading;
}

std::vector<double> DefaultReflectivityRange(ReflectivityAxis axis, double energyKev) {
    std::vector<double> values;
    const int count = static_cast<int>(std::lround(DEFAULT_TWO_THETA_STOP / DEFAULT_TWO_THETA_STEP));
    const double wavelength = HC_KEV_ANGSTROM / energyKev;
    for (int i = 0; i <= count; ++i) {
        const double twoTheta = i * DEFAULT_TWO_THETA_STEP;
        switch (axis) {
        case ReflectivityAxis::TwoTheta:
            values.push_back(twoTheta);
            break;
        case ReflectivityAxis::Omega:
            values.push_back(twoTheta / 2);
            break;
        case ReflectivityAxis::Q:
            values.push_back(2 * TWO_PI / wavelength * std::sin(twoTheta / 2 * RADIANS_PER_DEGREE));
            break;
        }
    }
    return values;
}

std::optional<double> ReadReflectivityResolution(std::string_view text, std::string* problem) {
    const auto width = ReadFiniteNumber(text);
    if (!width || !(*width >= 0 && *width <= MAX_REFLECTIVITY_RESOLUTION_DEGREES))
        return Refuse<double>(problem, "the resolution must be a full width of 0 to " +
                                           FormatNumber(MAX_REFLECTIVITY_RESOLUTION_DEGREES) +
                                           " degrees of omega, not " + Quoted(text));
    return width;
}

std::optional<std::pair<double, double>> ReadFootprint(std::string_view text, std::string* problem) {
    const std::size_t colon = text.find(':');
    const auto sample = colon == std::string_view::npos ? std::nullopt : ReadFiniteNumber(text.substr(0, colon));
    const auto beam = colon == std::string_view::npos ? std::nullopt : ReadFiniteNumber(text.substr(colon + 1));
    if (!sample || !beam || !(*sample > 0 && *sample <= MAX_FOOTPRINT_MM) || !(*beam > 0 && *beam <= MAX_FOOTPRINT_MM))
        return Refuse<std::pair<double, double>>(
            problem, "the footprint is SAMPLE_MM:BEAM_MM, the sample's length and the beam's width in mm, each above 0 "
                     "and at most " + FormatNumber(MAX_FOOTPRINT_MM) + ", not " + Quoted(text));
    return std::pair(*sample, *beam);
}

}  // namespace velarix
