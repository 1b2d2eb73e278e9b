#pragma once
// What velarix-calc was asked to do, read from its arguments. Reading never touches a file:
// every problem found here is a usage error (exit status 2).

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_command.h"
#include "cli/structure_input.h"
#include "calculation/prepared_calculation.h"
#include "core/anomalous_source.h"

namespace velarix::cli {

using velarix::MAX_MILLER_INDEX;
inline constexpr double DEFAULT_WAVELENGTH = 1.540562;   // Å, Cu K-alpha1
inline constexpr double DEFAULT_TEMPERATURE = 293.15;    // K
inline constexpr long long MAX_ENERGY_COUNT = 10'000'000;  // rows of one atom table

using Reflection = std::array<int, 3>;

struct ReflectionsRequest {
    std::string StructurePath;       // empty with --crystal
    StructureOptions Structure;      // --crystal, --block, --debye-temperature
    std::vector<Reflection> Listed;  // --hkl, in the order given; the grid follows them
    int MaxIndex = -1;               // --max-index N: every h, k, l from -N to N; -1 for none
    double MinSpacing = 0;           // --d-min D: every reflection with d >= D, d falling; 0 for none
    bool Unique = false;             // --unique: one row per set of equal d and |F|
    // The energy box's text: the given energy, or the energy of the wavelength, as the
    // window's boxes would show it after tidying.
    std::string EnergyText;
    std::string TemperatureText;
    int Polarization = 0;  // 0 sigma, 1 pi
    bool FixedEnergy = false;       // --energy or --wavelength was given
    bool FixedTemperature = false;  // --temperature was given
    AnomalousSource Anomalous = AnomalousSource::CromerLiberman;  // --anomalous cl|chantler
};

struct AtomRequest {
    int AtomicNumber = 0;
    std::vector<double> EnergiesKev;
    double ScatteringVector = 0;  // q in 1/Å
    bool Edges = false;           // --edges: the absorption edges instead of the table
    AnomalousSource Anomalous = AnomalousSource::CromerLiberman;  // --anomalous cl|chantler
};

// scan: the reflections request with one --hkl, and the energies or temperatures.
struct ScanArguments {
    ReflectionsRequest Reflection;
    bool OverEnergies = true;    // --energies (keV); otherwise --temperatures (K)
    std::vector<double> Values;
};

// Every command, in the order the usage lists them. The dispatch refuses a name missing here,
// so a command is reachable only once it is listed, and every message that names the
// commands lists it too.
inline constexpr std::array<std::string_view, 11> COMMANDS = {
    "reflections", "scan",         "atom",     "convert",  "dynamical", "rocking",
    "reflectivity", "transmission", "crystals", "measured", "fit"};

// "reflections, scan, ... or rocking"
std::string CommandList();

struct CommandLine {
    enum class Kind { Help, Version, Reflections, Atom, Convert, Scan, Crystals, UsageError };
    Kind What = Kind::UsageError;
    std::string Problem;  // for UsageError: what was wrong, one line
    ReflectionsRequest Reflections;
    AtomRequest Atom;
    ConvertRequest Convert;
    ScanArguments Scan;
};

// A whole argument as a finite number ("+" allowed); nothing for "8keV", "1.5.4", "inf".
std::optional<double> ReadNumber(std::string_view text);

// args excludes the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// An option that a command adds to those of reflections; it takes one value. Read returns
// why the value is refused, or nothing when it is taken.
struct CommandOption {
    std::string_view Name;
    std::function<std::optional<std::string>(std::string_view value)> Read;
};

// The arguments after "reflections" (or after the name of a command built on it): the
// options of reflections and the command's own, read in one pass, so that "--" ends the
// options of every such command alike. Kind::Reflections, or Kind::UsageError with the problem;
// noReflections is the problem when no reflection is asked for.
CommandLine ParseReflections(std::span<const std::string_view> args, std::span<const CommandOption> extra = {},
                             std::string_view noReflections = "give --hkl H K L, --max-index N or --d-min D");

// Every reflection asked for: the listed ones, then the grid with h slowest and l fastest.
template <class Visit>
void ForEachReflection(const ReflectionsRequest& request, Visit&& visit) {
    for (const Reflection& hkl : request.Listed) visit(hkl[0], hkl[1], hkl[2]);
    const int n = request.MaxIndex;
    for (int h = -n; h <= n; ++h)
        for (int k = -n; k <= n; ++k)
            for (int l = -n; l <= n; ++l) visit(h, k, l);
}

// The short usage lines printed after a usage error, and the full --help text, which ends
// with where the example files lie (found from the program's folder).
std::string_view UsageText();
std::string HelpText(const std::string& moduleDirectory = {});
// The --version line: "velarix-calc 1.0".
std::string VersionText();

// The energies START, START + STEP, ... up to STOP inclusive (a rounding slack of a millionth
// of a step lets STOP itself in); empty when the range is not usable.
std::vector<double> EnergyRange(double start, double stop, double step);

}  // namespace velarix::cli
