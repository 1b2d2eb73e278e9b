// The rocking curve of a layer stack: 5,000 points of a 50-layer stack (target below 20 ms),
// for the worst case of fifty different layers (a graded InGaAs buffer, each layer its own
// cell) and for a superlattice of 25 periods, whose layers share their calculations. The curve
// is shared among the cores, so the times are wall-clock times; the OneThread cases show the
// work of one core.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/reporter.h"
#include "benchmarks/benchmark_tables.h"
#include "core/element_data_file.h"
#include "core/physical_constants.h"
#include "layers/instrument_resolution.h"
#include "layers/stack_diffraction.h"
#include "layers/stack_peaks.h"
#include "layers/stack_scan.h"
#include "tests/layers/test_materials.h"

namespace velarix {
namespace {

constexpr int CURVE_POINTS = 5000;
constexpr int LAYERS = 50;

const ElementTables& Tables() { return BenchmarkTables(); }

LayerStack GradedBuffer() {
    LayerStack stack;
    stack.Substrate = test::GaAs();
    LayerGroup group;
    for (int i = 0; i < LAYERS; ++i) {
        std::string problem;
        const auto alloy = MixAlloy(test::GaAs(), test::InAs(), 0.004 * (i + 1), &problem);
        group.Layers.push_back({*alloy, 20, 0});
    }
    stack.Groups.push_back(group);
    return stack;
}

LayerStack Superlattice() {
    LayerStack stack;
    stack.Substrate = test::GaAs();
    stack.Groups.push_back({LAYERS / 2, {{test::GaAs(), 4, 0}, {test::AlAs(), 6, 0}}});
    return stack;
}

void Curve(benchmark::State& state, const LayerStack& stack, StackPolarization polarization, unsigned threads = 0) {
    StackReflection reflection;
    reflection.EnergyKev = HC_KEV_ANGSTROM / 1.540562;
    reflection.Polarization = polarization;
    SilentReporter silent;
    std::string problem;
    const auto prepared = PrepareStack(Tables(), stack, reflection, silent, &problem);
    if (!prepared) std::abort();
    const StackScanRange range = DefaultStackRange(*prepared, StackScanKind::OmegaTwoTheta);
    std::vector<double> offsets;
    for (int i = 0; i < CURVE_POINTS; ++i)
        offsets.push_back(range.Start + (range.Stop - range.Start) * i / (CURVE_POINTS - 1));
    for (auto _ : state) {
        const std::vector<double> curve = ComputeStackCurve(*prepared, StackScanKind::OmegaTwoTheta, offsets, threads);
        benchmark::DoNotOptimize(curve.data());
    }
}

void BM_GradedStackSigma(benchmark::State& state) { Curve(state, GradedBuffer(), StackPolarization::Sigma); }
BENCHMARK(BM_GradedStackSigma)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradedStackSigmaOneThread(benchmark::State& state) {
    Curve(state, GradedBuffer(), StackPolarization::Sigma, 1);
}
BENCHMARK(BM_GradedStackSigmaOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradedStackUnpolarized(benchmark::State& state) {
    Curve(state, GradedBuffer(), StackPolarization::Unpolarized);
}
BENCHMARK(BM_GradedStackUnpolarized)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradedStackUnpolarizedOneThread(benchmark::State& state) {
    Curve(state, GradedBuffer(), StackPolarization::Unpolarized, 1);
}
BENCHMARK(BM_GradedStackUnpolarizedOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SuperlatticeUnpolarized(benchmark::State& state) {
    Curve(state, Superlattice(), StackPolarization::Unpolarized);
}
BENCHMARK(BM_SuperlatticeUnpolarized)->Unit(benchmark::kMillisecond)->UseRealTime();

// Strains and susceptibilities of the fifty layers: what an edit of the table costs first.
void BM_PrepareGradedStack(benchmark::State& state) {
    const LayerStack stack = GradedBuffer();
    StackReflection reflection;
    reflection.EnergyKev = HC_KEV_ANGSTROM / 1.540562;
    for (auto _ : state) {
        SilentReporter silent;
        benchmark::DoNotOptimize(PrepareStack(Tables(), stack, reflection, silent, nullptr));
    }
}
BENCHMARK(BM_PrepareGradedStack)->Unit(benchmark::kMillisecond);

// The widest resolution (36000 arcsec) over 80,001 points of 0.1 arcsec: once points x width
// (about a minute), now an FFT whose cost does not depend on the width (target below 0.5 s;
// 0.11 s of CPU measured on the shared build machine).
void BM_WidestResolution(benchmark::State& state) {
    std::vector<double> offsets, values;
    for (int i = 0; i <= 80000; ++i) {
        offsets.push_back(-4000 + 0.1 * i);
        values.push_back(1 / (1 + offsets.back() * offsets.back()));
    }
    for (auto _ : state) benchmark::DoNotOptimize(ConvolveWithGaussian(offsets, values, MAX_RESOLUTION_ARCSEC));
}
BENCHMARK(BM_WidestResolution)->Unit(benchmark::kMillisecond);

// 100,000 layers of distinct composition (a long grade): each is compared with the layers
// before it by a sorted key, not one by one (1.5 s measured; a stack file of 10^5 distinct
// alloys took 58 s through velarix-calc, now 10 s).
void BM_PrepareDistinctLayers(benchmark::State& state) {
    LayerStack stack = GradedBuffer();
    LayerGroup graded;
    const StackLayer first = stack.Groups.front().Layers.front();
    for (int i = 0; i < 100000; ++i) {
        StackLayer layer = first;
        layer.Relaxation = i / 100000.0;
        graded.Layers.push_back(layer);
    }
    stack.Groups = {graded};
    StackReflection reflection;
    reflection.EnergyKev = HC_KEV_ANGSTROM / 1.540562;
    for (auto _ : state) {
        SilentReporter silent;
        benchmark::DoNotOptimize(PrepareStack(Tables(), stack, reflection, silent, nullptr));
    }
}
BENCHMARK(BM_PrepareDistinctLayers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
