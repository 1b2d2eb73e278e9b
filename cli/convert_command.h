#pragma once
// velarix-calc convert FILE OUT.struct: a structure file (a CIF, expanded to the whole cell,
// or a .struct file) written as an ordinary .struct file.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "cli/structure_input.h"

namespace velarix::cli {

class Output;

struct ConvertRequest {
    std::string InputPath;
    std::string OutputPath;
    StructureOptions Options;
};

// The arguments after "convert"; the problem for a usage error, or nothing.
std::optional<std::string> ParseConvert(std::span<const std::string_view> args, ConvertRequest& request);

// Writes the file and one line about it on the output; returns the exit status.
int RunConvert(const ConvertRequest& request, Output& out, Reporter& messages);

}  // namespace velarix::cli
