#pragma once
// What a user asks of reflectivity and transmission, read once with its messages for
// velarix-calc, the Python module and the window: the photon energy, the axis and range of a
// reflectivity curve, the resolution, the footprint, the filters and their energies.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculation/value_range.h"
#include "core/physical_constants.h"
#include "layers/specular_reflectivity.h"

namespace velarix {

inline constexpr double DEFAULT_OPTICS_ENERGY_KEV = HC_KEV_ANGSTROM / 1.540562;  // Cu K-alpha1
inline constexpr double MAX_OPTICS_ENERGY_KEV = 1000;
inline constexpr double MAX_REFLECTIVITY_RESOLUTION_DEGREES = 10;
inline constexpr double MAX_FOOTPRINT_MM = 10000;
inline constexpr RangeRule OPTICS_ENERGY_RANGE{0, false, "must be positive (keV)", "energies", MAX_TABLE_POINTS};

// A photon energy in keV, above 0 and at most MAX_OPTICS_ENERGY_KEV.
std::optional<double> ReadOpticsEnergy(std::string_view text, std::string* problem);

// START:STOP:STEP of energies in keV, above 0 and at most MAX_OPTICS_ENERGY_KEV (transmission).
RangeReading ReadOpticsEnergyRange(std::string_view text);

// "2theta", "omega" or "q".
std::optional<ReflectivityAxis> ReadReflectivityAxis(std::string_view text, std::string* problem);
std::string_view ReflectivityAxisName(ReflectivityAxis axis);
// The header of a curve's table: "2theta\treflectivity", "omega\treflectivity", "q\treflectivity".
std::string ReflectivityHeader(ReflectivityAxis axis);

// The largest value of the axis: 180 degrees of 2theta, 90 of omega, 4 pi / lambda of q.
double ReflectivityAxisLimit(ReflectivityAxis axis, double energyKev);

// START:STOP:STEP in the unit of the axis, from 0 up to its limit at the energy.
RangeReading ReadReflectivityRange(std::string_view text, ReflectivityAxis axis, double energyKev);
// The same check for a list of values (the Python module's arrays); empty when all are usable.
std::string CheckReflectivityValues(const std::vector<double>& values, ReflectivityAxis axis, double energyKev);
// 0 to 6 degrees of 2theta in steps of 0.005, and the same points in omega or q.
std::vector<double> DefaultReflectivityRange(ReflectivityAxis axis, double energyKev);

// The FWHM of the resolution in degrees of omega, 0 to MAX_REFLECTIVITY_RESOLUTION_DEGREES.
std::optional<double> ReadReflectivityResolution(std::string_view text, std::string* problem);
// "SAMPLE_MM:BEAM_MM", each above 0 and at most MAX_FOOTPRINT_MM.
std::optional<std::pair<double, double>> ReadFootprint(std::string_view text, std::string* problem);

}  // namespace velarix
