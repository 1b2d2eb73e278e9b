// The fit of a layer stack to a measured scan: one curve of a single layer, 2,000 points, one
// polarization (target below 0.1 ms), and the global and local fit of an InGaAs layer on GaAs
// (thickness, x, scale, background, zero) to a 2,000-point scan with counting noise, started
// 20 % off (target below 1 s on two cores). Wall-clock times; the curve is shared among the
// cores.

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/reporter.h"
#include "benchmarks/benchmark_tables.h"
#include "core/element_data_file.h"
#include "core/physical_constants.h"
#include "layers/stack_loading.h"
#include "requests/stack_fit.h"

namespace velarix {
namespace {

constexpr int POINTS = 2000;

const ElementTables& Tables() { return BenchmarkTables(); }

StackSource Source() {
    static SilentReporter silent;
    std::string problem;
    std::optional<StackSource> source = OpenStackSource(std::string(VELARIX_SOURCE_DIR) + "/examples/ingaas-on-gaas.stack",
                                                        VELARIX_BIN_DIR, std::nullopt, silent, &problem);
    if (!source) std::abort();
    return std::move(*source);
}

StackReflection Reflection004() {
    StackReflection reflection;
    reflection.H = 0, reflection.K = 0, reflection.L = 4;
    reflection.EnergyKev = HC_KEV_ANGSTROM / 1.540598;
    return reflection;
}

std::vector<double> Offsets() {
    std::vector<double> offsets;
    for (int i = 0; i < POINTS; ++i) offsets.push_back(-3000 + 4000.0 * i / (POINTS - 1));
    return offsets;
}

void Curve(benchmark::State& state, unsigned threads) {
    SilentReporter silent;
    std::string problem;
    const StackSource source = Source();
    const std::optional<LayerStack> stack = ResolveStack(source.Description, source.Lookup, &problem);
    StackReflection reflection = Reflection004();
    reflection.Polarization = StackPolarization::Sigma;
    const std::optional<PreparedStack> prepared = PrepareStack(Tables(), *stack, reflection, silent, &problem);
    if (!prepared) std::abort();
    const std::vector<double> offsets = Offsets();
    for (auto _ : state) {
        const std::vector<double> curve = ComputeStackCurve(*prepared, StackScanKind::OmegaTwoTheta, offsets, threads);
        benchmark::DoNotOptimize(curve.data());
    }
}

void BM_SingleLayerCurve(benchmark::State& state) { Curve(state, 0); }
BENCHMARK(BM_SingleLayerCurve)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SingleLayerCurveOneThread(benchmark::State& state) { Curve(state, 1); }
BENCHMARK(BM_SingleLayerCurveOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FitInGaAsOnGaAs(benchmark::State& state) {
    SilentReporter silent;
    std::string problem;
    const StackSource truth = Source();
    // The measured scan: the stack's own curve, counted with noise.
    MeasuredScan scan;
    scan.Axis = ScanAxis::Offset;
    scan.AxisUnit = "arcsec";
    scan.X = Offsets();
    scan.Intensity.assign(scan.X.size(), 1.0);
    const std::unique_ptr<StackFit> model = StackFit::Prepare(Tables(), truth, Reflection004(), scan, {}, silent, &problem);
    if (!model) std::abort();
    std::vector<double> values;
    for (const FitParameter& p : model->Parameters()) values.push_back(p.Value);
    values[SCALE_PARAMETER] = 3e5;
    values[BACKGROUND_PARAMETER] = 1.5;
    values[ZERO_PARAMETER] = 20;
    std::vector<double> curve;
    if (!model->Curve(values, scan.X, curve)) std::abort();
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double counts = static_cast<double>(std::poisson_distribution<long>(curve[i])(random));
        scan.Intensity[i] = counts;
        scan.Errors.push_back(std::sqrt(std::max(counts, 1.0)));
    }
    StackSource start = truth;
    start.Description.Groups[0].Layers[0].ThicknessNm *= 1.2;
    start.Description.Groups[0].Layers[0].Material.X *= 1.2;
    StackFitSettings settings;
    settings.Vary = {"1.thickness", "1.x"};
    settings.PoissonWeighted = true;
    long evaluations = 0;
    double thickness = 0;
    for (auto _ : state) {
        const std::unique_ptr<StackFit> fit =
            StackFit::Prepare(Tables(), start, Reflection004(), scan, settings, silent, &problem);
        const FitResult result = fit->Run(fit->DefaultOptions());
        evaluations = result.Evaluations;
        thickness = result.Parameters[FIRST_LAYER_PARAMETER].Value;
    }
    state.counters["curves"] = static_cast<double>(evaluations);
    state.counters["thickness_nm"] = thickness;
}
BENCHMARK(BM_FitInGaAsOnGaAs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
