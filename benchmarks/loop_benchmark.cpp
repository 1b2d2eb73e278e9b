// The Loop window's reflection list of the sample silicon down to d = 0.3 Å: every reflection
// (about 25,000), one row per set of equal d and |F|, extinct ones left out, and the table
// that the window shows and saves, with each set's Darwin width. Target: below 0.2 s. At Cu K-alpha1 the rows below 0.77 Å
// do not diffract; at 60 keV all of them do (those below 0.34 Å are refused by the form
// factor, each with its message).

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "calculation/loop_table.h"
#include "calculation/prepared_calculation.h"
#include "calculation/reflection_rows.h"
#include "core/element_data_file.h"
#include "dynamical/loop_darwin_width.h"
#include "structure/sample_structure.h"
#include "structure/structure_file.h"

namespace velarix {
namespace {

void BM_LoopReflectionListOfTheSample(benchmark::State& state) {
    SilentReporter silent;
    const std::unique_ptr<ElementTables> tables = LoadElementData(VELARIX_BIN_DIR, silent);
    const auto record = ParseStructureText(SampleStructureText());
    if (!tables || !record) std::abort();
    const CrystalStructure structure = StructureFromRecord(*record);
    const char* energy = state.range(0) == 0 ? "8.04798794" : "60";
    std::size_t rows = 0, sets = 0;
    for (auto _ : state) {
        RecordingReporter messages;
        PreparedCalculation prepared(*tables, &structure, energy, "293.15", 0, messages);
        const std::vector<ReflectionListRow> list = ListReflections(prepared, {0.3, true, 1e-6}, messages);
        LoopTable table = MakeReflectionListTable(list, true);
        AddDarwinWidthColumn(table, list, *tables, structure, energy, "293.15", 0);
        benchmark::DoNotOptimize(table.TableText.data());
        sets = list.size();
        rows = 0;
        for (const ReflectionListRow& row : list) rows += static_cast<std::size_t>(row.Multiplicity);
    }
    state.counters["reflections"] = static_cast<double>(rows);
    state.counters["rows"] = static_cast<double>(sets);
}
BENCHMARK(BM_LoopReflectionListOfTheSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
