#pragma once
// velarix-calc fit --reflectivity STACK --measured FILE [--vary NAME[=MIN:MAX]]... [--fix NAME]...
// [--range A:B] [--footprint SAMPLE_MM:BEAM_MM] [--resolution W] [--energy E] [--anomalous cl|chantler]
// [--scan N] [--axis 2theta|omega] [--poisson] [--seed N] [--local-only] [--output FITTED.stack]:
// a film stack's specular reflectivity fitted to a measured scan (requests/reflectivity_fit.h),
// printed as the table of every fit, the fringes' thickness as a summary line.

#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "cli/velarix_calc.h"

namespace velarix::cli {

// args starts with "fit". Returns the exit status.
int RunReflectivityFitCommand(std::span<const std::string_view> args, const std::string& moduleDirectory,
                              Output& out, Reporter& messages);

}  // namespace velarix::cli
