#pragma once
// velarix-calc rocking --layers STACK and dynamical --layers STACK: the rocking curve of a
// layer stack and the strain of its layers. The energy, temperature, polarization, --anomalous,
// --hkl and structure-file options are read by the parser of reflections; this adds the stack,
// the scan and the unit of its offsets.

#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "cli/table_commands.h"
#include "cli/velarix_calc.h"
#include "layers/stack_loading.h"
#include "layers/stack_scan.h"  // the tables' headers

namespace velarix::cli {

// rocking or dynamical with --layers among its options (before "--").
bool IsLayerStackCommand(std::span<const std::string_view> args);

// What rocking --layers reads from its arguments, for the commands that work on a stack's
// curve: the stack file, the structure given apart for its substrate, the reflection, the scan.
struct StackCommandInputs {
    std::string StackPath;
    std::optional<SubstrateChoice> Substrate;
    StackReflection Reflection;
    StackScanKind Scan = StackScanKind::OmegaTwoTheta;
    OffsetUnit Unit = OffsetUnit::Arcsecond;
    double Resolution = 0;  // FWHM, in Unit
    std::optional<std::vector<double>> Offsets;
};

// args as rocking --layers takes them, from the command's name on; the data files are read
// into data. Nothing when they cannot be read or understood (reported; *status the exit status).
std::optional<StackCommandInputs> ReadStackCommandInputs(std::span<const std::string_view> args,
                                                         const std::string& moduleDirectory, TableInputs& data,
                                                         Reporter& messages, int* status);

// args starts with the command's name. Returns the exit status.
int RunLayerStackCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                         Reporter& messages);

}  // namespace velarix::cli
