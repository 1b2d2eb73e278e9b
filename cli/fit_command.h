#pragma once
// velarix-calc fit --layers STACK --measured FILE --hkl H K L [--vary NAME[=MIN:MAX]]...
// [--fix NAME]... [--range A:B] [--output FITTED.stack] [--scan N] [--axis AXIS]
// [--monochromator NAME] [--resolution WIDTH] [--poisson] [--seed N] [--local-only]
// [options of reflections]: the layer stack fitted to a measured scan (requests/stack_fit.h),
// printed as a table of the parameters and a summary. With --reflectivity STACK, the fit of
// the stack's specular reflectivity (cli/reflectivity_fit_command.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/reporter.h"
#include "cli/measured_command.h"
#include "cli/velarix_calc.h"
#include "fitting/least_squares_fit.h"

namespace velarix::cli {

inline constexpr std::string_view FIT_HEADER = "name\tstart\tvalue\tsigma\tmin\tmax\n";

// Where the options every fit takes go.
struct FitOptionTargets {
    ScanFileOptions& Scan;
    std::vector<std::string>& Vary;
    std::vector<std::string>& Fix;
    std::string& Range;
    std::string& Output;
    bool& Poisson;
    bool& Global;  // --local-only clears it
    unsigned& Seed;
};

// Reads the shared option at args[i] (--measured, --scan, --axis, --vary, --fix, --range,
// --output, --seed, --poisson, --local-only), advancing i past its value: nothing when args[i]
// is none of them; an empty problem when read.
std::optional<std::string> ReadSharedFitOption(std::span<const std::string_view> args, std::size_t& i,
                                               const FitOptionTargets& into);

// The table of a fit's parameters (FIT_HEADER, one row each: start, value, sigma, and the
// bounds of a varied one), the summary lines and the warnings of values without uncertainty.
void WriteFitTable(const std::vector<FitParameter>& start, const FitResult& result, Output& out, Reporter& messages);

int RunFitCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                  Reporter& messages);

}  // namespace velarix::cli
