#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/element_symbols.h"
#include "base/installation.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "core/physical_constants.h"
#include "calculation/prepared_calculation.h"
#include "calculation/reflection_rows.h"
#include "calculation/value_range.h"

namespace velarix::cli {

std::optional<double> ReadNumber(std::string_view text) { return ReadFiniteNumber(text); }

namespace {

std::optional<int> ReadInteger(std::string_view text, int lowest, int highest) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        return std::nullopt;
    return value;
}

std::optional<double> ReadPositive(std::string_view text) {
    const auto value = ReadNumber(text);
    if (!value || !(*value > 0)) return std::nullopt;
    return value;
}

CommandLine Refuse(std::string problem) {
    CommandLine command;
    command.What = CommandLine::Kind::UsageError;
    command.Problem = std::move(problem);
    return command;
}

constexpr std::string_view END_OF_OPTIONS = "--";

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// Walks the arguments after the subcommand; option values are taken as they come, so a
// negative index such as "-1" after --hkl is a value, not an option. "--" ends the options:
// what follows it is a file name or a symbol even if it begins with "-".
class ArgumentCursor {
public:
    explicit ArgumentCursor(std::span<const std::string_view> args) : args_(args) {}
    bool AtEnd() {
        SkipEndOfOptions();
        return next_ >= args_.size();
    }
    std::string_view Take() {
        SkipEndOfOptions();
        takenAfterEnd_ = optionsEnded_;
        return args_[next_++];
    }
    // A value as it stands, "--" included, so that a missing value is refused.
    std::optional<std::string_view> TakeValue() {
        if (next_ >= args_.size()) return std::nullopt;
        return args_[next_++];
    }
    // Whether arg, the argument Take() gave last, is an option: it came before "--" and
    // begins with "-" (a lone "-" is a name).
    bool IsOption(std::string_view arg) const { return !takenAfterEnd_ && arg.size() > 1 && arg.front() == '-'; }

private:
    void SkipEndOfOptions() {
        if (optionsEnded_ || next_ >= args_.size() || args_[next_] != END_OF_OPTIONS) return;
        optionsEnded_ = true;
        ++next_;
    }

    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
    bool optionsEnded_ = false;
    bool takenAfterEnd_ = false;
};

std::string MissingValue(std::string_view option) { return "option " + std::string(option) + " needs a value"; }

constexpr std::string_view ANOMALOUS_OPTION = "--anomalous";

// --anomalous cl|chantler; the problem for a usage error otherwise.
std::optional<std::string> ReadAnomalous(ArgumentCursor& cursor, AnomalousSource& source) {
    const auto text = cursor.TakeValue();
    if (!text) return MissingValue(ANOMALOUS_OPTION);
    const std::optional<AnomalousSource> read = AnomalousSourceFromKeyword(*text);
    if (!read) return "--anomalous is cl or chantler, not \"" + std::string(*text) + "\"";
    source = *read;
    return std::nullopt;
}

}  // namespace

CommandLine ParseReflections(std::span<const std::string_view> args, std::span<const CommandOption> extra,
                             std::string_view noReflections) {
    CommandLine command;
    command.What = CommandLine::Kind::Reflections;
    ReflectionsRequest& request = command.Reflections;
    std::optional<double> wavelength, energy, temperature;
    bool havePath = false;

    ArgumentCursor cursor(args);
    while (!cursor.AtEnd()) {
        const std::string_view arg = cursor.Take();
        if (!cursor.IsOption(arg)) {
            if (havePath) return Refuse("only one structure file, please: \"" + std::string(arg) + "\"");
            if (arg.empty()) return Refuse("the structure file name is empty");
            request.StructurePath = arg;
            havePath = true;
        } else if (arg == "--hkl") {
            Reflection hkl{};
            for (int i = 0; i < 3; ++i) {
                const auto text = cursor.TakeValue();
                if (!text) return Refuse("option --hkl needs three whole numbers H K L");
                const auto index = ReadInteger(*text, -MAX_MILLER_INDEX, MAX_MILLER_INDEX);
                if (!index)
                    return Refuse("h, k and l must be whole numbers from -999 to 999, not \"" + std::string(*text) +
                                  "\"");
                hkl[i] = *index;
            }
            request.Listed.push_back(hkl);
        } else if (arg == "--max-index") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            const auto n = ReadInteger(*text, 0, MAX_MILLER_INDEX);
            if (!n) return Refuse("--max-index needs a whole number from 0 to 999, not \"" + std::string(*text) + "\"");
            request.MaxIndex = *n;
        } else if (arg == "--d-min") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            const auto d = ReadPositive(*text);
            if (!d) return Refuse("--d-min needs a positive spacing in angstrom, not \"" + std::string(*text) + "\"");
            request.MinSpacing = *d;
        } else if (arg == "--unique") {
            request.Unique = true;
        } else if (arg == "--wavelength" || arg == "--energy") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            const auto value = ReadPositive(*text);
            if (!value)
                return Refuse(std::string(arg == "--energy" ? "the energy" : "the wavelength") +
                              " must be a positive number, not \"" + std::string(*text) + "\"");
            (arg == "--energy" ? energy : wavelength) = value;
        } else if (arg == "--temperature") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            temperature = ReadNumber(*text);
            if (!temperature || !(*temperature >= MIN_CRYSTAL_TEMPERATURE))
                return Refuse("the temperature must be a number of at least 1e-6 K, not \"" + std::string(*text) +
                              "\"");
        } else if (arg == "--polarization") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            if (*text == "sigma")
                request.Polarization = 0;
            else if (*text == "pi")
                request.Polarization = 1;
            else
                return Refuse("--polarization is sigma or pi, not \"" + std::string(*text) + "\"");
        } else if (arg == ANOMALOUS_OPTION) {
            if (auto problem = ReadAnomalous(cursor, request.Anomalous)) return Refuse(*problem);
        } else if (IsStructureOption(arg)) {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            if (auto problem = SetStructureOption(arg, *text, request.Structure)) return Refuse(*problem);
        } else {
            const auto own = std::find_if(extra.begin(), extra.end(), [&](const CommandOption& o) { return o.Name == arg; });
            if (own == extra.end()) return Refuse("unknown option " + std::string(arg));
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            if (auto problem = own->Read(*text)) return Refuse(*problem);
        }
    }

    if (auto problem = CheckStructureOptions(request.StructurePath, request.Structure)) return Refuse(*problem);
    if (wavelength && energy) return Refuse("give either --wavelength or --energy, not both");
    if (request.Listed.empty() && request.MaxIndex < 0 && request.MinSpacing == 0)
        return Refuse(std::string(noReflections));
    if (request.MinSpacing > 0 && (!request.Listed.empty() || request.MaxIndex >= 0))
        return Refuse("--d-min chooses the reflections itself; give it without --hkl and --max-index");

    // The window's energy box holds the tidied energy text, and the calculation reads that
    // text; going the same way keeps the two programs' results identical.
    request.FixedEnergy = energy || wavelength;
    request.FixedTemperature = temperature.has_value();
    const double energyKev = energy ? *energy : HC_KEV_ANGSTROM / wavelength.value_or(DEFAULT_WAVELENGTH);
    request.EnergyText = FormatNumber(energyKev);
    request.TemperatureText = FormatNumber(temperature.value_or(DEFAULT_TEMPERATURE));
    return command;
}

