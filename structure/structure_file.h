#pragma once
// The commented text format of crystal structure files (.struct).

#include <optional>
#include <string>
#include <string_view>

#include "structure/crystal_structure.h"
#include "base/reporter.h"

namespace velarix {

enum class StructureReadFailure { None, CannotOpen, CannotRead };

struct StructureReadResult {
    StructureReadFailure Failure = StructureReadFailure::None;
    std::optional<StructureRecord> Record;  // set exactly when Failure is None
};

StructureReadResult ReadStructureFile(const std::string& path);
// The reader's grammar on text already in memory (LF or CR LF line ends); nothing when the
// text cannot be read as a structure.
std::optional<StructureRecord> ParseStructureText(std::string_view text);

enum class StructureWriteFailure { None, NoMemory, CannotCreate, WriteError };

// Writes via a temporary file renamed over the target, so a failure leaves an existing
// file as it was.
StructureWriteFailure WriteStructureFile(const std::string& path, const StructureRecord& record);
// The exact bytes the writer produces (CR LF line ends, Å as 0xC5).
std::string FormatStructureText(const StructureRecord& record);

// Message texts for the callers; path is the full path of the file.
std::string StructureOpenFailureMessage(const std::string& path);
inline constexpr std::string_view STRUCTURE_READ_ERROR_CAPTION = "Error in Reading Structure File";
std::string StructureReadFailureMessage(const std::string& path);
inline constexpr std::string_view STRUCTURE_NO_MEMORY_MESSAGE = "There is no enough memory!  ";
std::string StructureCreateFailureMessage(const std::string& path);
std::string StructureWriteFailureMessage(const std::string& path);

// The message box a failure calls for, with its caption and icon; nothing for None.
void ReportStructureReadFailure(StructureReadFailure failure, const std::string& path, Reporter& reporter);
void ReportStructureWriteFailure(StructureWriteFailure failure, const std::string& path, Reporter& reporter);

}  // namespace velarix
