#include "cli/measured_command.h"

#include "base/number_format.h"
#include "base/number_parse.h"
#include "measured/scan_file.h"

namespace velarix::cli {

std::optional<std::string> ReadScanFileOption(std::span<const std::string_view> args, std::size_t& i,
                                              ScanFileOptions& options, bool* matched) {
    const std::string_view arg = args[i];
    *matched = arg == "--scan" || arg == "--axis";
    if (!*matched) return std::nullopt;
    if (i + 1 >= args.size()) return "option " + std::string(arg) + " needs a value";
    const std::string value(args[++i]);
    if (arg == "--scan") {
        const std::optional<int> number = ReadWholeInteger(value);
        if (!number || *number < 1) return "--scan takes the number of a scan of the file, from 1, not \"" + value + "\"";
        options.ScanNumber = *number;
    } else {
        options.Axis = ScanAxisFromKeyword(value);
        if (!options.Axis) return "--axis is 2theta, omega or offset, not \"" + value + "\"";
    }
    return std::string();
}

std::optional<MeasuredScan> ReadMeasuredScan(const ScanFileOptions& options, Reporter& messages) {
    ScanReadResult read = ReadScanFile(options.Path, options.ScanNumber - 1, options.Axis);
    if (!read.Scan) {
        messages.Warn("velarix-calc: " + read.Problem);
        return std::nullopt;
    }
    for (const std::string& warning : read.Scan->Warnings) messages.Warn("velarix-calc: " + warning);
    return std::move(read.Scan);
}

std::string MeasuredHeader(const MeasuredScan& scan) {
    std::string header = std::string(ScanAxisKeyword(scan.Axis)) + "_" + scan.AxisUnit + "\tintensity_cps";
    if (!scan.Errors.empty()) header += "\terror_cps";
    return header + "\n";
}

int RunMeasuredCommand(std::span<const std::string_view> args, Output& out, Reporter& messages) {
    ScanFileOptions options;
    bool endOfOptions = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
            continue;
        }
        bool matched = false;
        if (!endOfOptions) {
            if (const auto problem = ReadScanFileOption(args, i, options, &matched); problem && !problem->empty())
                return ReportUsageError(*problem, messages);
            if (matched) continue;
            if (arg.starts_with("-") && arg.size() > 1)
                return ReportUsageError("measured does not know the option \"" + std::string(arg) + "\"", messages);
        }
        if (!options.Path.empty()) return ReportUsageError("measured reads one file", messages);
        options.Path = arg;
    }
    if (options.Path.empty()) return ReportUsageError("measured needs the scan file: measured FILE", messages);
    const std::optional<MeasuredScan> scan = ReadMeasuredScan(options, messages);
    if (!scan) return EXIT_FAILED;
    std::string& text = out.Text();
    text += MeasuredHeader(*scan);
    for (std::size_t i = 0; i < scan->X.size(); ++i) {
        AppendFormattedNumber(text, scan->X[i]);
        text += '\t';
        AppendFormattedNumber(text, scan->Intensity[i]);
        if (!scan->Errors.empty()) {
            text += '\t';
            AppendFormattedNumber(text, scan->Errors[i]);
        }
        text += '\n';
        out.FlushIfLarge();
    }
    return FinishOutput(out, messages, EXIT_DONE);
}

}  // namespace velarix::cli
