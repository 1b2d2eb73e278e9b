// Any bytes through the structure-file reader. Beyond not crashing: whatever it accepts must
// obey the reader's ranges, and the writer's text of it must read back to the same values as
// the writer rounded them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "structure/structure_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

double Rounded(double value) { return velarix::ParseNumber(velarix::FormatNumber(value).c_str()); }

bool InRange(double value, double low, double high) { return value >= low && value <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StructureTextNotes notes;
    const std::optional<StructureRecord> record = ParseStructureText(text, notes);

    // The notes point at lines that exist, and stay short whatever the text.
    const auto lineCount = static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                            std::count(text.begin(), text.end(), '\r')) + 1;
    Require(notes.SkippedAtomLines.size() <= 20);
    Require(notes.SkippedAtomLineCount >= static_cast<long long>(notes.SkippedAtomLines.size()));
    for (const StructureTextNotes::Line& line : notes.SkippedAtomLines)
        Require(line.Number >= 1 && line.Number <= lineCount && !line.Text.empty() && line.Text.size() <= 83);
    Require(notes.Problem.Number >= 0 && notes.Problem.Number <= lineCount && notes.Problem.Text.size() <= 83);
    // Only running out of storage refuses a text without saying why.
    if (record) Require(notes.Expected.empty());
    if (!record) return 0;

    Require(!record->CrystalName.empty() && !record->Atoms.empty());
    for (const double length : {record->A, record->B, record->C}) Require(InRange(length, 0.0001, 5000));
    for (const double angle : {record->Alpha, record->Beta, record->Gamma}) Require(InRange(angle, 0.0001, 179.9999));
    for (const AtomSite& atom : record->Atoms) {
        Require(atom.AtomicNumber >= 1 && atom.AtomicNumber <= 92);
        for (const double coordinate : {atom.X, atom.Y, atom.Z}) Require(InRange(coordinate, -1, 2));
        Require(InRange(atom.Occupancy, 1e-30, 1));
    }
    Require(InRange(record->DebyeTemperature, 0, 999999));
    Require(InRange(record->ExpansionCoefficient, -999999, 999999));

    const std::optional<StructureRecord> again = ParseStructureText(FormatStructureText(*record));
    Require(again.has_value());
    Require(again->Atoms.size() == record->Atoms.size());
    Require(again->A == Rounded(record->A) && again->B == Rounded(record->B) && again->C == Rounded(record->C));
    Require(again->Alpha == Rounded(record->Alpha) && again->Beta == Rounded(record->Beta) &&
            again->Gamma == Rounded(record->Gamma));
    for (std::size_t i = 0; i < record->Atoms.size(); ++i) {
        const AtomSite& before = record->Atoms[i];
        const AtomSite& after = again->Atoms[i];
        Require(after.AtomicNumber == before.AtomicNumber);
        Require(after.X == Rounded(before.X) && after.Y == Rounded(before.Y) && after.Z == Rounded(before.Z));
        Require(after.Occupancy == Rounded(before.Occupancy));
    }
    Require(again->DebyeTemperature == Rounded(record->DebyeTemperature));
    Require(again->ExpansionCoefficient == Rounded(record->ExpansionCoefficient));
    return 0;
}
