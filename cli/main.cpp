// velarix-calc: the calculations of the Velarix window for scripts and batch work.
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/file_replace.h"
#include "base/module_directory.h"
#include "cli/velarix_calc.h"

int main(int argc, char** argv) {
    // A table written into a file beyond ulimit -f ends with a message and exit status 1,
    // not with the process killed half-way.
    velarix::IgnoreFileSizeSignal();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Output gathers the text in large blocks itself; through the stream's own buffer every
    // block would be copied again in part.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    velarix::cli::Output out(stdout);
    velarix::cli::StreamReporter messages(stderr);
    return velarix::cli::RunVelarixCalc(args, velarix::ModuleDirectory(), out, messages);
}
