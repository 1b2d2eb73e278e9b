// Specular reflectivity of five films on a substrate, 1,000 points from 0 to 5 degrees 2theta
// (target: 50 µs per curve on one core), the indices prepared once per energy; the preparation
// itself, and the curve with a Gaussian resolution (29 angles per point).

#include <vector>

#include <benchmark/benchmark.h>

#include "base/reporter.h"
#include "benchmarks/benchmark_tables.h"
#include "core/element_data_file.h"
#include "layers/optical_constants.h"
#include "layers/specular_reflectivity.h"

namespace velarix {
namespace {

constexpr int CURVE_POINTS = 1000;
constexpr double ENERGY_KEV = 8.048;

const ElementTables& Tables() { return BenchmarkTables(); }

OpticalConstants Optics(const char* formula, double density) {
    SilentReporter silent;
    const auto optics = ComputeOpticalConstants(Tables(), *CompositionOfFormula(formula, density), ENERGY_KEV, {}, silent);
    if (!optics) std::abort();
    return *optics;
}

// A magnetic tunnel junction's stack on oxidised silicon: five films, every interface rough.
ReflectingStack FiveFilms() {
    ReflectingStack stack;
    stack.Substrate = Optics("Si", 2.33);
    stack.SubstrateRoughnessNm = 0.2;
    stack.Films = {{Optics("SiO2", 2.2), 100, 0.3},
                   {Optics("Ta", 16.6), 5, 0.4},
                   {Optics("Co0.4Fe0.4B0.2", 7.7), 3, 0.5},
                   {Optics("MgO", 3.58), 1.2, 0.3},
                   {Optics("Ru", 12.4), 7, 0.4}};
    return stack;
}

std::vector<double> TwoTheta() {
    std::vector<double> values;
    for (int i = 0; i < CURVE_POINTS; ++i) values.push_back(5.0 * (i + 1) / CURVE_POINTS);
    return values;
}

void BM_FiveFilmCurve(benchmark::State& state) {
    const SpecularReflectivity model(FiveFilms(), ENERGY_KEV);
    const std::vector<double> values = TwoTheta();
    for (auto _ : state) {
        std::vector<double> curve = ComputeReflectivityCurve(model, ReflectivityAxis::TwoTheta, values, {});
        benchmark::DoNotOptimize(curve.data());
    }
    state.SetItemsProcessed(state.iterations() * CURVE_POINTS);
}
BENCHMARK(BM_FiveFilmCurve)->Unit(benchmark::kMicrosecond);

void BM_FiveFilmCurveWithResolution(benchmark::State& state) {
    const SpecularReflectivity model(FiveFilms(), ENERGY_KEV);
    const std::vector<double> values = TwoTheta();
    ReflectivityInstrument instrument;
    instrument.ResolutionDegrees = 0.01;
    instrument.SampleLengthMm = 20;
    instrument.BeamWidthMm = 0.1;
    for (auto _ : state) {
        std::vector<double> curve = ComputeReflectivityCurve(model, ReflectivityAxis::TwoTheta, values, instrument);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_FiveFilmCurveWithResolution)->Unit(benchmark::kMicrosecond);

// The five films' indices at a new energy: the Cromer-Liberman f' and f'' of nine elements.
void BM_FiveFilmIndices(benchmark::State& state) {
    Tables();
    for (auto _ : state) benchmark::DoNotOptimize(FiveFilms());
}
BENCHMARK(BM_FiveFilmIndices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