namespace {

// An option's name and its range, as the message of a refused range names them.
std::string RangeProblem(std::string_view option, const RangeReading& reading) {
    return std::string(option) + ": " + reading.Problem;
}

CommandLine ParseAtom(std::span<const std::string_view> args) {
    CommandLine command;
    command.What = CommandLine::Kind::Atom;
    AtomRequest& request = command.Atom;
    std::optional<double> energy;
    std::optional<std::vector<double>> energies;
    bool haveSymbol = false, haveQ = false;

    ArgumentCursor cursor(args);
    while (!cursor.AtEnd()) {
        const std::string_view arg = cursor.Take();
        if (!cursor.IsOption(arg)) {
            if (haveSymbol) return Refuse("only one element symbol, please: \"" + std::string(arg) + "\"");
            request.AtomicNumber = LookupElementSymbol(arg);
            if (request.AtomicNumber == 0) return Refuse("unknown element symbol \"" + std::string(arg) + "\"");
            haveSymbol = true;
        } else if (arg == "--energy") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            energy = ReadPositive(*text);
            if (!energy) return Refuse("the energy must be a positive number, not \"" + std::string(*text) + "\"");
        } else if (arg == "--energies") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            RangeReading range = ReadRangeText(*text, ATOM_ENERGY_RANGE);
            if (!range.Read()) return Refuse(RangeProblem(arg, range));
            energies = std::move(range.Values);
        } else if (arg == "--q") {
            const auto text = cursor.TakeValue();
            if (!text) return Refuse(MissingValue(arg));
            const auto q = ReadNumber(*text);
            if (!q || *q < 0)
                return Refuse("--q needs a number of at least 0 (1/Å), not \"" + std::string(*text) + "\"");
            request.ScatteringVector = *q;
            haveQ = true;
        } else if (arg == "--edges") {
            request.Edges = true;
        } else if (arg == ANOMALOUS_OPTION) {
            if (auto problem = ReadAnomalous(cursor, request.Anomalous)) return Refuse(*problem);
        } else {
            return Refuse("unknown option " + std::string(arg));
        }
    }

    if (!haveSymbol) return Refuse("the element symbol is missing");
    if (energy && energies) return Refuse("give either --energy or --energies, not both");
    if (request.Edges && (energy || energies || haveQ))
        return Refuse("--edges lists the absorption edges alone; leave out --energy, --energies and --q");
    if (energies)
        request.EnergiesKev = std::move(*energies);
    else
        request.EnergiesKev = {energy.value_or(HC_KEV_ANGSTROM / DEFAULT_WAVELENGTH)};
    return command;
}

