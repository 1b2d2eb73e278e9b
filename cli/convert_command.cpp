#include "cli/convert_command.h"

#include "base/file_replace.h"
#include "base/windows1252.h"
#include "cli/velarix_calc.h"
#include "structure/structure_file.h"

namespace velarix::cli {

std::optional<std::string> ParseConvert(std::span<const std::string_view> args, ConvertRequest& request) {
    int paths = 0;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;  // a file name after it may begin with "-"
        } else if (optionsEnded) {
            if (paths == 2)
                return "convert takes two files, FILE and OUT.struct; \"" + std::string(arg) + "\" is one too many";
            (paths++ == 0 ? request.InputPath : request.OutputPath) = arg;
        } else if (IsStructureOption(arg)) {
            if (i + 1 >= args.size()) return "option " + std::string(arg) + " needs a value";
            if (auto problem = SetStructureOption(arg, args[++i], request.Options)) return problem;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return "unknown option " + std::string(arg);
        } else if (paths == 0) {
            request.InputPath = arg;
            ++paths;
        } else if (paths == 1) {
            request.OutputPath = arg;
            ++paths;
        } else {
            return "convert takes two files, FILE and OUT.struct; \"" + std::string(arg) + "\" is one too many";
        }
    }
    // With --crystal the one file given is the one to write.
    if (!request.Options.Crystal.empty() && paths == 1)
        std::swap(request.InputPath, request.OutputPath);
    else if (paths < 2)
        return "convert needs the file to read (or --crystal NAME) and the .struct file to write";
    return CheckStructureOptions(request.InputPath, request.Options);
}

int RunConvert(const ConvertRequest& request, const std::string& moduleDirectory, Output& out, Reporter& messages) {
    // Writing the .struct text over the file being converted would lose it, whatever name
    // leads there: the same name, a link, a hard link, another case on such a file system,
    // and with --crystal the library's own file.
    const auto writesOverInput = [&](const std::string& input) {
        if (!IsSameFile(input, request.OutputPath)) return false;
        messages.Warn("velarix-calc: \"" + request.OutputPath + "\" is the file to convert, \"" + input +
                      "\", itself; convert writes a new file and leaves that one as it is");
        return true;
    };
    if (writesOverInput(request.InputPath)) return EXIT_FAILED;
    if (const std::string problem = StructureOutputNameProblem(request.OutputPath); !problem.empty()) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    std::string source;
    const std::optional<StructureRecord> record =
        LoadStructureRecord(request.InputPath, request.Options, moduleDirectory, messages, &source);
    if (!record) return EXIT_FAILED;
    if (writesOverInput(source)) return EXIT_FAILED;
    if (const std::string problem = StructureRecordProblem(*record); !problem.empty()) {
        messages.Warn("velarix-calc: " + request.OutputPath + ": the structure would not read back: " + problem);
        return EXIT_FAILED;
    }
    int systemError = 0;
    const StructureWriteFailure failure = WriteStructureFile(request.OutputPath, *record, &systemError);
    if (failure != StructureWriteFailure::None) {
        ReportStructureWriteFailure(failure, request.OutputPath, messages, systemError);
        return EXIT_FAILED;
    }
    if (const std::string loss = StructureWriteLossMessage(request.OutputPath, *record); !loss.empty())
        messages.Warn("velarix-calc: " + loss);
    out.Text() += request.OutputPath + ": " + Windows1252ToUtf8(record->CrystalName) + ", " + std::to_string(record->Atoms.size()) +
                  " atoms\n";
    if (!out.Flush()) {
        messages.Warn("velarix-calc: the output could not be written");
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace velarix::cli
