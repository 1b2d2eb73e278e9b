#include "fitting/least_squares_fit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <nlopt.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

namespace velarix {
namespace {

struct Search {
    const FitObjective* Objective = nullptr;
    const FitOptions* Options = nullptr;
    std::vector<FitParameter> Parameters;
    std::vector<std::size_t> Varied;
    std::vector<double> Values;  // all parameters, working copy
    FitStage Stage = FitStage::Global;
    double BestCost = std::numeric_limits<double>::infinity();
    std::vector<double> BestValues;
    long LastReport = -1000000;
    bool Cancelled = false;
    nlopt_opt Optimizer = nullptr;

    void Unscale(const double* scaled) {
        for (std::size_t k = 0; k < Varied.size(); ++k) {
            const FitParameter& p = Parameters[Varied[k]];
            Values[Varied[k]] = p.Min + std::clamp(scaled[k], 0.0, 1.0) * (p.Max - p.Min);
        }
    }

    bool CancelAsked() {
        if (Options->Cancel != nullptr && Options->Cancel->load(std::memory_order_relaxed)) Cancelled = true;
        return Cancelled;
    }

    // Keeps the best of the values just worked out, and reports it.
    void Track(double cost) {
        if (cost < BestCost) {
            BestCost = cost;
            BestValues = Values;
            const long evaluations = Objective->Evaluations();
            if (Options->Progress && evaluations - LastReport >= Options->ProgressInterval) {
                LastReport = evaluations;
                Options->Progress({Stage, evaluations, BestCost, BestValues});
            }
        }
    }

    double Evaluate(const double* scaled) {
        if (CancelAsked()) {
            nlopt_force_stop(Optimizer);
            return std::numeric_limits<double>::max();
        }
        Unscale(scaled);
        double cost = Objective->Cost(Values);
        if (!std::isfinite(cost)) cost = std::numeric_limits<double>::max();
        Track(cost);
        return cost;
    }

