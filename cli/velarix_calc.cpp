#include "cli/velarix_calc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "core/anomalous_scattering.h"
#include "cli/command_line.h"
#include "cli/convert_command.h"
#include "cli/crystals_command.h"
#include "cli/fit_command.h"
#include "cli/measured_command.h"
#include "cli/table_commands.h"
#include "cli/dynamical_command.h"
#include "base/grouped_messages.h"
#include "cli/layer_stack_command.h"
#include "cli/optics_commands.h"
#include "cli/structure_input.h"
#include "core/element_data_file.h"
#include "core/form_factor.h"
#include "base/number_format.h"
#include "calculation/atom_table.h"
#include "calculation/prepared_calculation.h"

namespace velarix::cli {
namespace {

// Output is written out in pieces of this size: every page of a fresh buffer costs a page
// fault, which on a virtual machine costs more than the writes a smaller buffer adds.
constexpr std::size_t FLUSH_THRESHOLD = 1u << 14;  // bytes


int RunReflections(const ReflectionsRequest& request, const std::string& moduleDirectory, Output& out,
                   Reporter& messages) {
    const std::optional<TableInputs> inputs =
        LoadTableInputs(request.StructurePath, request.Structure, moduleDirectory, messages, request.Anomalous);
    if (!inputs) return EXIT_FAILED;
    const CrystalStructure& structure = inputs->Structure;
    const auto& tables = inputs->Tables;

    PreparedCalculation prepared(*tables, &structure, request.EnergyText, request.TemperatureText,
                                 request.Polarization, messages, inputs->Anomalous());
    if (prepared.Outcome() != CalculationOutcome::Completed) return EXIT_FAILED;

    // Most rows of a grid lie beyond the Bragg limit and are short (about 45 bytes), the rest about 180.
    const double side = request.MaxIndex < 0 ? 0.0 : 2.0 * request.MaxIndex + 1;
    out.Expect(static_cast<std::size_t>((static_cast<double>(request.Listed.size()) + side * side * side) * 56));
    GroupingReporter perReflection(messages, "reflections");
    TableControl control;
    control.BeforeItemMessages = [&] { perReflection.NextItem(); };
    const bool anyFailed = !WriteReflectionTable(prepared, request, out, perReflection, control);
    perReflection.Flush();
    return FinishOutput(out, messages, anyFailed ? EXIT_FAILED : EXIT_DONE);
}

int RunAtom(const AtomRequest& request, const std::string& moduleDirectory, Output& out, Reporter& messages) {
    TableInputs inputs;
    // The edges come from Velarix.Data alone.
    if (!LoadScatteringData(request.Edges ? AnomalousSource::CromerLiberman : request.Anomalous, moduleDirectory,
                            inputs, messages))
        return EXIT_FAILED;
    const auto& tables = inputs.Tables;

    if (request.Edges) {
        std::string& text = out.Text();
        text += EDGE_TABLE_HEADER;
        text += '\n';
        AppendEdgeRows(text, AbsorptionEdges(*tables, request.AtomicNumber));
        return FinishOutput(out, messages, EXIT_DONE);
    }

    // f0 depends on q alone, so one refusal covers the whole table.
    const std::optional<double> f0 =
        ComputeFormFactor(*tables, request.AtomicNumber, request.ScatteringVector, messages);
    if (!f0) return EXIT_FAILED;

    std::string& text = out.Text();
    text += ATOM_TABLE_HEADER;
    text += '\n';
    GroupingReporter perEnergy(messages, "energies");
    bool anyFailed = false;
    for (const double energyKev : request.EnergiesKev) {
        perEnergy.NextItem();
        // Far outside the tables' energies (1e-40 keV, 1e300 keV) the sums overflow, and the
        // Chantler tables end at about 1 eV and 1 MeV: such a row keeps its place with the
        // factors empty, as a refused reflection does.
        if (!AppendAtomRow(text, ComputeAtomRow(*tables, request.AtomicNumber, energyKev, request.ScatteringVector,
                                                *f0, perEnergy, inputs.Anomalous()))) {
            perEnergy.Warn(std::string(OUT_OF_RANGE_MESSAGE));
            perEnergy.Warn(std::string(FAILED_MESSAGE));
            anyFailed = true;
        }
        out.FlushIfLarge();
    }
    perEnergy.Flush();
    return FinishOutput(out, messages, anyFailed ? EXIT_FAILED : EXIT_DONE);
}

}  // namespace

void Output::Expect(std::size_t bytes) {
    // With a stream the text never grows much past the threshold: by one row, or one chunk of
    // rows of the table engine, at most.
    const std::size_t limit = stream_ != nullptr ? FLUSH_THRESHOLD + 65536 : bytes;
    text_.reserve(text_.size() + std::min(bytes, limit));
}

void Output::FlushIfLarge() {
    if (stream_ != nullptr && text_.size() >= FLUSH_THRESHOLD) Flush();
}

void Output::Append(std::string_view more) {
    // A block of half the threshold or more goes out as it is, after what is held.
    if (stream_ == nullptr || (text_.size() + more.size() < FLUSH_THRESHOLD && more.size() < FLUSH_THRESHOLD / 2)) {
        text_ += more;
        return;
    }
    if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) failed_ = true;
    text_.clear();
    if (!more.empty() && std::fwrite(more.data(), 1, more.size(), stream_) != more.size()) failed_ = true;
    if (std::fflush(stream_) != 0) failed_ = true;
}

