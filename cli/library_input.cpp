#include "cli/library_input.h"

namespace velarix::cli {
namespace {

constexpr std::string_view PREFIX = "velarix-calc: ";

// Passes each message on with the program's name before it, and remembers that there was one.
class PrefixingReporter final : public Reporter {
public:
    explicit PrefixingReporter(Reporter& next) : next_(next) {}
    void Report(const Message& message) override {
        Message prefixed = message;
        prefixed.Text.insert(0, PREFIX);
        next_.Report(prefixed);
        reported_ = true;
    }
    bool Reported() const { return reported_; }

private:
    Reporter& next_;
    bool reported_ = false;
};

}  // namespace

std::optional<ProgramLibrary> ReadProgramLibrary(const std::string& moduleDirectory, Reporter& messages) {
    PrefixingReporter prefixed(messages);
    const std::optional<std::filesystem::path> folder = FindCrystalLibrary(moduleDirectory);
    if (!folder) {
        prefixed.Warn(CrystalLibraryMissingMessage(moduleDirectory));
        return std::nullopt;
    }
    ProgramLibrary library;
    library.Crystals = ReadCrystalLibrary(*folder, prefixed);
    library.Complete = !prefixed.Reported();
    return library;
}

std::optional<StructureRecord> LoadNamedCrystal(const std::string& name, const std::string& moduleDirectory,
                                                Reporter& messages, std::string* sourcePath) {
    const std::optional<ProgramLibrary> library = ReadProgramLibrary(moduleDirectory, messages);
    if (!library) return std::nullopt;
    PrefixingReporter prefixed(messages);
    const LibraryCrystal* crystal = FindCrystal(library->Crystals, name);
    if (crystal == nullptr) {
        prefixed.Warn(UnknownCrystalMessage(library->Crystals, name) +
                      " (velarix-calc crystals lists them all)");
        return std::nullopt;
    }
    if (sourcePath != nullptr) *sourcePath = crystal->Path.string();
    return LoadLibraryCrystal(*crystal, messages);
}

}  // namespace velarix::cli