    // The residuals at the scaled values; false when the model fails there.
    bool EvaluateResiduals(const double* scaled, std::vector<double>& residuals) {
        Unscale(scaled);
        if (!Objective->Residuals(Values, residuals)) return false;
        double cost = 0;
        for (const double r : residuals) cost += r * r;
        if (!std::isfinite(cost)) return false;
        Track(cost);
        return true;
    }
};

double NloptCost(unsigned, const double* x, double*, void* data) { return static_cast<Search*>(data)->Evaluate(x); }

// The scaled values of the best point found so far.
void TakeBest(const Search& search, std::vector<double>& scaled) {
    for (std::size_t k = 0; k < scaled.size(); ++k) {
        const FitParameter& p = search.Parameters[search.Varied[k]];
        scaled[k] = p.Max > p.Min ? (search.BestValues[search.Varied[k]] - p.Min) / (p.Max - p.Min) : 0.0;
    }
}

void RunGlobalStage(Search& search, std::vector<double>& scaled, long evaluations) {
    const unsigned n = static_cast<unsigned>(scaled.size());
    nlopt_opt optimizer = nlopt_create(NLOPT_GN_CRS2_LM, n);
    search.Optimizer = optimizer;
    const std::vector<double> lower(n, 0.0), upper(n, 1.0);
    nlopt_set_lower_bounds(optimizer, lower.data());
    nlopt_set_upper_bounds(optimizer, upper.data());
    nlopt_set_min_objective(optimizer, NloptCost, &search);
    nlopt_set_maxeval(optimizer, static_cast<int>(std::min<long>(evaluations, 1000000000)));
    // CRS2's population: 10 (n + 1), its default, made explicit so that it stays the same.
    nlopt_set_population(optimizer, 10 * (n + 1));
    double cost = 0;
    nlopt_optimize(optimizer, scaled.data(), &cost);
    nlopt_destroy(optimizer);
    search.Optimizer = nullptr;
    TakeBest(search, scaled);
}

// Levenberg-Marquardt on the residual vector (GSL's trust-region driver with the LM step and
// More's scaling), its Jacobian by forward differences. The bounds hold through a smooth
// transform: each scaled parameter s = (1 + sin u) / 2 with u free, so that every step stays
// inside the box and a parameter can still move along a bound's face.
struct LocalStage {
    Search* Owner = nullptr;
    std::vector<double> Scaled, Residuals;
};

int LocalResiduals(const gsl_vector* u, void* data, gsl_vector* f) {
    LocalStage& stage = *static_cast<LocalStage*>(data);
    if (stage.Owner->CancelAsked()) return GSL_EBADFUNC;
    for (std::size_t k = 0; k < stage.Scaled.size(); ++k) stage.Scaled[k] = 0.5 * (1 + std::sin(gsl_vector_get(u, k)));
    if (!stage.Owner->EvaluateResiduals(stage.Scaled.data(), stage.Residuals)) {
        // A step onto values where the curve cannot be worked out is refused as a very poor one.
        gsl_vector_set_all(f, 1e150 / std::sqrt(static_cast<double>(f->size)));
        return GSL_SUCCESS;
    }
    for (std::size_t i = 0; i < stage.Residuals.size(); ++i) gsl_vector_set(f, i, stage.Residuals[i]);
    return GSL_SUCCESS;
}

void RunLocalStage(Search& search, std::vector<double>& scaled, long evaluations, double tolerance) {
    // GSL's default handler aborts the program; its errors are return codes here instead.
    static std::once_flag handlerOff;
    std::call_once(handlerOff, [] { gsl_set_error_handler_off(); });
    const std::size_t n = scaled.size(), m = search.Objective->PointCount();
    LocalStage stage{&search, std::vector<double>(n), {}};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = LocalResiduals;
    fdf.df = nullptr;  // forward differences
    fdf.fvv = nullptr;
    fdf.n = m;
    fdf.p = n;
    fdf.params = &stage;
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.trs = gsl_multifit_nlinear_trs_lm;
    parameters.scale = gsl_multifit_nlinear_scale_more;
    // A step of 1e-6 of u (about that share of the bounds' width): far above the rounding of the
    // curve, far below its features.
    parameters.h_df = 1e-6;
    gsl_multifit_nlinear_workspace* work = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, m, n);
    if (work == nullptr) return;
    gsl_vector* u = gsl_vector_alloc(n);
    for (std::size_t k = 0; k < n; ++k) gsl_vector_set(u, k, std::asin(std::clamp(2 * scaled[k] - 1, -1.0, 1.0)));
    const long first = search.Objective->Evaluations();
    if (gsl_multifit_nlinear_init(u, &fdf, work) == GSL_SUCCESS) {
        // Each pass takes n curves for the Jacobian and at least one for the step.
        while (search.Objective->Evaluations() - first + static_cast<long>(n) + 1 <= evaluations) {
            if (gsl_multifit_nlinear_iterate(work) != GSL_SUCCESS) break;  // no progress, or cancelled
            int info = 0;
            if (gsl_multifit_nlinear_test(tolerance, 1e-10, 0.0, &info, work) != GSL_CONTINUE) break;
        }
    }
    gsl_vector_free(u);
    gsl_multifit_nlinear_free(work);
    TakeBest(search, scaled);
}

// The inverse of the symmetric positive definite matrix a (n x n, row-major) by Gauss-Jordan
// elimination with partial pivoting; false when it is singular.
bool Invert(std::vector<double> a, std::size_t n, std::vector<double>& inverse) {
    inverse.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1;
    double largest = 0;
    for (const double v : a) largest = std::max(largest, std::abs(v));
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r * n + c]) > std::abs(a[pivot * n + c])) pivot = r;
        if (!(std::abs(a[pivot * n + c]) > largest * 1e-14)) return false;
        for (std::size_t k = 0; k < n; ++k) {
            std::swap(a[c * n + k], a[pivot * n + k]);
            std::swap(inverse[c * n + k], inverse[pivot * n + k]);
        }
        const double d = a[c * n + c];
        for (std::size_t k = 0; k < n; ++k) {
            a[c * n + k] /= d;
            inverse[c * n + k] /= d;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r * n + c];
            if (f == 0) continue;
            for (std::size_t k = 0; k < n; ++k) {
                a[r * n + k] -= f * a[c * n + k];
                inverse[r * n + k] -= f * inverse[c * n + k];
            }
        }
    }
    return true;
}

