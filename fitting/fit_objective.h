#pragma once
// The objective of a fit: a model curve against measured points, least squares on the
// logarithm of the intensity (what sees the weak fringes of a layer beside a strong substrate
// peak), optionally weighted by the Poisson errors, over a range of the points.
//
// Residual of point i: w_i (ln m_i - ln y_i), m the model, y the measured intensity; y below the
// floor (half the smallest positive measured value) counts as the floor, and so does m.
// Unweighted w_i = 1; Poisson-weighted w_i = y_i / sigma_i, the inverse error of ln y, sigma_i
// the point's error (at least that of one count at the point's scale: an empty point does not
// weigh without end). The cost is the sum of squared residuals.

#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace velarix {

// The model: the curve at the given x for all parameter values (fixed and varied, in the
// order of the fit's parameters). False when it cannot be worked out for these values.
using ModelCurve =
    std::function<bool(std::span<const double> values, std::span<const double> x, std::vector<double>& curve)>;

struct FitData {
    std::vector<double> X;
    std::vector<double> Y;       // measured intensity, >= 0
    std::vector<double> Errors;  // 1 sigma of Y; empty for none
};

struct ObjectiveOptions {
    bool PoissonWeighted = false;  // needs the data's errors
    double RangeMin = -std::numeric_limits<double>::infinity();
    double RangeMax = std::numeric_limits<double>::infinity();
};

class FitObjective {
public:
    FitObjective(const FitData& data, ModelCurve model, const ObjectiveOptions& options);

    // The points within the range.
    std::size_t PointCount() const { return x_.size(); }
    std::span<const double> X() const { return x_; }
    // Residuals at the values; false when the model fails or gives a value that is not finite.
    bool Residuals(std::span<const double> values, std::vector<double>& residuals) const;
    // The sum of squared residuals, infinity where the model fails.
    double Cost(std::span<const double> values) const;
    // How many times the model was worked out.
    long Evaluations() const { return evaluations_; }

private:
    ModelCurve model_;
    std::vector<double> x_, logY_, weight_;
    double floor_ = 0;
    mutable std::vector<double> curve_;
    mutable long evaluations_ = 0;
};

}  // namespace velarix
