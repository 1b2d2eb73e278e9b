#pragma once
// Writing a whole file so that a failure never leaves a half-written file in place of a
// good one: the bytes go to a temporary file in the same folder, which is flushed to disk
// and then renamed over the target. On failure the target is untouched and the temporary
// is removed. A link is followed to the file it names; an existing file without write
// permission is refused as CannotCreate.

#include <string>
#include <string_view>

namespace velarix {

enum class FileWriteResult {
    Written,
    CannotCreate,  // the temporary file could not be created (folder missing or not writable)
    WriteError,    // writing, flushing or renaming failed
};

FileWriteResult ReplaceFileContents(const std::string& path, std::string_view bytes);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFileContents(const std::string& path, std::string& bytes);

enum class FileReadResult {
    Read,
    Missing,     // nothing at all at the path, not even a dangling link
    CannotOpen,  // something is there that cannot be opened (no permission, a broken link)
    ReadError,   // opened, but reading failed (a folder, an I/O error, no memory)
};

// As ReadFileContents, telling apart a file that is not there, the one case in which a
// caller may create it without destroying something it could not read.
FileReadResult ReadWholeFile(const std::string& path, std::string& bytes);

// False only when nothing at all is at the path, not even a dangling link; true when that
// cannot be told (a folder on the way that may not be searched).
bool PathExists(const std::string& path);

}  // namespace velarix
