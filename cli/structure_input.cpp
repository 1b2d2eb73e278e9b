#include "cli/structure_input.h"

#include <charconv>

#include "base/windows1252.h"
#include "cli/library_input.h"
#include "structure/cif_file.h"
#include "structure/structure_file.h"

namespace velarix::cli {
namespace {

constexpr std::string_view PREFIX = "velarix-calc: ";

std::string Quoted(const std::string& fileText) { return "\"" + Windows1252ToUtf8(fileText) + "\""; }

std::string Where(const std::string& path, int line) {
    return std::string(PREFIX) + path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
}

}  // namespace

std::optional<StructureRecord> ReadCommandStructure(const std::string& path, Reporter& messages) {
    StructureReadResult read = ReadStructureFile(path);
    const StructureTextNotes& notes = read.Notes;

    for (const StructureTextNotes::Line& skipped : notes.SkippedAtomLines) {
        const std::string symbol = skipped.Text.substr(0, skipped.Text.find(' '));
        messages.Warn(Where(path, skipped.Number) + "warning: skipped the atom line " + Quoted(skipped.Text) + ": " +
                      Quoted(symbol) + " is not an element symbol");
    }
    const auto unlisted = notes.SkippedAtomLineCount - static_cast<long long>(notes.SkippedAtomLines.size());
    if (unlisted > 0)
        messages.Warn(Where(path, 0) + "warning: " + std::to_string(unlisted) +
                      " more atom lines skipped for symbols that are no element symbols");

    if (read.Failure == StructureReadFailure::None && read.Record) return std::move(read.Record);

    ReportStructureReadFailure(read.Failure, path, messages);
    if (read.Failure == StructureReadFailure::CannotRead && !notes.Expected.empty()) {
        if (notes.Problem.Number > 0)
            messages.Warn(Where(path, notes.Problem.Number) + "expected " + notes.Expected + "; found " +
                          Quoted(notes.Problem.Text));
        else
            messages.Warn(Where(path, 0) + "the file ended; expected " + notes.Expected);
    }
    return std::nullopt;
}

bool IsStructureOption(std::string_view option) {
    return option == "--crystal" || option == "--block" || option == "--debye-temperature";
}

std::optional<std::string> SetStructureOption(std::string_view option, std::string_view value,
                                              StructureOptions& options) {
    if (option == "--crystal") {
        if (value.empty()) return "--crystal needs the name of a crystal of the library (velarix-calc crystals lists them)";
        if (!options.Crystal.empty()) return "only one --crystal, please: \"" + std::string(value) + "\"";
        options.Crystal = value;
        return std::nullopt;
    }
    if (option == "--block") {
        if (value.empty()) return "--block needs the name of a data block";
        options.Block = value;
        return std::nullopt;
    }
    double temperature = 0;
    const std::string_view digits = value.starts_with('+') ? value.substr(1) : value;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), temperature);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !(temperature >= 0) ||
        temperature > MAX_DEBYE_TEMPERATURE)
        return "the Debye temperature must be a number from 0 to 999999 K, not \"" + std::string(value) + "\"";
    options.DebyeTemperature = temperature;
    return std::nullopt;
}

std::optional<std::string> CheckStructureOptions(const std::string& path, const StructureOptions& options) {
    if (!options.Crystal.empty()) {
        if (!path.empty())
            return "give either a structure file or --crystal NAME, not both: \"" + path + "\" and --crystal " +
                   options.Crystal;
        if (!options.Block.empty()) return "--block is for CIF files (*.cif), not for --crystal";
        return std::nullopt;
    }
    if (path.empty()) return "the structure is missing: give a structure file or --crystal NAME";
    if (!options.Block.empty() && !IsCifPath(path))
        return "--block is for CIF files (*.cif), not \"" + path + "\"";
    return std::nullopt;
}

std::optional<StructureRecord> LoadStructureRecord(const std::string& path, const StructureOptions& options,
                                                   const std::string& moduleDirectory, Reporter& messages,
                                                   std::string* sourcePath) {
    std::optional<StructureRecord> record;
    if (sourcePath != nullptr) *sourcePath = path;
    if (!options.Crystal.empty()) {
        record = LoadNamedCrystal(options.Crystal, moduleDirectory, messages, sourcePath);
    } else if (IsCifPath(path)) {
        std::optional<CifStructure> cif = ReadCifFile(path, options.Block, messages);
        if (cif) record = std::move(cif->Record);
    } else {
        record = ReadCommandStructure(path, messages);
    }
    if (record && options.DebyeTemperature) ReplaceTemperatureFactors(*record, *options.DebyeTemperature);
    return record;
}

}  // namespace velarix::cli
