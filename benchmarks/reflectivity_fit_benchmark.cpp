// The fit of a film stack's reflectivity: five films (examples/oxide-on-silicon.stack), each
// with its thickness, density and roughness varied (15 values, and scale, background, zero),
// to a 1,000-point curve of 2theta 0.1 to 8 degrees with counting noise, started with every
// thickness 10 % off, every density 5 % off and every roughness 0.1 nm off (target below 2 s on
// two cores). Wall-clock time; the fit runs on one thread. Counters: the curves worked out, the
// reduced chi-square, each film's fitted thickness (t1..t5) and the worst relative thickness
// error (the 2 nm SiO2 on Si, nearly without contrast, is the one the points hardly fix).

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/reporter.h"
#include "benchmarks/benchmark_tables.h"
#include "core/element_data_file.h"
#include "layers/reflectivity_stack.h"
#include "requests/fit_request.h"
#include "requests/reflectivity_fit.h"

namespace velarix {
namespace {

constexpr int POINTS = 1000;
constexpr double ENERGY_KEV = 8.0478;

const ElementTables& Tables() { return BenchmarkTables(); }

void BM_FitFiveFilms(benchmark::State& state) {
    SilentReporter silent;
    std::string problem;
    StackDescription description;
    const std::optional<CompositionStack> truth =
        LoadCompositionStack(Tables(), std::string(VELARIX_SOURCE_DIR) + "/examples/oxide-on-silicon.stack",
                             VELARIX_BIN_DIR, silent, &problem, &description);
    if (!truth || truth->Films.size() != 5) std::abort();
    MeasuredScan scan;
    for (int i = 0; i < POINTS; ++i) scan.X.push_back(0.1 + 7.9 * i / (POINTS - 1));
    scan.Intensity.assign(scan.X.size(), 1.0);
    const std::unique_ptr<ReflectivityFit> model =
        ReflectivityFit::Prepare(Tables(), description, *truth, ENERGY_KEV, {}, scan, {}, silent, &problem);
    if (!model) std::abort();
    std::vector<double> values;
    for (const FitParameter& p : model->Parameters()) values.push_back(p.Value);
    values[SCALE_PARAMETER] = 1e8;
    values[BACKGROUND_PARAMETER] = 1;
    std::vector<double> curve;
    if (!model->Curve(values, scan.X, curve)) std::abort();
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double counts = static_cast<double>(std::poisson_distribution<long long>(curve[i])(random));
        scan.Intensity[i] = counts;
        scan.Errors.push_back(std::sqrt(std::max(counts, 1.0)));
    }
    // The start: each film off; its density a formula's, scaled.
    StackDescription startDescription = description;
    CompositionStack start = *truth;
    for (CompositionFilm& film : start.Films) {
        film.ThicknessNm *= 1.1;
        film.RoughnessNm += 0.1;
    }
    for (std::size_t m = 1; m < start.Materials.size(); ++m) start.Materials[m].DensityGcm3 *= 0.95;
    ReflectivityFitSettings settings;
    for (int film = 1; film <= 5; ++film)
        for (const char* property : {"thickness", "density", "roughness"})
            settings.Vary.push_back(std::to_string(film) + "." + property);
    settings.PoissonWeighted = true;
    long evaluations = 0;
    double chi = 0, worstThickness = 0;
    for (auto _ : state) {
        const std::unique_ptr<ReflectivityFit> fit =
            ReflectivityFit::Prepare(Tables(), startDescription, start, ENERGY_KEV, {}, scan, settings, silent,
                                     &problem);
        if (!fit) std::abort();
        const FitResult result = fit->Run(fit->DefaultOptions());
        evaluations = result.Evaluations;
        chi = result.ReducedChiSquare;
        worstThickness = 0;
        for (std::size_t f = 0; f < 5; ++f) {
            const double fitted = result.Parameters[FIRST_LAYER_PARAMETER + 3 * f].Value;
            const double wanted = truth->Films[f].ThicknessNm;
            worstThickness = std::max(worstThickness, std::abs(fitted - wanted) / wanted);
            state.counters["t" + std::to_string(f + 1)] = fitted;
        }
    }
    state.counters["curves"] = static_cast<double>(evaluations);
    state.counters["reduced_chi2"] = chi;
    state.counters["worst_thickness_error"] = worstThickness;
}
BENCHMARK(BM_FitFiveFilms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
