#include "cli/structure_input.h"

#include "base/windows1252.h"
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

}  // namespace velarix::cli
