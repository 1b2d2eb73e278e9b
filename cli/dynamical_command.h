#pragma once
// velarix-calc dynamical and rocking: two-beam dynamical diffraction of a structure's
// reflections. The options of reflections are read by its parser; this adds the crystal plate
// and the scan.

#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "cli/velarix_calc.h"

namespace velarix::cli {

bool IsDynamicalCommand(std::string_view name);

// args starts with the command's name ("dynamical" or "rocking"). Returns the exit status.
int RunDynamicalCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                        Reporter& messages);

}  // namespace velarix::cli