void Uncertainties(Search& search, FitResult& result) {
    const std::size_t p = search.Varied.size();
    const std::size_t m = search.Objective->PointCount();
    result.Sigma.assign(search.Parameters.size(), std::nullopt);
    if (p == 0 || m <= p) return;
    // Columns of the Jacobian by central differences, a step of 1e-4 of the bounds' width,
    // one-sided where a bound is near.
    std::vector<std::vector<double>> columns(p);
    std::vector<double> plus, minus;
    std::vector<double> values = search.BestValues;
    for (std::size_t k = 0; k < p; ++k) {
        const FitParameter& parameter = search.Parameters[search.Varied[k]];
        const double centre = values[search.Varied[k]];
        const double h = 1e-4 * (parameter.Max - parameter.Min);
        const double up = std::min(centre + h, parameter.Max), down = std::max(centre - h, parameter.Min);
        if (!(up > down)) return;
        values[search.Varied[k]] = up;
        const bool a = search.Objective->Residuals(values, plus);
        values[search.Varied[k]] = down;
        const bool b = search.Objective->Residuals(values, minus);
        values[search.Varied[k]] = centre;
        if (!a || !b) return;
        columns[k].resize(m);
        for (std::size_t i = 0; i < m; ++i) columns[k][i] = (plus[i] - minus[i]) / (up - down);
    }
    std::vector<double> normal(p * p, 0.0);
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = a; b < p; ++b) {
            double sum = 0;
            for (std::size_t i = 0; i < m; ++i) sum += columns[a][i] * columns[b][i];
            normal[a * p + b] = normal[b * p + a] = sum;
        }
    std::vector<double> covariance;
    if (!Invert(normal, p, covariance)) return;
    const double scale = result.ReducedChiSquare;
    for (std::size_t a = 0; a < p; ++a) {
        const double variance = covariance[a * p + a] * scale;
        if (variance >= 0 && std::isfinite(variance)) result.Sigma[search.Varied[a]] = std::sqrt(variance);
    }
    for (std::size_t a = 0; a < p; ++a)
        for (std::size_t b = a + 1; b < p; ++b) {
            const double d = covariance[a * p + a] * covariance[b * p + b];
            if (!(d > 0)) continue;
            const double r = covariance[a * p + b] / std::sqrt(d);
            if (std::abs(r) > FIT_CORRELATION_SHOWN) result.Correlations.push_back({search.Varied[a], search.Varied[b], r});
        }
}

}  // namespace

FitResult RunLeastSquaresFit(const FitObjective& objective, const std::vector<FitParameter>& parameters,
                             const FitOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const long evaluationsBefore = objective.Evaluations();
    FitResult result;
    result.Parameters = parameters;
    result.Points = objective.PointCount();

    Search search;
    search.Objective = &objective;
    search.Options = &options;
    search.Parameters = parameters;
    search.Varied = VariedIndices(parameters);
    for (const FitParameter& p : parameters) search.Values.push_back(p.Value);
    const std::size_t n = search.Varied.size();
    if (result.Points <= n) {
        result.Problem = "the fit range holds " + std::to_string(result.Points) + " points, fewer than " +
                         std::to_string(n + 1) + " for " + std::to_string(n) + " varied parameters";
        return result;
    }

    std::vector<double> scaled(n);
    for (std::size_t k = 0; k < n; ++k) {
        const FitParameter& p = parameters[search.Varied[k]];
        scaled[k] = (p.Value - p.Min) / (p.Max - p.Min);
    }
    // The start itself is a candidate: a fit never ends worse than where it began.
    search.BestValues = search.Values;
    search.BestCost = objective.Cost(search.Values);
    if (!std::isfinite(search.BestCost)) search.BestCost = std::numeric_limits<double>::max();

    if (n > 0) {
        nlopt_srand(options.Seed);
        if (options.Global) {
            search.Stage = FitStage::Global;
            RunGlobalStage(search, scaled,
                           options.GlobalEvaluations > 0 ? options.GlobalEvaluations : 500 * static_cast<long>(n));
        }
        if (!search.Cancelled) {
            search.Stage = FitStage::Local;
            RunLocalStage(search, scaled,
                          options.LocalEvaluations > 0 ? options.LocalEvaluations : 150 * static_cast<long>(n),
                          options.LocalTolerance);
        }
    }
    result.Cancelled = search.Cancelled;
    if (search.BestCost >= std::numeric_limits<double>::max()) {
        result.Problem = "the curve could not be worked out for any values tried";
    } else {
        for (std::size_t i = 0; i < parameters.size(); ++i) result.Parameters[i].Value = search.BestValues[i];
        result.Cost = search.BestCost;
        result.ReducedChiSquare = search.BestCost / static_cast<double>(result.Points - n);
        if (!result.Cancelled) {
            search.Stage = FitStage::Uncertainties;
            Uncertainties(search, result);
        }
    }
    if (result.Sigma.empty()) result.Sigma.assign(parameters.size(), std::nullopt);
    result.Evaluations = objective.Evaluations() - evaluationsBefore;
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

}  // namespace velarix
