#include "structure/structure_file.h"

#include <algorithm>
#include <new>

#include "core/element_symbols.h"
#include "core/element_tables.h"
#include "base/file_replace.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/text_lines.h"
#include "core/thermal_expansion.h"
#include "structure/cif_file.h"

namespace velarix {
namespace {

// What files may hold. Files take lattice constants down to the calculation's own limit,
// below the editor's 0.0002.
constexpr double MIN_FILE_LATTICE_CONSTANT = MIN_DEFINED_LATTICE_CONSTANT;  // Å
constexpr double MAX_FILE_LATTICE_CONSTANT = 5000;    // Å
constexpr double MIN_FILE_ANGLE = 0.0001;             // degrees
constexpr double MAX_FILE_ANGLE = 179.9999;           // degrees
constexpr double MIN_FILE_COORDINATE = -1;
constexpr double MAX_FILE_COORDINATE = 2;
constexpr double MIN_FILE_OCCUPANCY = 1e-30;
constexpr double MAX_FILE_OCCUPANCY = 1;
constexpr double MAX_FILE_DEBYE_TEMPERATURE = 999999;    // K
constexpr double MAX_FILE_EXPANSION_COEFFICIENT = 999999;  // 10^-6 / K

// The shortest atom line is one letter and a line end.
constexpr std::size_t MIN_ATOM_LINE_BYTES = 2;

// Notes stay short: a file of a million unknown lines must not give a million messages.
constexpr std::size_t MAX_NOTED_LINES = 20;
constexpr std::size_t MAX_NOTED_TEXT = 80;  // bytes of a line's text

bool InRange(double value, double low, double high) { return value >= low && value <= high; }

double ParseField(const std::string& field) { return ParseNumber(field.c_str()); }

std::string Excerpt(const std::string& line) {
    return BlankControlCharacters(line.size() <= MAX_NOTED_TEXT ? line : line.substr(0, MAX_NOTED_TEXT) + "...");
}

// The name line with its control characters blanked and the blanks at its ends removed.
std::string CrystalNameOf(const std::string& line) {
    std::string name = BlankControlCharacters(line);
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string Range(double low, double high) { return "from " + FormatNumber(low) + " to " + FormatNumber(high); }

// What the reader expects where a value is missing or out of its range; the writer's check
// of a structure built elsewhere says the same.
const std::string NAME_EXPECTED = "the crystal name";
const std::string LATTICE_EXPECTED = "the lattice constants a, b, c (angstrom)";
const std::string ANGLES_EXPECTED = "the cell angles alpha, beta, gamma (degrees)";
const std::string COUNT_EXPECTED = "the number of atoms, a whole number of at least 1";
std::string CoordinatesExpected() {
    return "an atom, an element symbol and x, y, z " + Range(MIN_FILE_COORDINATE, MAX_FILE_COORDINATE) +
           " (and an occupancy)";
}
std::string TripleExpected(const std::string& what, double low, double high) {
    return what + ", three numbers " + Range(low, high);
}

// The reader's grammar over numbered lines; every refusal notes the line and what was
// expected there.
class RecordParser {
public:
    RecordParser(std::string_view text, StructureTextNotes& notes) : lines_(text), notes_(notes) {}

    std::optional<StructureRecord> Parse() {
        StructureRecord record;

        const std::string nameLine = lines_.Next();
        record.CrystalName = CrystalNameOf(nameLine);
        if (record.CrystalName.empty()) return Refuse(nameLine, NAME_EXPECTED);
        if (!ReadTriple(MIN_FILE_LATTICE_CONSTANT, MAX_FILE_LATTICE_CONSTANT, record.A, record.B, record.C,
                        LATTICE_EXPECTED))
            return std::nullopt;
        if (!ReadTriple(MIN_FILE_ANGLE, MAX_FILE_ANGLE, record.Alpha, record.Beta, record.Gamma,
                        ANGLES_EXPECTED))
            return std::nullopt;

        const std::string countLine = lines_.Next();
        const int count = countLine.empty() ? 0 : ParseLeadingInteger(countLine.c_str());
        if (count < 1) return Refuse(countLine, COUNT_EXPECTED);

        // The count is a claim of the file; what the rest of the file can hold bounds the storage.
        const auto atomCount = static_cast<std::size_t>(count);
        record.Atoms.reserve(std::min(atomCount, lines_.RemainingBytes() / MIN_ATOM_LINE_BYTES + 1));
        while (record.Atoms.size() < atomCount) {
            std::string line = lines_.Next();
            if (line.empty()) break;
            const std::string text = line;
            std::string fields[5];
            SplitFields(line, 5, fields);
            AtomSite atom;
            atom.AtomicNumber = LookupElementSymbol(fields[0]);
            if (atom.AtomicNumber == 0) {
                NoteSkipped(text);
                continue;
            }
            atom.X = ParseField(fields[1]);
            atom.Y = ParseField(fields[2]);
            atom.Z = ParseField(fields[3]);
            if (!InRange(atom.X, MIN_FILE_COORDINATE, MAX_FILE_COORDINATE) ||
                !InRange(atom.Y, MIN_FILE_COORDINATE, MAX_FILE_COORDINATE) ||
                !InRange(atom.Z, MIN_FILE_COORDINATE, MAX_FILE_COORDINATE))
                return Refuse(text, CoordinatesExpected());
            atom.Occupancy = ParseField(fields[4]);
            if (!InRange(atom.Occupancy, MIN_FILE_OCCUPANCY, MAX_FILE_OCCUPANCY)) atom.Occupancy = 1;
            record.Atoms.push_back(atom);
        }
        if (record.Atoms.empty()) return Refuse({}, "at least one atom line with a known element symbol");

        // Found by position only: whatever follows the last atom taken.
        record.DebyeTemperature = ParseNumber(lines_.Next().c_str());
        if (!InRange(record.DebyeTemperature, 0, MAX_FILE_DEBYE_TEMPERATURE)) record.DebyeTemperature = 0;
        record.ExpansionCoefficient = ParseNumber(lines_.Next().c_str());
        if (!InRange(record.ExpansionCoefficient, -MAX_FILE_EXPANSION_COEFFICIENT, MAX_FILE_EXPANSION_COEFFICIENT))
            record.ExpansionCoefficient = 0;
        return record;
    }

private:
    // Three numbers of one line, each within [low, high].
    bool ReadTriple(double low, double high, double& first, double& second, double& third, const std::string& what) {
        std::string line = lines_.Next();
        const std::string text = line;
        std::string fields[3];
        SplitFields(line, 3, fields);
        first = ParseField(fields[0]);
        second = ParseField(fields[1]);
        third = ParseField(fields[2]);
        if (!text.empty() && InRange(first, low, high) && InRange(second, low, high) && InRange(third, low, high))
            return true;
        Refuse(text, TripleExpected(what, low, high));
        return false;
    }

    // line is the line read where the expected one was missing; empty when the text ended.
    std::nullopt_t Refuse(const std::string& line, std::string expected) {
        notes_.Problem = {line.empty() ? 0 : lines_.LineNumber(), Excerpt(line)};
        notes_.Expected = std::move(expected);
        return std::nullopt;
    }

    void NoteSkipped(const std::string& line) {
        ++notes_.SkippedAtomLineCount;
        if (notes_.SkippedAtomLines.size() < MAX_NOTED_LINES)
            notes_.SkippedAtomLines.push_back({lines_.LineNumber(), Excerpt(line)});
    }

    ValueLineReader lines_;
    StructureTextNotes& notes_;
};

std::string_view SymbolOf(int atomicNumber) {
    if (atomicNumber < 1 || atomicNumber > MAX_ATOMIC_NUMBER) return ElementSymbols[0];
    return ElementSymbols[static_cast<std::size_t>(atomicNumber)];
}

StructureReadFailure FailureOfFile(FileReadResult read) {
    switch (read) {
    case FileReadResult::Read:
        return StructureReadFailure::None;
    case FileReadResult::Missing:
    case FileReadResult::CannotOpen:
        return StructureReadFailure::CannotOpen;
    case FileReadResult::Folder:
        return StructureReadFailure::Folder;
    case FileReadResult::NotAFile:
        return StructureReadFailure::NotAFile;
    case FileReadResult::TooLarge:
        return StructureReadFailure::TooLarge;
    case FileReadResult::ReadError:
        break;
    }
    return StructureReadFailure::CannotRead;
}

// The name without its folder; the path as given when it ends in no name ("data/", "/").
std::string FileNameOf(const std::string& path) {
    const auto separator = path.rfind('/');
    if (separator == std::string::npos) return path;
    if (separator + 1 == path.size()) return path;
    return path.substr(separator + 1);
}

}  // namespace

std::optional<StructureRecord> ParseStructureText(std::string_view text, StructureTextNotes& notes) {
    notes = {};
    try {
        return RecordParser(text, notes).Parse();
    } catch (const std::bad_alloc&) {
        notes = {};
        return std::nullopt;
    }
}

std::optional<StructureRecord> ParseStructureText(std::string_view text) {
    StructureTextNotes notes;
    return ParseStructureText(text, notes);
}

StructureReadResult ReadStructureFile(const std::string& path) {
    StructureReadResult result;
    std::string bytes;
    result.Failure = FailureOfFile(ReadWholeFile(path, bytes));
    if (result.Failure != StructureReadFailure::None) return result;
    result.Record = ParseStructureText(bytes, result.Notes);
    if (!result.Record) result.Failure = StructureReadFailure::CannotRead;
    return result;
}

std::string CleanStructureName(std::string_view name) {
    std::string line = BlankControlCharacters(name);
    NormalizeLine(line);
    return CrystalNameOf(line);
}

std::string StructureRecordProblem(const StructureRecord& record) {
    const auto found = [](std::initializer_list<double> values) {
        std::string text;
        for (const double value : values) text += (text.empty() ? "" : " ") + FormatNumber(value);
        return text;
    };
    const auto problem = [](const std::string& expected, const std::string& what) {
        return "expected " + expected + "; found " + what;
    };
    if (CleanStructureName(record.CrystalName).empty())
        return problem(NAME_EXPECTED, "\"" + BlankControlCharacters(record.CrystalName) + "\"");
    const auto triple = [](double low, double high, double x, double y, double z) {
        return InRange(x, low, high) && InRange(y, low, high) && InRange(z, low, high);
    };
    if (!triple(MIN_FILE_LATTICE_CONSTANT, MAX_FILE_LATTICE_CONSTANT, record.A, record.B, record.C))
        return problem(TripleExpected(LATTICE_EXPECTED, MIN_FILE_LATTICE_CONSTANT, MAX_FILE_LATTICE_CONSTANT),
                       found({record.A, record.B, record.C}));
    if (!triple(MIN_FILE_ANGLE, MAX_FILE_ANGLE, record.Alpha, record.Beta, record.Gamma))
        return problem(TripleExpected(ANGLES_EXPECTED, MIN_FILE_ANGLE, MAX_FILE_ANGLE),
                       found({record.Alpha, record.Beta, record.Gamma}));
    if (record.Atoms.empty()) return problem(COUNT_EXPECTED, "0");
    for (const AtomSite& atom : record.Atoms) {
        if (atom.AtomicNumber < 1 || atom.AtomicNumber > MAX_ATOMIC_NUMBER)
            return problem("an element symbol", "atomic number " + std::to_string(atom.AtomicNumber));
        if (!triple(MIN_FILE_COORDINATE, MAX_FILE_COORDINATE, atom.X, atom.Y, atom.Z))
            return problem(CoordinatesExpected(), std::string(SymbolOf(atom.AtomicNumber)) + " " +
                                                      found({atom.X, atom.Y, atom.Z}));
        if (!InRange(atom.Occupancy, MIN_FILE_OCCUPANCY, MAX_FILE_OCCUPANCY))
            return problem("an occupancy " + Range(MIN_FILE_OCCUPANCY, MAX_FILE_OCCUPANCY),
                           std::string(SymbolOf(atom.AtomicNumber)) + " " + found({atom.Occupancy}));
    }
    if (!InRange(record.DebyeTemperature, 0, MAX_FILE_DEBYE_TEMPERATURE))
        return problem("the Debye temperature (K) " + Range(0, MAX_FILE_DEBYE_TEMPERATURE),
                       found({record.DebyeTemperature}));
    if (!InRange(record.ExpansionCoefficient, -MAX_FILE_EXPANSION_COEFFICIENT, MAX_FILE_EXPANSION_COEFFICIENT))
        return problem("the thermal expansion coefficient (10^-6/K) " +
                           Range(-MAX_FILE_EXPANSION_COEFFICIENT, MAX_FILE_EXPANSION_COEFFICIENT),
                       found({record.ExpansionCoefficient}));
    return {};
}

std::string StructureOutputNameProblem(const std::string& path) {
    if (!IsCifPath(path)) return {};
    return "\"" + path + "\" is the name of a CIF, but the structure is written as .struct text: give a name ending in .struct";
}

std::string StructureWriteLossMessage(const std::string& path, const StructureRecord& record) {
    const bool ownFactors = HasAtomTemperatureFactors(record);
    const bool law = record.ThermalLaw != ExpansionLaw::Linear;
    if (!ownFactors && !law) return {};
    std::string text = "\"" + path + "\" keeps less than the structure holds: a .struct file";
    if (ownFactors) {
        text += " has no temperature factors of single atoms, so the atoms' own measured B are not written and "
                "calculations from the file ";
        text += record.DebyeTemperature > 0
                    ? "use the Debye temperature " + FormatNumber(record.DebyeTemperature) + " K for every atom"
                    : "have no temperature factor at all (Debye temperature 0)";
    }
    if (law) {
        text += ownFactors ? "; it" : "";
        text += " holds one linear expansion coefficient, so the expansion law (" +
                std::string(ExpansionLawDescription(record.ThermalLaw)) +
                ") is not written and the file's cell scales with " + FormatNumber(record.ExpansionCoefficient) +
                " x 10^-6/K at every temperature";
    }
    return text + ".";
}

std::string FormatStructureText(const StructureRecord& record) {
    constexpr std::string_view END = "\r\n";
    std::string text;
    text += "! Text format structure file";
    text += END;
    text += END;
    text += CleanStructureName(record.CrystalName);
    text += "\t\t\t! Crystal Name";
    text += END;

    const auto appendTriple = [&text](double first, double second, double third) {
        AppendFormattedNumber(text, first);
        text += '\t';
        AppendFormattedNumber(text, second);
        text += '\t';
        AppendFormattedNumber(text, third);
    };
    appendTriple(record.A, record.B, record.C);
    text += "\t! Lattice constants a, b, c (\xC5)";
    text += END;
    appendTriple(record.Alpha, record.Beta, record.Gamma);
    text += "\t! alpha, beta, gamma (degree)";
    text += END;
    text += END;

    text += std::to_string(record.Atoms.size());
    text += "\t! Total number of atoms in the unit cell";
    text += END;
    text += END;
    text += "! Atom\tX\tY\tZ\tOccupancy";
    text += END;
    for (const AtomSite& atom : record.Atoms) {
        text += SymbolOf(atom.AtomicNumber);
        text += '\t';
        appendTriple(atom.X, atom.Y, atom.Z);
        text += '\t';
        AppendFormattedNumber(text, atom.Occupancy);
        text += END;
    }
    text += END;

    AppendFormattedNumber(text, record.DebyeTemperature);
    text += "\t! Debye characteristic temperature (K)";
    text += END;
    AppendFormattedNumber(text, record.ExpansionCoefficient);
    text += "\t! Thermal expansion coefficient (10^-6/K)";
    text += END;
    text += END;
    return text;
}

StructureWriteFailure WriteStructureFile(const std::string& path, const StructureRecord& record, int* systemError) {
    if (systemError != nullptr) *systemError = 0;
    std::string text;
    try {
        text = FormatStructureText(record);
    } catch (const std::bad_alloc&) {
        return StructureWriteFailure::NoMemory;
    }
    switch (ReplaceFileContents(path, text, systemError)) {
    case FileWriteResult::Written:
        return StructureWriteFailure::None;
    case FileWriteResult::CannotCreate:
        return StructureWriteFailure::CannotCreate;
    case FileWriteResult::WriteError:
        break;
    }
    return StructureWriteFailure::WriteError;
}

std::string StructureOpenFailureMessage(const std::string& path) {
    return "Velarix cannot open the file \"" + FileNameOf(path) + "\" !  ";
}

std::string StructureFolderMessage(const std::string& path) {
    return "Velarix cannot read \"" + path + "\": it is a folder, not a file.  ";
}

std::string StructureNotAFileMessage(const std::string& path) {
    return "Velarix cannot read \"" + path + "\": it is a device, a pipe or a socket, not a file.  ";
}

std::string StructureTooLargeMessage(const std::string& path) {
    return "Velarix cannot read \"" + path + "\": the file is larger than " +
           std::to_string(MAX_READ_FILE_BYTES >> 20) + " MiB.  ";
}

std::string StructureReadFailureMessage(const std::string& path) {
    return path +
           "\nVelarix cannot read this file.\n\nPlease use a text editor to correct possible wrong format in this "
           "file.     \nYou can refer to file \"Sample.struct\" for correct format.";
}

std::string StructureCreateFailureMessage(const std::string& path) {
    return "Velarix cannot create the file \"" + path + "\" !";
}

std::string StructureWriteFailureMessage(const std::string& path) {
    return "Error occurred in saving the structure into file\n\n " + path + " !   ";
}

void ReportStructureReadFailure(StructureReadFailure failure, const std::string& path, Reporter& reporter) {
    switch (failure) {
    case StructureReadFailure::None:
        return;
    case StructureReadFailure::CannotOpen:
        reporter.Warn(StructureOpenFailureMessage(path));
        return;
    case StructureReadFailure::Folder:
        reporter.Warn(StructureFolderMessage(path));
        return;
    case StructureReadFailure::NotAFile:
        reporter.Warn(StructureNotAFileMessage(path));
        return;
    case StructureReadFailure::TooLarge:
        reporter.Warn(StructureTooLargeMessage(path));
        return;
    case StructureReadFailure::CannotRead:
        reporter.Report({StructureReadFailureMessage(path), MessageIcon::Warning,
                         std::string(STRUCTURE_READ_ERROR_CAPTION)});
        return;
    }
}

void ReportStructureWriteFailure(StructureWriteFailure failure, const std::string& path, Reporter& reporter,
                                 int systemError) {
    const std::string reason = systemError != 0 ? "\n\n" + SystemErrorText(systemError) + "." : std::string();
    switch (failure) {
    case StructureWriteFailure::None:
        return;
    case StructureWriteFailure::NoMemory:
        reporter.Stop(std::string(STRUCTURE_NO_MEMORY_MESSAGE));
        return;
    case StructureWriteFailure::CannotCreate:
        reporter.Warn(StructureCreateFailureMessage(path) + reason);
        return;
    case StructureWriteFailure::WriteError:
        reporter.Warn(StructureWriteFailureMessage(path) + reason);
        return;
    }
}

}  // namespace velarix
