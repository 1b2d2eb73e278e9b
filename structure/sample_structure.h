#pragma once
// The built-in silicon sample and the start-up step that writes it beside the executable.

#include <string>
#include <string_view>

namespace velarix {

inline constexpr std::string_view SAMPLE_STRUCTURE_FILE_NAME = "Sample.struct";

// The 27 lines of the sample file, LF line ends, the last line without one.
std::string_view SampleStructureText();

// Writes moduleDirectory + "/Sample.struct" when nothing is there yet; never touches an
// existing file, even one that cannot be read; failures are silent.
void EnsureSampleStructureFile(const std::string& moduleDirectory);

}  // namespace velarix
