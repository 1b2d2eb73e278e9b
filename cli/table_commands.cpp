#include "cli/table_commands.h"

#include <atomic>

#include "calculation/loop_table.h"
#include "calculation/reflection_rows.h"
#include "calculation/reflection_table.h"
#include "core/chantler_data_file.h"
#include "core/element_data_file.h"
#include "base/number_format.h"
#include "base/grouped_messages.h"
#include "cli/structure_input.h"

namespace velarix::cli {
namespace {

bool Calculated(const ReflectionResult& result) { return result.Outcome != CalculationOutcome::Failed; }

// The listed reflections, then the grid, as runs for the table engine.
std::vector<ReflectionRun> RequestedRuns(const ReflectionsRequest& request) {
    std::vector<ReflectionRun> runs;
    for (const Reflection& hkl : request.Listed) runs.push_back({hkl[0], hkl[1], hkl[2], 1});
    const std::vector<ReflectionRun> grid = GridRuns(request.MaxIndex);
    runs.insert(runs.end(), grid.begin(), grid.end());
    return runs;
}

std::string TooManyUniqueMessage(std::size_t count) {
    return "--unique holds the whole table to merge its rows: the reflections are " + std::to_string(count) +
           ", more than " + std::to_string(MAX_LISTED_REFLECTIONS) + "; please choose a smaller --max-index.";
}

}  // namespace

bool LoadScatteringData(AnomalousSource source, const std::string& moduleDirectory, TableInputs& inputs,
                        Reporter& messages) {
    inputs.Tables = LoadElementData(moduleDirectory, messages);
    if (!inputs.Tables) return false;
    inputs.Source = source;
    if (source == AnomalousSource::Chantler) {
        inputs.Chantler = LoadChantlerData(moduleDirectory, messages);
        if (!inputs.Chantler) return false;
    }
    return true;
}

std::optional<TableInputs> LoadTableInputs(const std::string& structurePath, const StructureOptions& options,
                                           const std::string& moduleDirectory, Reporter& messages,
                                           AnomalousSource source) {
    TableInputs inputs;
    if (!LoadScatteringData(source, moduleDirectory, inputs, messages)) return std::nullopt;
    const std::optional<StructureRecord> record = LoadStructureRecord(structurePath, options, moduleDirectory, messages);
    if (!record) return std::nullopt;
    inputs.Structure = StructureFromRecord(*record);
    return inputs;
}

bool ListsWhole(const ReflectionsRequest& request) { return request.MinSpacing > 0 || request.Unique; }

std::optional<std::vector<ReflectionListRow>> ListRequestedReflections(PreparedCalculation& prepared,
                                                                       const ReflectionsRequest& request,
                                                                       Reporter& messages, const TableControl& control) {
    if (request.MinSpacing > 0) {
        if (const std::optional<std::string> refusal = ReflectionListRefusal(prepared, request.MinSpacing)) {
            messages.Warn(*refusal);
            return std::nullopt;
        }
        return ListReflections(prepared, {request.MinSpacing, request.Unique, 0}, messages, control);
    }
    std::vector<ReflectionListRow> rows;
    const std::vector<ReflectionRun> runs = RequestedRuns(request);
    // Merging needs every row at once, so the grid is held whole: bounded like a list.
    if (const std::size_t count = CountReflections(runs); count > MAX_LISTED_REFLECTIONS) {
        messages.Warn(TooManyUniqueMessage(count));
        return std::nullopt;
    }
    const std::vector<ReflectionResult> results = EvaluateReflectionRuns(prepared, runs, messages, control);
    std::size_t i = 0;
    for (const ReflectionRun& run : runs)
        for (int l = run.LFirst; l < run.LFirst + run.Count; ++l, ++i) rows.push_back({{run.H, run.K, l}, results[i], 1, {}});
    return MergeEqualRows(std::move(rows));
}

bool WriteReflectionTable(PreparedCalculation& prepared, const ReflectionsRequest& request, Output& out,
                          Reporter& messages, const TableControl& control) {
    std::string& text = out.Text();
    text += ReflectionListHeader(request.Unique);
    text += '\n';

    // A spacing-limited list is sorted, and merging needs every row: it is made whole first.
    if (ListsWhole(request)) {
        const std::optional<std::vector<ReflectionListRow>> rows = ListRequestedReflections(prepared, request, messages, control);
        if (!rows) return false;
        bool all = true;
        for (const ReflectionListRow& row : *rows) {
            AppendReflectionListRow(text, row, request.Unique);
            text += '\n';
            all = all && Calculated(row.Result);
            out.FlushIfLarge();
        }
        return all;
    }

    // The rows are turned into text on the threads that make them, a chunk at a time, and
    // written in order as soon as those before them are: the table never stands whole in
    // memory (its fresh pages would cost more than the writing), whatever its size.
    const std::vector<ReflectionRun> runs = RequestedRuns(request);
    std::atomic<bool> all{true};
    WriteReflectionRuns(
        prepared, runs, messages, MAX_REFLECTION_ROW_LENGTH + 1,
        [&](std::span<const MillerIndices> indices, std::span<const ReflectionResult> results, char* end) {
            bool calculated = true;
            for (std::size_t i = 0; i < results.size(); ++i) {
                end = WriteReflectionRow(end, indices[i], results[i]);
                *end++ = '\n';
                calculated = calculated && Calculated(results[i]);
            }
            if (!calculated) all.store(false);
            return end;
        },
        // Written out once the threshold is reached, the chunk straight from where it was
        // made: the buffer holds less than the threshold and never grows (a grown buffer is
        // fresh memory again).
        [&](std::string_view rows) { out.Append(rows); },
        control);
    out.FlushIfLarge();
    return all.load();
}

int RunScan(const ScanArguments& scan, const std::string& moduleDirectory, Output& out, Reporter& messages) {
    const ReflectionsRequest& base = scan.Reflection;
    const std::optional<TableInputs> inputs =
        LoadTableInputs(base.StructurePath, base.Structure, moduleDirectory, messages, base.Anomalous);
    if (!inputs) return EXIT_FAILED;

    ScanRequest request;
    request.Anomalous = inputs->Anomalous();
    request.Structure = &inputs->Structure;
    request.Hkl = base.Listed.front();
    request.Variable = scan.OverEnergies ? ScanVariable::Energy : ScanVariable::Temperature;
    request.Values = scan.Values;
    request.EnergyText = base.EnergyText;
    request.TemperatureText = base.TemperatureText;
    request.Polarization = base.Polarization;
    GroupingReporter perPoint(messages, scan.OverEnergies ? "energies" : "temperatures");
    TableControl control;
    control.BeforeItemMessages = [&] { perPoint.NextItem(); };
    const std::vector<ScanPoint> points = ScanReflection(*inputs->Tables, request, perPoint, control);
    perPoint.Flush();

    std::string& text = out.Text();
    text += ScanHeader(request.Variable);
    text += '\n';
    int status = EXIT_DONE;
    for (const ScanPoint& point : points) {
        // A structure or cell the calculation refuses is refused at every point alike.
        if (point.Result.Outcome != CalculationOutcome::Completed &&
            point.Result.Outcome != CalculationOutcome::NoDiffraction && point.Result.WrittenFields == 0)
            return EXIT_FAILED;
        AppendScanRow(text, request, point);
        text += '\n';
        if (!Calculated(point.Result)) status = EXIT_FAILED;
        out.FlushIfLarge();
    }
    return status;
}

}  // namespace velarix::cli