// The options of reflections and the range; one parser, so that "--" ends the options here too.
CommandLine ParseScan(std::span<const std::string_view> args) {
    constexpr const char* ONE_REFLECTION = "scan takes one reflection, --hkl H K L, and no --max-index, --d-min or --unique";
    std::optional<std::string_view> energies, temperatures;
    const CommandOption own[] = {
        {"--energies", [&](std::string_view value) -> std::optional<std::string> { energies = value; return std::nullopt; }},
        {"--temperatures",
         [&](std::string_view value) -> std::optional<std::string> { temperatures = value; return std::nullopt; }},
    };
    CommandLine command = ParseReflections(args, own, ONE_REFLECTION);
    if (command.What != CommandLine::Kind::Reflections) return command;
    const ReflectionsRequest& reflections = command.Reflections;
    if (reflections.Listed.size() != 1 || reflections.MaxIndex >= 0 || reflections.MinSpacing > 0 ||
        reflections.Unique)
        return Refuse(ONE_REFLECTION);
    if (energies.has_value() == temperatures.has_value())
        return Refuse("scan needs either --energies START:STOP:STEP or --temperatures START:STOP:STEP");
    if (energies && reflections.FixedEnergy)
        return Refuse("give either --energies or a fixed --energy/--wavelength, not both");
    if (temperatures && reflections.FixedTemperature)
        return Refuse("give either --temperatures or a fixed --temperature, not both");

    RangeReading range = energies ? ReadRangeText(*energies, SCAN_ENERGY_RANGE)
                                  : ReadRangeText(*temperatures, SCAN_TEMPERATURE_RANGE);
    if (!range.Read()) return Refuse(RangeProblem(energies ? "--energies" : "--temperatures", range));
    command.What = CommandLine::Kind::Scan;
    command.Scan.Reflection = reflections;
    command.Scan.OverEnergies = energies.has_value();
    command.Scan.Values = std::move(range.Values);
    return command;
}

}  // namespace

std::vector<double> EnergyRange(double start, double stop, double step) {
    return StepRange(start, stop, step, MAX_ENERGY_COUNT);
}

std::string CommandList() {
    std::string list;
    for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
        if (i > 0) list += i + 1 == COMMANDS.size() ? " or " : ", ";
        list += COMMANDS[i];
    }
    return list;
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
    if (args.empty()) return Refuse("say what to calculate: " + CommandList());
    // Asking for help wins over any mistake made on the way to asking, then asking for the version.
    std::optional<CommandLine::Kind> asked;
    for (const std::string_view arg : args) {
        if (arg == END_OF_OPTIONS) break;
        if (IsHelp(arg)) asked = CommandLine::Kind::Help;
        if (arg == "--version" && !asked) asked = CommandLine::Kind::Version;
    }
    if (asked) {
        CommandLine command;
        command.What = *asked;
        return command;
    }
    const std::string_view what = args.front();
    if (std::find(COMMANDS.begin(), COMMANDS.end(), what) == COMMANDS.end())
        return Refuse("unknown command \"" + std::string(what) + "\"; the commands are " + CommandList());
    if (what == "reflections") return ParseReflections(args.subspan(1));
    if (what == "atom") return ParseAtom(args.subspan(1));
    if (what == "convert") {
        CommandLine command;
        command.What = CommandLine::Kind::Convert;
        if (auto problem = ParseConvert(args.subspan(1), command.Convert)) return Refuse(*problem);
        return command;
    }
    if (what == "scan") return ParseScan(args.subspan(1));
    if (what == "crystals") {
        if (args.size() > 1) return Refuse("crystals takes no arguments: \"" + std::string(args[1]) + "\"");
        CommandLine command;
        command.What = CommandLine::Kind::Crystals;
        return command;
    }
    // Listed, and parsed by its own command (dynamical, rocking).
    return Refuse("command \"" + std::string(what) + "\" has its own parser");
}

