// Loading Velarix.Data happens once, before the main window shows; it should take well
// under 2 ms. Run from the build: benchmarks/element_data_benchmark.

#include <string>

#include <benchmark/benchmark.h>

#include "core/element_data_file.h"
#include "base/file_replace.h"

namespace {

void BM_LoadElementData(benchmark::State& state) {
    velarix::RecordingReporter reporter;
    for (auto _ : state) {
        auto tables = velarix::LoadElementData(VELARIX_BIN_DIR, reporter);
        if (!tables) {
            state.SkipWithError("Velarix.Data did not load");
            return;
        }
        benchmark::DoNotOptimize(tables.get());
    }
}
BENCHMARK(BM_LoadElementData)->Unit(benchmark::kMicrosecond);

void BM_ParseElementData(benchmark::State& state) {
    std::string bytes;
    if (!velarix::ReadFileContents(std::string(VELARIX_BIN_DIR) + "/Velarix.Data", bytes)) {
        state.SkipWithError("Velarix.Data cannot be read");
        return;
    }
    const std::span<const unsigned char> view(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(velarix::ParseElementData(view));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseElementData)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
