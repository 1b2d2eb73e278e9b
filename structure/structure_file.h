#pragma once
// The commented text format of crystal structure files (.struct).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "structure/crystal_structure.h"
#include "base/reporter.h"

namespace velarix {

enum class StructureReadFailure {
    None,
    CannotOpen,
    Folder,    // a folder, not a file
    NotAFile,  // a device, a pipe or a socket
    TooLarge,  // beyond what the readers take (MAX_READ_FILE_BYTES)
    CannotRead,
};

// What the reader can tell beyond the window's messages, for messages that point at a line
// (velarix-calc): the atom lines skipped for a symbol that names no element, which the
// format allows silently, and where and why reading stopped. Line texts are as read after
// the comments are cut, shortened when long.
struct StructureTextNotes {
    struct Line {
        int Number = 0;  // from 1
        std::string Text;
    };
    std::vector<Line> SkippedAtomLines;  // the first few
    long long SkippedAtomLineCount = 0;  // all of them
    // Set when the text could not be read, unless storage ran out: what the reader
    // expected, at Problem; Problem.Number is 0 when the text ended first.
    std::string Expected;
    Line Problem;
};

struct StructureReadResult {
    StructureReadFailure Failure = StructureReadFailure::None;
    std::optional<StructureRecord> Record;  // set exactly when Failure is None
    StructureTextNotes Notes;               // of the text, when the file was read
};

StructureReadResult ReadStructureFile(const std::string& path);
// The reader's grammar on text already in memory (LF, CR LF or CR line ends; a UTF-8
// byte-order mark at the start is skipped); nothing when the text cannot be read as a
// structure.
std::optional<StructureRecord> ParseStructureText(std::string_view text);
std::optional<StructureRecord> ParseStructureText(std::string_view text, StructureTextNotes& notes);

enum class StructureWriteFailure { None, NoMemory, CannotCreate, WriteError };

// Writes via a temporary file renamed over the target, so a failure leaves an existing
// file as it was. systemError, when given, receives the system's reason of a failure (an
// errno value, 0 when there is none), for ReportStructureWriteFailure.
StructureWriteFailure WriteStructureFile(const std::string& path, const StructureRecord& record,
                                         int* systemError = nullptr);
// The name as the reader takes it back from a file: control characters (line ends among
// them) blanked, commas and TABs blanked, everything from a "!" or "#" on cut as a comment,
// blanks at the ends removed. Empty when nothing of it would remain.
std::string CleanStructureName(std::string_view name);
// Why a structure built elsewhere (the Python module, a CIF) would not read back as written:
// "expected ...; found ..." with the reader's own words for what it expects, or empty. The
// reader's ranges: a, b, c from 0.0001 to 5000 Å, angles from 0.0001 to 179.9999 degrees,
// at least one atom of a known element, x, y, z from -1 to 2, occupancies from 1e-30 to 1,
// the Debye temperature from 0 to 999999 K, the expansion coefficient within ±999999
// 10^-6/K; the name must be one CleanStructureName leaves as it is not empty.
std::string StructureRecordProblem(const StructureRecord& record);
// Why the writer should not write .struct text under this name (a CIF's .cif), or empty.
std::string StructureOutputNameProblem(const std::string& path);
// What the .struct text at path cannot keep of this structure, as the one warning that every
// writer gives (the editor's Save a Copy, velarix-calc convert, Python's write()), or empty:
// the atoms' own measured temperature factors B (the format holds one Debye temperature for
// all atoms) and a measured expansion law (it holds one linear coefficient). The format does
// not change for them; the file is written all the same.
std::string StructureWriteLossMessage(const std::string& path, const StructureRecord& record);

// The exact bytes the writer produces (CR LF line ends, Å as 0xC5).
std::string FormatStructureText(const StructureRecord& record);

// Message texts for the callers; path is the full path of the file.
std::string StructureOpenFailureMessage(const std::string& path);
inline constexpr std::string_view STRUCTURE_READ_ERROR_CAPTION = "Error in Reading Structure File";
std::string StructureReadFailureMessage(const std::string& path);
std::string StructureFolderMessage(const std::string& path);
std::string StructureNotAFileMessage(const std::string& path);
std::string StructureTooLargeMessage(const std::string& path);
inline constexpr std::string_view STRUCTURE_NO_MEMORY_MESSAGE = "There is no enough memory!  ";
std::string StructureCreateFailureMessage(const std::string& path);
std::string StructureWriteFailureMessage(const std::string& path);

// The message box a failure calls for, with its caption and icon; nothing for None. A
// write failure's message ends with the system's reason when one is given (disk full,
// read-only, name too long).
void ReportStructureReadFailure(StructureReadFailure failure, const std::string& path, Reporter& reporter);
void ReportStructureWriteFailure(StructureWriteFailure failure, const std::string& path, Reporter& reporter,
                                 int systemError = 0);

}  // namespace velarix