std::string_view UsageText() {
    return "usage: velarix-calc reflections FILE.struct|FILE.cif|--crystal NAME [--hkl H K L]... [--max-index N]\n"
           "                   [--d-min ANGSTROM] [--unique]\n"
           "                   [--wavelength ANGSTROM | --energy KEV] [--temperature K]\n"
           "                   [--polarization sigma|pi] [--anomalous cl|chantler]\n"
           "                   [--block NAME] [--debye-temperature K]\n"
           "       velarix-calc scan FILE.struct|FILE.cif|--crystal NAME --hkl H K L\n"
           "                   (--energies START:STOP:STEP | --temperatures START:STOP:STEP)\n"
           "                   [--wavelength ANGSTROM | --energy KEV] [--temperature K]\n"
           "                   [--polarization sigma|pi] [--anomalous cl|chantler]\n"
           "                   [--block NAME] [--debye-temperature K]\n"
           "       velarix-calc atom SYMBOL [--energy KEV | --energies START:STOP:STEP] [--q Q]\n"
           "                   [--anomalous cl|chantler]\n"
           "       velarix-calc atom SYMBOL --edges\n"
           "       velarix-calc convert FILE.cif|--crystal NAME OUT.struct [--block NAME] [--debye-temperature K]\n"
           "       velarix-calc dynamical FILE.struct|--crystal NAME [--hkl H K L]... [--max-index N]\n"
           "                   [options of reflections]\n"
           "                   [--geometry bragg|laue] [--asymmetry DEG] [--thickness UM]\n"
           "       velarix-calc rocking FILE.struct|--crystal NAME --hkl H K L [options of dynamical]\n"
           "                   [--scan angle|energy] [--range START:STOP:STEP]\n"
           "       velarix-calc rocking --layers STACK --hkl H K L [FILE] [--scan omega|omega-2theta]\n"
           "                   [--incidence low|high] [--unit arcsec|urad] [--resolution WIDTH]\n"
           "                   [--range START:STOP:STEP] [--polarization sigma|pi|unpolarized]\n"
           "                   [options of reflections]\n"
           "       velarix-calc dynamical --layers STACK --hkl H K L [FILE] [--scan omega|omega-2theta]\n"
           "                   [--incidence low|high] [--unit arcsec|urad] [options of reflections]\n"
           "       velarix-calc reflectivity --layers STACK [--range START:STOP:STEP]\n"
           "                   [--axis 2theta|omega|q] [--energy KEV] [--resolution DEG]\n"
           "                   [--footprint SAMPLE_MM:BEAM_MM] [--anomalous cl|chantler]\n"
           "       velarix-calc transmission --filter MATERIAL:THICKNESS_UM ...\n"
           "                   [--energy KEV | --range START:STOP:STEP] [--anomalous cl|chantler]\n"
           "       velarix-calc crystals\n"
           "       velarix-calc measured FILE [--scan N] [--axis 2theta|omega|offset]\n"
           "       velarix-calc fit --layers STACK --measured FILE --hkl H K L [--vary NAME[=MIN:MAX]]...\n"
           "                   [--fix NAME]... [--range A:B] [--output FITTED.stack] [--scan N]\n"
           "                   [--axis 2theta|omega|offset] [--monochromator NAME] [--resolution WIDTH]\n"
           "                   [--poisson] [--seed N] [--local-only] [options of reflections]\n"
           "       velarix-calc --help | --version\n";
}

std::string VersionText() { return "velarix-calc " + std::string(ProgramVersion()) + "\n"; }

