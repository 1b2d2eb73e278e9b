#pragma once
// Ranges of values typed by the user: START:STOP:STEP on velarix-calc's command line, or the
// From, To and Step (or Points) fields of the Loop and Rocking Curve windows. One reader for
// all of them, so that they accept the same ranges and refuse the rest with the same words.

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/prepared_calculation.h"

namespace velarix {

// Scans of a reflection: each point is a whole Calculate, and the Loop window holds every row.
inline constexpr long long MAX_SWEEP_POINTS = 100'000;
// Cheap rows (atom tables, rocking curves): memory is the only limit.
inline constexpr long long MAX_TABLE_POINTS = 10'000'000;

// What a range may hold.
struct RangeRule {
    // The smallest start allowed, and whether it is allowed itself.
    double Lowest = -std::numeric_limits<double>::infinity();
    bool LowestIncluded = true;
    // Said when the start is below Lowest: "must be positive (keV)".
    std::string_view BoundText;
    std::string_view Quantity;  // "energies", "temperatures", "offsets"
    long long MaxPoints = MAX_TABLE_POINTS;
};

inline constexpr RangeRule SCAN_ENERGY_RANGE{0, false, "must be positive (keV)", "energies", MAX_SWEEP_POINTS};
inline constexpr RangeRule SCAN_TEMPERATURE_RANGE{MIN_CRYSTAL_TEMPERATURE, true, "must be at least 1e-6 K",
                                                  "temperatures", MAX_SWEEP_POINTS};
inline constexpr RangeRule ATOM_ENERGY_RANGE{0, false, "must be positive (keV)", "energies", MAX_TABLE_POINTS};
// Offsets from the Bragg angle or energy may have either sign; where they may go depends on
// the reflection and is checked with it.
inline constexpr RangeRule OFFSET_RANGE{-std::numeric_limits<double>::infinity(), true, {}, "offsets",
                                        MAX_TABLE_POINTS};

struct RangeReading {
    std::vector<double> Values;  // START, START + STEP, ... up to STOP, both ends included
    std::string Problem;         // empty when the range was read; else one sentence why not

    bool Read() const { return Problem.empty(); }
};

// The three texts of a range, each a whole finite number (no "nan", "inf" or "1e999"),
// STEP > 0, START <= STOP, START within the rule's bound and at most rule.MaxPoints values.
RangeReading ReadStepRange(std::string_view start, std::string_view stop, std::string_view step,
                           const RangeRule& rule);
// "START:STOP:STEP" as velarix-calc takes it.
RangeReading ReadRangeText(std::string_view text, const RangeRule& rule);
// count values evenly from START to STOP, both included, 1 <= count <= rule.MaxPoints.
RangeReading ReadPointRange(std::string_view start, std::string_view stop, long long count, const RangeRule& rule);

}  // namespace velarix
