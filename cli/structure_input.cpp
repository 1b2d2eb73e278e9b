#include "cli/structure_input.h"

#include <charconv>

#include "structure/cif_file.h"
#include "structure/structure_file.h"

namespace velarix::cli {

bool IsStructureOption(std::string_view option) { return option == "--block" || option == "--debye-temperature"; }

std::optional<std::string> SetStructureOption(std::string_view option, std::string_view value,
                                              StructureOptions& options) {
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
    if (!options.Block.empty() && !IsCifPath(path))
        return "--block is for CIF files (*.cif), not \"" + path + "\"";
    return std::nullopt;
}

std::optional<StructureRecord> LoadStructureRecord(const std::string& path, const StructureOptions& options,
                                                   Reporter& messages) {
    std::optional<StructureRecord> record;
    if (IsCifPath(path)) {
        std::optional<CifStructure> cif = ReadCifFile(path, options.Block, messages);
        if (cif) record = std::move(cif->Record);
    } else {
        StructureReadResult read = ReadStructureFile(path);
        if (read.Failure != StructureReadFailure::None || !read.Record) {
            ReportStructureReadFailure(read.Failure, path, messages);
            return std::nullopt;
        }
        record = std::move(read.Record);
    }
    if (record && options.DebyeTemperature) record->DebyeTemperature = *options.DebyeTemperature;
    return record;
}

}  // namespace velarix::cli