std::string HelpText(const std::string& moduleDirectory) {
    std::string text = "velarix-calc: X-ray diffraction by crystals, the calculations of Velarix for scripts.\n"
           "\n"
           "velarix-calc reflections FILE [options]\n"
           "velarix-calc reflections --crystal NAME [options]\n"
           "  FILE is a .struct file or a CIF (a name ending in .cif, in any case), whose\n"
           "  asymmetric unit is expanded by its space group to every atom of the cell.\n"
           "  --crystal NAME takes a crystal of the library instead of a file, with its Debye\n"
           "  temperature and expansion coefficient (velarix-calc crystals lists them).\n"
           "  One row per reflection, the texts the Velarix window shows for it, tab-separated\n"
           "  under the header\n"
           "    h k l d theta ReF ImF absF phaseF ReChi ImChi absChiR phaseChiR absChiI phaseChiI mu density\n"
           "  d in angstrom, theta (Bragg angle) and phases in degrees, F in electrons, the\n"
           "  susceptibility chi in units of 1e-6, mu (linear absorption) in 1/micrometre, the\n"
           "  density in g/cm3. Fields the window leaves empty are empty (a reflection beyond\n"
           "  the Bragg limit shows only d and \"No diffraction!\").\n"
           "  --hkl H K L          a reflection, whole numbers from -999 to 999; repeat for more\n"
           "                       example: --hkl 1 1 1 --hkl 2 2 0\n"
           "  --max-index N        also every h, k, l from -N to N (h slowest, l fastest,\n"
           "                       0 0 0 included); example: --max-index 3\n"
           "  --d-min D            instead: every reflection but 0 0 0 with spacing d >= D angstrom,\n"
           "                       d falling (then |F| falling, then h, k, l falling);\n"
           "                       example: --d-min 0.8\n"
           "  --unique             one row per set of reflections with the same d and |F| texts,\n"
           "                       shown by its member with the largest h, then k, then l, and a\n"
           "                       last column multiplicity (the size of the set)\n"
           "  --wavelength A       X-ray wavelength in angstrom (default 1.540562, Cu K-alpha1);\n"
           "                       example: --wavelength 0.7093\n"
           "  --energy KEV         photon energy in keV instead of a wavelength; example: --energy 17.479\n"
           "  --temperature K      crystal temperature in kelvin, at least 1e-6 (default 293.15);\n"
           "                       example: --temperature 77\n"
           "  --polarization P     sigma (default) or pi; example: --polarization pi\n"
           "  --anomalous S        where f' and f'' come from: cl (default), the Cromer-Liberman\n"
           "                       calculation, or chantler, the Chantler (NIST) tables\n"
           "                       (Chantler.Data, about 1 eV to 1 MeV), interpolated log-log\n"
           "                       for f'' and linearly in ln E for f'; energies outside the\n"
           "                       tables are out of range; example: --anomalous chantler\n"
           "  --crystal NAME       the crystal of the library of that name, in any case, instead of\n"
           "                       FILE (in every command that reads a structure);\n"
           "                       example: --crystal GaAs\n"
           "  --block NAME         the data block of a CIF to read (default: the first block\n"
           "                       with atom sites); example: --block corundum\n"
           "  --debye-temperature K  replaces the file's Debye temperature, 0 to 999999 K (a CIF\n"
           "                       has none: 0, no temperature factor); example: --debye-temperature 1047\n"
           "  Example: velarix-calc reflections Sample.struct --hkl 1 1 1 --hkl 0 0 0\n"
           "  Example: velarix-calc reflections Sample.struct --d-min 1 --unique\n"
           "  Example: velarix-calc reflections --crystal GaAs --hkl 0 0 4 --energy 8.048\n"
           "\n"
           "velarix-calc scan FILE.struct --hkl H K L (--energies A:B:S | --temperatures A:B:S)\n"
           "  One reflection at every energy (keV) or crystal temperature (K) from A to B\n"
           "  inclusive in steps of S: the reflections columns with energy or temperature first.\n"
           "  The other of the two is fixed by --wavelength/--energy or --temperature as above.\n"
           "  Example: velarix-calc scan GaAs.struct --hkl 4 0 0 --energies 11.8:11.9:0.001\n"
           "  Example: velarix-calc scan Sample.struct --hkl 4 4 4 --temperatures 10:1000:10\n"
           "\n"
           "velarix-calc atom SYMBOL [options]\n"
           "  One row per photon energy with the atomic scattering factors of the element,\n"
           "  tab-separated under the header\n"
           "    energy q f0 fp fpp fcompt\n"
           "  energy in keV, q in 1/angstrom, f0 the form factor at q, fp and fpp the anomalous\n"
           "  corrections f' and f'', fcompt the cross-section term added to f'' (all in electrons).\n"
           "  --energy KEV         photon energy in keV (default 8.04798794, Cu K-alpha1);\n"
           "                       example: --energy 8.048\n"
           "  --energies A:B:S     every energy from A to B inclusive in steps of S keV;\n"
           "                       example: --energies 8:9:0.01\n"
           "  --q Q                scattering vector 2 pi/d in 1/angstrom, 0 to 18.5 (default 0);\n"
           "                       example: --q 2.004\n"
           "  --anomalous S        cl (default) or chantler, as for reflections\n"
           "  --edges              instead of the table, the element's absorption edges, one\n"
           "                       row each under the header \"shell energy\": the shell\n"
           "                       (K, L1, L2, L3, M1, ...) and its edge energy in keV\n"
           "  Example: velarix-calc atom Cu --energies 8.9:9.1:0.005\n"
           "  Example: velarix-calc atom Au --edges\n"
           "\n"
           "velarix-calc convert FILE OUT.struct [--block NAME] [--debye-temperature K]\n"
           "velarix-calc convert --crystal NAME OUT.struct\n"
           "  Writes the structure of FILE (a CIF, expanded to the whole cell, or a .struct\n"
           "  file) or of the library's crystal as the .struct file OUT.struct, and one line\n"
           "  about it on standard output.\n"
           "  Debye temperature and expansion coefficient of a CIF are 0: give the first with\n"
           "  --debye-temperature, or fill both in with the structure editor. OUT.struct must\n"
           "  be another file than FILE or the library's file of the crystal: convert never\n"
           "  writes over the file it reads. A name ending in .cif is refused (the text is a\n"
           "  .struct file's), and so is a structure the .struct reader would not take back\n"
           "  (a, b, c from 0.0001 to 5000 angstrom, angles from 0.0001 to 179.9999 degrees,\n"
           "  x, y, z from -1 to 2).\n"
           "  Example: velarix-calc convert corundum.cif corundum.struct --debye-temperature 1047\n"
           "\n"
           "velarix-calc dynamical FILE.struct [options]\n"
           "  Two-beam dynamical diffraction by a perfect crystal: one row per reflection,\n"
           "  tab-separated under the header\n"
           "    h k l theta shift darwin_width darwin_width_energy extinction_length\n"
           "    absorption_depth peak_reflectivity integrated_reflectivity fwhm\n"
           "  theta (Bragg angle) in degrees; shift (refraction shift of the centre from theta),\n"
           "  darwin_width (full width of total reflection without absorption, incidence angle)\n"
           "  in microradians; darwin_width_energy in eV; extinction_length and\n"
           "  absorption_depth in micrometres; from the curve with absorption the\n"
           "  peak_reflectivity, the integrated_reflectivity and the fwhm in microradians.\n"
           "  chi_0, chi_h and chi_-h come from the calculation of reflections at the crystal\n"
           "  temperature; the polarization factor multiplies all of chi_h and chi_-h. Cells\n"
           "  after theta are empty for 0 0 0, beyond the Bragg limit and where a value is\n"
           "  infinite or undefined (the extinction length of a forbidden reflection).\n"
           "  peak_reflectivity is the highest value the curve itself takes (never above 1).\n"
           "  --d-min and --unique choose and merge the rows as for reflections.\n"
           "  A beam meeting the surface at or below the critical angle sqrt|Re chi_0| is\n"
           "  refused; within 5 critical angles a warning goes to standard error.\n"
           "  The options of reflections, and:\n"
           "  --geometry G         bragg (default, reflected beam leaves by the entrance\n"
           "                       surface) or laue (through the crystal); example: --geometry laue\n"
           "  --asymmetry DEG      angle alpha between the reflecting planes and the surface\n"
           "                       (default 0); alpha > 0 makes the incident beam steeper in\n"
           "                       Bragg geometry; example: --asymmetry 5\n"
           "  --thickness UM       crystal thickness in micrometres, 0.001 to 1000000 (default:\n"
           "                       a thick Bragg crystal; needed for laue); example: --thickness 50\n"
           "  Example: velarix-calc dynamical Sample.struct --hkl 1 1 1 --energy 8.048\n"
           "\n"
           "velarix-calc rocking FILE.struct --hkl H K L [options]\n"
           "  The rocking curve of one reflection, tab-separated under the header\n"
           "    offset reflectivity transmission\n"
           "  offset = theta - theta_B in microradians at fixed energy, or E - E_B in meV at\n"
           "  the fixed angle theta_B; transmission is 0 for a thick Bragg crystal.\n"
           "  The options of dynamical, and:\n"
           "  --scan S             angle (default) or energy; example: --scan energy\n"
           "  --range A:B:S        offsets from A to B inclusive in steps of S (microradians or\n"
           "                       meV; default five Darwin widths either side of the\n"
           "                       refraction-shifted centre, 1001 points); example: --range -20:80:0.5\n"
           "                       The offsets must keep theta_B + offset above 0 and at most\n"
           "                       90 degrees, or E_B + offset above 0.\n"
           "  rocking takes one reflection: no --max-index, --d-min or --unique.\n"
           "  Example: velarix-calc rocking Sample.struct --hkl 4 0 0 --geometry laue --thickness 100\n"
           "\n"
           "Ranges START:STOP:STEP: finite numbers, STEP > 0, STOP >= START, both ends\n"
           "  included; at most 100000 points for scan, 10000000 for atom and rocking.\n"
           "\n"
           "velarix-calc rocking --layers STACK --hkl H K L [FILE] [options]\n"
           "  The rocking curve of the epitaxial layers of the stack file STACK on their\n"
           "  substrate (examples/*.stack; the format in the help page \"Layer stacks\"), each\n"
           "  layer strained to the one below it, tab-separated under the header\n"
           "    offset reflectivity          (offset_urad reflectivity with --unit urad)\n"
           "  offset in arcsec (or microradians) from the substrate's Bragg angle, the change of\n"
           "  the incidence angle omega (the substrate's peak lies at its refraction shift).\n"
           "  A structure FILE given as well replaces the stack's substrate.\n"
           "  Materials are names of the crystal library or structure files. A layer is at\n"
           "  most 1000000000 nm (1 mm) thick, and a stack holds at most 1000000 layers with\n"
           "  its repeats written out; control characters of the file count as blanks;\n"
           "  roughness is read past, amorphous films and substrates (for reflectivity) are\n"
           "  refused. The options of\n"
           "  reflections (energy, temperature, --polarization, --anomalous: every layer's\n"
           "  f' and f'' come from the source chosen), and:\n"
           "  --scan S             omega-2theta (default; the scan follows the reciprocal-lattice\n"
           "                       vector, the tilt of a layer's planes is not seen) or omega\n"
           "                       (the sample alone turns); example: --scan omega\n"
           "  --incidence I        for an asymmetric reflection: low (default; the incident beam\n"
           "                       meets the surface at theta_B - phi) or high (theta_B + phi),\n"
           "                       phi the angle between the planes and the surface\n"
           "  --polarization P     sigma (default), pi or unpolarized (the mean of the two)\n"
           "  --unit U             the unit of the offsets, of --range and of --resolution:\n"
           "                       arcsec (default) or urad, microradians\n"
           "                       (1 arcsec = pi/648000 rad = 4.8481368 urad); example: --unit urad\n"
           "  --resolution W       a Gaussian instrument resolution of full width W at half\n"
           "                       maximum (0 to 36000 arcsec, ten degrees), convolved with the\n"
           "                       curve; example: --resolution 12\n"
           "  --range A:B:S        offsets from A to B inclusive in steps of S (default: every\n"
           "                       layer peak and 10 Darwin widths, at least 100 arcsec, beyond,\n"
           "                       its ends whole numbers of the unit, 2001 points); the\n"
           "                       substrate's Bragg angle plus any offset must lie above 0\n"
           "                       and at most 90 degrees; example: --range -3000:500:1\n"
           "  Example: velarix-calc rocking --layers examples/ingaas-on-inp.stack --hkl 0 0 4\n"
           "\n"
           "velarix-calc dynamical --layers STACK --hkl H K L [FILE] [options]\n"
           "  One row per layer, the substrate first and repeat groups written out, under the header\n"
           "    layer material thickness relaxation a_parallel a_perpendicular d peak_offset\n"
           "    lattice_law\n"
           "  (peak_offset_urad with --unit urad)\n"
           "  thickness in nm; a_parallel (in the surface) and a_perpendicular (along the normal:\n"
           "  a of a cubic, c of a hexagonal crystal) of the strained cell and the spacing d of\n"
           "  h k l in angstrom at the crystal temperature; peak_offset the centre of the layer's\n"
           "  reflection from the substrate's, in arcsec (or microradians), in the scan --scan\n"
           "  names; lattice_law how an alloy's lattice constant was mixed: Vegard (the\n"
           "  straight line between its end members) or the published bowing used\n"
           "  (Dismukes1964: Si-Ge, a = 5.431 + 0.20 x + 0.027 x^2 A, applied as the bowing\n"
           "  -0.027 x (1-x) A from the line through the end members), - for no alloy.\n"
           "  The options of reflections, --scan, --incidence and --unit as for\n"
           "  rocking --layers.\n"
           "  Example: velarix-calc dynamical --layers examples/sige-on-si.stack --hkl 2 2 4\n"
           "\n"
           "velarix-calc reflectivity --layers STACK [options]\n"
           "  The specular X-ray reflectivity of the films of the stack file STACK on their\n"
           "  substrate, by the Parratt recursion with a Nevot-Croce factor for the rms\n"
           "  roughness of each interface, tab-separated under the header\n"
           "    2theta reflectivity     (omega reflectivity, q reflectivity with --axis)\n"
           "  Films are crystals (\"layer\" lines: names of the crystal library, structure files\n"
           "  or alloys A:B:x, with the density of their unstrained cell) or amorphous\n"
           "  (\"film FORMULA DENSITY THICKNESS [roughness S]\", e.g. film SiO2 2.2 3.5);\n"
           "  \"roughness S\" in nm after a layer or film is that of its upper interface, after\n"
           "  the substrate that of its surface; \"substrate amorphous FORMULA DENSITY\" gives a\n"
           "  glass substrate. Each medium's refractive index n = 1 - delta + i beta,\n"
           "  delta = r_e lambda^2/(2 pi) sum n_j (f0_j(0) + f'_j),\n"
           "  beta = r_e lambda^2/(2 pi) sum n_j (f''_j + fcompt_j), n_j atoms per volume.\n"
           "  omega is the grazing angle of the beam to the surface, 2theta = 2 omega the\n"
           "  detector's angle, q = 4 pi sin(omega)/lambda in 1/angstrom.\n"
           "  --range A:B:S        points from A to B inclusive in steps of S, in the unit of\n"
           "                       the axis (degrees, or 1/angstrom for q), from 0 up to 180\n"
           "                       degrees of 2theta, 90 of omega or 4 pi/lambda (default: 0 to\n"
           "                       6 degrees of 2theta in steps of 0.005); example: --range 0:4:0.002\n"
           "  --axis A             2theta (default), omega or q; example: --axis q\n"
           "  --energy KEV         photon energy, above 0 and at most 1000 (default 8.04778,\n"
           "                       Cu K-alpha1); example: --energy 17.479\n"
           "  --resolution W       a Gaussian angular resolution of full width W at half\n"
           "                       maximum in degrees of omega, 0 to 10 (default 0);\n"
           "                       example: --resolution 0.01\n"
           "  --footprint L:W      the sample's length L along the beam and the beam's width W\n"
           "                       in mm: below the angle where the beam's footprint W/sin(omega)\n"
           "                       is as long as the sample, only L sin(omega)/W of a uniform\n"
           "                       beam meets it; example: --footprint 20:0.1\n"
           "  --anomalous S        f' and f'' from cl (default) or chantler\n"
           "  Example: velarix-calc reflectivity --layers examples/oxide-on-silicon.stack --range 0:3:0.01\n"
           "\n"
           "velarix-calc transmission --filter MATERIAL:THICKNESS_UM ... [options]\n"
           "  The transmission exp(-sum mu_i t_i) of all the filters together, tab-separated\n"
           "  under the header\n"
           "    energy transmission\n"
           "  energy in keV. MATERIAL is a crystal of the library (Al, with the density of its\n"
           "  cell), a structure file, or a formula with its density in g/cm3\n"
           "  (C22H10N2O5/1.42); THICKNESS_UM the thickness along the beam in micrometres.\n"
           "  mu is the attenuation of a narrow beam: photoabsorption (from f'' of the source\n"
           "  chosen) plus incoherent (Compton) and coherent (Rayleigh) scattering (fits to\n"
           "  xraylib's cross sections, made for 1 to 200 keV).\n"
           "  --filter M:T         a filter; repeat for more; example: --filter Al:100\n"
           "  --energy KEV         one photon energy (default 8.04778, Cu K-alpha1)\n"
           "  --range A:B:S        energies from A to B keV inclusive in steps of S;\n"
           "                       example: --range 5:30:0.01\n"
           "  --anomalous S        f' and f'' from cl (default) or chantler\n"
           "  Example: velarix-calc transmission --filter Al:100 --filter C22H10N2O5/1.42:25 --range 5:20:0.1\n"
           "\n"
           "velarix-calc crystals\n"
           "  The crystal library, one crystal per row, tab-separated under the header\n"
           "    name formula structure_type space_group a b c alpha beta gamma Z density\n"
           "    debye_temperature expansion reference\n"
           "  name is what --crystal takes; a, b, c in angstrom and alpha, beta, gamma in\n"
           "  degrees at room temperature; Z formula units per cell; density the published\n"
           "  one in g/cm3; debye_temperature in K; expansion the linear thermal expansion\n"
           "  coefficient in 1e-6/K; reference the structure's publication. The library is\n"
           "  one CIF per crystal in the folder crystals beside velarix-calc, or in\n"
           "  PREFIX/share/velarix/crystals when installed in PREFIX/lib/velarix, or in the\n"
           "  folder named by the environment variable VELARIX_CRYSTALS.\n"
           "\n"
           "velarix-calc measured FILE [--scan N] [--axis 2theta|omega|offset]\n"
           "  The points of a measured scan, tab-separated under a header that names the axis\n"
           "  and its unit, then intensity_cps and, where known, error_cps:\n"
           "    2theta_deg intensity_cps error_cps\n"
           "  FILE is a PANalytical XRDML file, a Rigaku RAS file, or plain text of two or\n"
           "  three columns (angle, intensity in counts per second, error; text after #, ; or\n"
           "  ! is a comment; blanks, tabs or commas between columns). From XRDML and RAS\n"
           "  files: the points on 2theta for 2theta and coupled scans, on omega for omega\n"
           "  scans, in degrees; counts times the beam attenuation factor over the counting\n"
           "  time (RAS: STEP/SPEED of a continuous scan, SPEED seconds of a step scan), with\n"
           "  Poisson errors. --scan N chooses the Nth scan of a file that holds several (the\n"
           "  first by default). A text file whose first line names its axis (2theta_deg,\n"
           "  omega_deg, offset_arcsec, as this command writes it) needs no --axis; one that\n"
           "  does not is refused without it.\n"
           "  Example: velarix-calc measured examples/ingaas-on-gaas.xrdml\n"
           "\n"
           "velarix-calc fit --layers STACK --measured FILE --hkl H K L [--vary NAME[=MIN:MAX]]...\n"
           "  The layer stack fitted to a measured scan: a global search (NLopt's CRS2) within\n"
           "  the bounds, then a local refinement (BOBYQA), on the squared differences of the\n"
           "  logarithms of measured and simulated intensity. The points lie on the offset axis\n"
           "  of rocking --layers: omega - omega_B for an omega scan, 2theta/2 - theta_B for a\n"
           "  2theta or coupled scan, in arcsec. The curve is\n"
           "    scale * R(offset - zero) + background\n"
           "  R the stack's reflectivity convolved with the resolution (a Gaussian, FWHM).\n"
           "  The parameters: scale, background (counts per second), zero (arcsec),\n"
           "  resolution (arcsec), and L.thickness (nm), L.x, L.relaxation with L the layer's\n"
           "  row as dynamical --layers lists it; a layer of a repeat block is one for all its\n"
           "  periods. scale, background and zero vary by default (--fix NAME keeps one at its\n"
           "  start); --vary NAME varies another, within MIN:MAX or its default bounds\n"
           "  (thickness -+50 %, x and relaxation 0..1). The starts: the stack file's values,\n"
           "  the zero that puts the strongest point on the substrate's peak, the scale that\n"
           "  matches it, the mean of the weakest tenth of the points for the background.\n"
           "  --range A:B fits the points within those offsets (arcsec). --monochromator\n"
           "  none|ge220x2|ge220x4|ge440x4|si111: the beam's polarization, pi weighted by\n"
           "  |cos 2theta_M|^n of the crystal's n reflections (none: unpolarized). --resolution\n"
           "  WIDTH the start of the resolution in arcsec. --poisson weighs each point by its\n"
           "  Poisson error. --seed N makes another, equally repeatable, search; --local-only\n"
           "  skips the global stage. The wavelength is the file's unless --energy or\n"
           "  --wavelength gives one; --scan N and --axis as for measured.\n"
           "  The table, tab-separated under the header\n"
           "    name start value sigma min max\n"
           "  sigma the 1-sigma uncertainty from the covariance of the local stage scaled by\n"
           "  the reduced chi-square (empty for a fixed value or one at a bound), min and max\n"
           "  the bounds of a varied value; then a summary line and the correlations above 0.9,\n"
           "  each starting with #. --output FITTED.stack writes the stack with the fitted values.\n"
           "  Example: velarix-calc fit --layers examples/ingaas-on-gaas.stack --measured\n"
           "    examples/ingaas-on-gaas.xrdml --hkl 0 0 4 --vary 1.thickness --vary 1.x\n"
           "\n"
           "--  ends the options of every command: a FILE or SYMBOL after it may begin with \"-\".\n"
           "--version prints the version of velarix-calc, --help this text.\n"
           "\n"
           "Velarix.Data must lie beside velarix-calc, and Chantler.Data with it for\n"
           "--anomalous chantler. Messages go to standard error; one that\n"
           "many reflections or energies share is printed once, with their number. Atom lines\n"
           "skipped for a symbol that is no element symbol are warned about with their line.\n"
           "Sample.struct is the silicon the Velarix window writes beside itself or, where it\n"
           "cannot write there, in $XDG_CONFIG_HOME/Velarix (normally ~/.config/Velarix).\n"
           "Exit status: 0 done; 1 a file could not be read, a --crystal name is not in the\n"
           "library (the closest names are suggested), the cell angles form no cell, or a\n"
           "result could not be calculated (its row is written with those fields empty);\n"
           "2 the arguments were not understood.\n"
           "\n";
    text += ExamplesSentence(moduleDirectory);
    text += '\n';
    return text;
}

}  // namespace velarix::cli
