// The fitting machinery on a model that knows nothing of X-rays: a Gaussian peak on a flat
// background, counted with Poisson noise.

#include <atomic>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fitting/least_squares_fit.h"

namespace velarix {
namespace {

// amplitude, centre, width (sigma), background
bool Peak(std::span<const double> p, std::span<const double> x, std::vector<double>& curve) {
    curve.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = (x[i] - p[1]) / p[2];
        curve[i] = p[0] * std::exp(-0.5 * u * u) + p[3];
    }
    return true;
}

FitData Counted(const std::vector<double>& truth, unsigned seed) {
    FitData data;
    std::mt19937_64 random(seed);
    std::vector<double> curve;
    for (int i = 0; i <= 200; ++i) data.X.push_back(-10 + 0.1 * i);
    Peak(truth, data.X, curve);
    for (const double m : curve) {
        const double counts = static_cast<double>(std::poisson_distribution<long>(m)(random));
        data.Y.push_back(counts);
        data.Errors.push_back(std::sqrt(std::max(counts, 1.0)));
    }
    return data;
}

std::vector<FitParameter> StartOff(const std::vector<double>& truth) {
    return {{"amplitude", truth[0] * 1.2, true, truth[0] / 10, truth[0] * 10},
            {"centre", truth[1] + 2, true, -8, 8},
            {"width", truth[2] * 0.8, true, 0.1, 5},
            {"background", truth[3] * 1.2, true, 0, 100}};
}

TEST(LeastSquaresFit, RecoversAPeakFromAStartFarOffWithHonestUncertainties) {
    const std::vector<double> truth = {5000, 1.3, 0.7, 20};
    const FitData data = Counted(truth, 7);
    const FitObjective objective(data, Peak, {true});
    const FitResult result = RunLeastSquaresFit(objective, StartOff(truth), {});
    ASSERT_TRUE(result.Problem.empty()) << result.Problem;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        ASSERT_TRUE(result.Sigma[i]) << result.Parameters[i].Name;
        EXPECT_NEAR(result.Parameters[i].Value, truth[i], 3 * *result.Sigma[i]) << result.Parameters[i].Name;
        EXPECT_LT(*result.Sigma[i], 0.05 * truth[i]) << result.Parameters[i].Name;
    }
    // Weighted by the Poisson errors the reduced chi-square of a right model is near 1.
    EXPECT_NEAR(result.ReducedChiSquare, 1, 0.3);
    EXPECT_EQ(result.Points, 201u);
    EXPECT_GT(result.Evaluations, 100);
}

TEST(LeastSquaresFit, TheSameSeedGivesTheSameFitAndFixedValuesStay) {
    const std::vector<double> truth = {800, -2, 1.5, 5};
    const FitData data = Counted(truth, 3);
    const FitObjective objective(data, Peak, {});
    std::vector<FitParameter> parameters = StartOff(truth);
    parameters[2].Varied = false;
    FitOptions options;
    options.Seed = 11;
    const FitResult a = RunLeastSquaresFit(objective, parameters, options);
    const FitResult b = RunLeastSquaresFit(objective, parameters, options);
    for (std::size_t i = 0; i < parameters.size(); ++i) EXPECT_EQ(a.Parameters[i].Value, b.Parameters[i].Value);
    EXPECT_EQ(a.Cost, b.Cost);
    EXPECT_EQ(a.Parameters[2].Value, parameters[2].Value);
    EXPECT_FALSE(a.Sigma[2]);
}

TEST(LeastSquaresFit, CancelStopsTheFitAndProgressReportsTheBest) {
    const std::vector<double> truth = {5000, 1.3, 0.7, 20};
    const FitData data = Counted(truth, 5);
    const FitObjective objective(data, Peak, {});
    std::atomic<bool> cancel = false;
    long reports = 0;
    double lastCost = INFINITY;
    FitOptions options;
    options.Cancel = &cancel;
    options.Progress = [&](const FitProgress& progress) {
        EXPECT_LE(progress.BestCost, lastCost);
        lastCost = progress.BestCost;
        if (++reports == 3) cancel = true;
    };
    const FitResult result = RunLeastSquaresFit(objective, StartOff(truth), options);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(reports, 3);
    EXPECT_LT(result.Evaluations, 500);
    EXPECT_EQ(result.Cost, lastCost) << "a cancelled fit keeps its best point";
}

TEST(LeastSquaresFit, ARangeWithTooFewPointsIsRefused) {
    const std::vector<double> truth = {100, 0, 1, 1};
    ObjectiveOptions range;
    range.RangeMin = 0;
    range.RangeMax = 0.25;  // three points for four parameters
    const FitObjective objective(Counted(truth, 1), Peak, range);
    const FitResult result = RunLeastSquaresFit(objective, StartOff(truth), {});
    EXPECT_EQ(result.Problem, "the fit range holds 3 points, fewer than 5 for 4 varied parameters");
}

TEST(LeastSquaresFit, CorrelatedParametersAreNamed) {
    // Two amplitudes of the same peak: only their sum is determined, so they are fully
    // (anti)correlated, or not determined at all.
    auto twice = [](std::span<const double> p, std::span<const double> x, std::vector<double>& curve) {
        const std::vector<double> q = {p[0] + p[4], p[1], p[2], p[3]};
        return Peak(q, x, curve);
    };
    const std::vector<double> truth = {5000, 1.3, 0.7, 20};
    const FitObjective objective(Counted(truth, 9), twice, {true});
    std::vector<FitParameter> parameters = StartOff(truth);
    parameters[0].Value = 3000;
    parameters.push_back({"second", 2000, true, 0, 10000});
    const FitResult result = RunLeastSquaresFit(objective, parameters, {});
    bool named = false;
    for (const FitCorrelation& c : result.Correlations) named = named || (c.First == 0 && c.Second == 4);
    EXPECT_TRUE(named || (!result.Sigma[0] && !result.Sigma[4]));
}

}  // namespace
}  // namespace velarix
