#include "fitting/fit_objective.h"

#include <algorithm>
#include <cmath>

namespace velarix {

FitObjective::FitObjective(const FitData& data, ModelCurve model, const ObjectiveOptions& options)
    : model_(std::move(model)) {
    double smallest = std::numeric_limits<double>::infinity();
    for (const double y : data.Y)
        if (y > 0) smallest = std::min(smallest, y);
    floor_ = std::isfinite(smallest) ? smallest / 2 : 1e-300;
    const bool weighted = options.PoissonWeighted && data.Errors.size() == data.Y.size();
    for (std::size_t i = 0; i < data.X.size(); ++i) {
        if (!(data.X[i] >= options.RangeMin && data.X[i] <= options.RangeMax)) continue;
        const double y = std::max(data.Y[i], floor_);
        double weight = 1;
        if (weighted) {
            // One count's error where the point has none: its intensity's own scale when it has
            // one, else that of the floor.
            double sigma = data.Errors[i];
            if (!(sigma > 0)) sigma = data.Y[i] > 0 ? std::sqrt(data.Y[i]) : floor_;
            weight = y / std::max(sigma, floor_ * 1e-3);
        }
        x_.push_back(data.X[i]);
        logY_.push_back(std::log(y));
        weight_.push_back(weight);
    }
}

bool FitObjective::Residuals(std::span<const double> values, std::vector<double>& residuals) const {
    ++evaluations_;
    if (!model_(values, x_, curve_) || curve_.size() != x_.size()) return false;
    residuals.resize(x_.size());
    for (std::size_t i = 0; i < x_.size(); ++i) {
        const double m = curve_[i];
        if (!std::isfinite(m)) return false;
        residuals[i] = weight_[i] * (std::log(std::max(m, floor_)) - logY_[i]);
    }
    return true;
}

double FitObjective::Cost(std::span<const double> values) const {
    std::vector<double> residuals;
    if (!Residuals(values, residuals)) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (const double r : residuals) sum += r * r;
    return sum;
}

}  // namespace velarix
