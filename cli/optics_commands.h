#pragma once
// velarix-calc reflectivity and transmission: the specular reflectivity of a stack file's films
// and the transmission of filters, with their options read by the shared readers of
// layers/optics_request.h.

#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "cli/velarix_calc.h"

namespace velarix::cli {

bool IsOpticsCommand(std::string_view name);

// args starts with the command's name. Returns the exit status.
int RunOpticsCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                     Reporter& messages);

}  // namespace velarix::cli
