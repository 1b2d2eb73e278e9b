// Two-beam dynamical diffraction: a rocking curve of 10,001 points (target below 2 ms) for a
// thick Bragg crystal and for a Laue plate, the numbers of one reflection, and
// velarix-calc dynamical --max-index 10 on the sample silicon end to end (target below 50 ms).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "benchmarks/program_run.h"
#include "cli/velarix_calc.h"
#include "core/physical_constants.h"
#include "dynamical/two_beam.h"

namespace velarix {
namespace {

constexpr int CURVE_POINTS = 10001;
const std::string SAMPLE_FILE = std::string(VELARIX_SOURCE_DIR) + "/examples/silicon.struct";

// Silicon 1 1 1 at 8.048 keV as the calculation gives it.
TwoBeamCase Silicon111(CrystalPlate plate) {
    const Susceptibilities chi = {{-15.154e-6, -0.3518e-6}, {-5.8436e-6, 5.4959e-6}, {-5.4959e-6, -5.8436e-6}};
    return *PrepareTwoBeam({chi, 14.222 * RADIANS_PER_DEGREE, 8048, 0, plate}, nullptr);
}

void Curve(benchmark::State& state, const TwoBeamCase& c) {
    const ScanRange range = DefaultScanRange(c, ScanKind::Angle);
    std::vector<double> offsets;
    for (int i = 0; i < CURVE_POINTS; ++i)
        offsets.push_back(range.Start + (range.Stop - range.Start) * i / (CURVE_POINTS - 1));
    for (auto _ : state) {
        const std::vector<CurvePoint> points = ComputeRockingCurve(c, ScanKind::Angle, offsets);
        benchmark::DoNotOptimize(points.data());
    }
}

void BM_ThickBraggCurve(benchmark::State& state) { Curve(state, Silicon111({})); }
BENCHMARK(BM_ThickBraggCurve)->Unit(benchmark::kMicrosecond);

void BM_LauePlateCurve(benchmark::State& state) {
    Curve(state, Silicon111({DiffractionGeometry::Laue, 0, 100.0}));
}
BENCHMARK(BM_LauePlateCurve)->Unit(benchmark::kMicrosecond);

void BM_ThickBraggQuantities(benchmark::State& state) {
    const TwoBeamCase c = Silicon111({});
    for (auto _ : state) benchmark::DoNotOptimize(ComputeDynamicalQuantities(c));
}
BENCHMARK(BM_ThickBraggQuantities)->Unit(benchmark::kMicrosecond);

std::vector<std::string> TableArguments() { return {"dynamical", SAMPLE_FILE, "--max-index", "10"}; }

// The child's processor time is kept as a counter: on a busy machine it says more than the clock.
void BM_DynamicalTableEndToEnd(benchmark::State& state) {
    std::size_t bytes = 0;
    const double cpuBefore = bench::ChildCpuSeconds();
    for (auto _ : state) bytes = bench::RunProgram(std::string(VELARIX_BIN_DIR) + "/velarix-calc", TableArguments());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["child_cpu_ms"] =
        (bench::ChildCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DynamicalTableEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DynamicalTableInProcess(benchmark::State& state) {
    const std::vector<std::string> args = TableArguments();
    const std::vector<std::string_view> views(args.begin(), args.end());
    for (auto _ : state) {
        cli::Output out;
        SilentReporter silent;
        if (cli::RunVelarixCalc(views, VELARIX_BIN_DIR, out, silent) != 0) std::abort();
        benchmark::DoNotOptimize(out.Text().data());
    }
}
BENCHMARK(BM_DynamicalTableInProcess)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