bool Output::Flush() {
    if (stream_ == nullptr) return !failed_;
    if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), stream_) != text_.size()) failed_ = true;
    text_.clear();
    if (std::fflush(stream_) != 0) failed_ = true;
    return !failed_;
}

std::string TerminalMessage(std::string_view text) {
    constexpr std::string_view PREFIX = "velarix-calc: ";
    std::string out = text.starts_with(PREFIX) ? std::string() : std::string(PREFIX);
    // The window's texts pad their lines with blanks for its message boxes; a terminal line
    // ends at its last character.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        out += line;
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

void StreamReporter::Report(const Message& message) {
    const std::string text = TerminalMessage(message.Text);
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

int FinishOutput(Output& out, Reporter& messages, int status) {
    if (!out.Flush()) {
        messages.Warn("velarix-calc: the output could not be written");
        return EXIT_FAILED;
    }
    return status;
}

int RunVelarixCalc(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                   Reporter& messages) {
    const CommandLine command = ParseCommandLine(args);
    const bool calculates = command.What != CommandLine::Kind::Help && command.What != CommandLine::Kind::Version;
    if (calculates && !args.empty() && IsLayerStackCommand(args))
        return RunLayerStackCommand(args, moduleDirectory, out, messages);
    if (calculates && !args.empty() && args.front() == "measured") return RunMeasuredCommand(args, out, messages);
    if (calculates && !args.empty() && args.front() == "fit") return RunFitCommand(args, moduleDirectory, out, messages);
    if (calculates && !args.empty() && IsOpticsCommand(args.front()))
        return RunOpticsCommand(args, moduleDirectory, out, messages);
    if (calculates && !args.empty() && IsDynamicalCommand(args.front()))
        return RunDynamicalCommand(args, moduleDirectory, out, messages);
    switch (command.What) {
    case CommandLine::Kind::Help:
        out.Text() += HelpText(moduleDirectory);
        return FinishOutput(out, messages, EXIT_DONE);
    case CommandLine::Kind::Version:
        out.Text() += VersionText();
        return FinishOutput(out, messages, EXIT_DONE);
    case CommandLine::Kind::Reflections:
        return RunReflections(command.Reflections, moduleDirectory, out, messages);
    case CommandLine::Kind::Atom:
        return RunAtom(command.Atom, moduleDirectory, out, messages);
    case CommandLine::Kind::Convert:
        return RunConvert(command.Convert, moduleDirectory, out, messages);
    case CommandLine::Kind::Crystals:
        return RunCrystals(moduleDirectory, out, messages);
    case CommandLine::Kind::Scan:
        return FinishOutput(out, messages, RunScan(command.Scan, moduleDirectory, out, messages));
    case CommandLine::Kind::UsageError:
        break;
    }
    return ReportUsageError(command.Problem, messages);
}

int ReportUsageError(const std::string& problem, Reporter& messages) {
    std::string text = "velarix-calc: " + problem + "\n";
    text += UsageText();
    text += "Try 'velarix-calc --help' for every option and examples.";
    messages.Warn(std::move(text));
    return EXIT_USAGE;
}

}  // namespace velarix::cli
