#pragma once
// The fit itself: a global stage that searches the whole box of bounds (NLopt's controlled
// random search with local mutation, CRS2-LM, a population method), then a local refinement
// from its best point (Levenberg-Marquardt on the residual vector, GSL's trust-region driver
// with the LM step, the Jacobian by forward differences), both on the parameters scaled to
// 0..1 between their bounds; the local stage moves u with s = (1 + sin u) / 2 for each scaled
// parameter s, a smooth transform that keeps every step within the bounds. Deterministic for a
// given seed.
//
// Uncertainties: the covariance (J^T J)^-1 of the local stage's end, J the Jacobian of the
// residuals in the parameters' own units (central differences), scaled by the reduced
// chi-square cost / (points - varied parameters). A parameter at a bound or one the points do
// not determine (a singular J^T J) has no uncertainty.
//
// Thread use: the fit runs on the caller's thread (a window's worker); progress reports come
// on it; cancel may be set from any thread and the fit stops at its next curve.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fitting/fit_objective.h"
#include "fitting/fit_parameter.h"

namespace velarix {

enum class FitStage { Global, Local, Uncertainties };

struct FitProgress {
    FitStage Stage = FitStage::Global;
    long Evaluations = 0;
    double BestCost = 0;
    std::vector<double> BestValues;  // all parameters, in order
};

struct FitOptions {
    unsigned Seed = 1;
    bool Global = true;             // false: the local stage alone, from the start values
    long GlobalEvaluations = 0;     // 0: 500 per varied parameter
    long LocalEvaluations = 0;      // 0: 150 per varied parameter
    double LocalTolerance = 1e-7;   // relative change of the transformed parameters that ends the local stage
    // Called after each improvement of the best cost, at most every ProgressInterval curves.
    std::function<void(const FitProgress&)> Progress;
    long ProgressInterval = 20;
    const std::atomic<bool>* Cancel = nullptr;
};

struct FitCorrelation {
    std::size_t First = 0, Second = 0;  // indices into the parameters
    double Value = 0;
};

struct FitResult {
    std::vector<FitParameter> Parameters;          // with the fitted values
    std::vector<std::optional<double>> Sigma;      // 1 sigma of each varied parameter; none for a fixed one
    std::vector<FitCorrelation> Correlations;      // pairs with |r| > 0.9
    double Cost = 0;
    double ReducedChiSquare = 0;
    std::size_t Points = 0;
    long Evaluations = 0;
    double Seconds = 0;
    bool Cancelled = false;
    std::string Problem;  // not empty when the fit could not start or the model failed throughout
};

// The parameters' bounds must hold their values (the request layer checks that).
FitResult RunLeastSquaresFit(const FitObjective& objective, const std::vector<FitParameter>& parameters,
                             const FitOptions& options);

inline constexpr double FIT_CORRELATION_SHOWN = 0.9;

}  // namespace velarix
