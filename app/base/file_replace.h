#pragma once
// Writing a whole file so that a failure never leaves a half-written file in place of a
// good one: the bytes go to a temporary file in the same folder, which is flushed to disk
// and then renamed over the target. On failure the target is untouched and the temporary
// is removed.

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

}  // namespace velarix
