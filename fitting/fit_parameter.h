#pragma once
// A named value of a fit: fixed, or varied between its bounds.

#include <string>
#include <vector>

namespace velarix {

struct FitParameter {
    std::string Name;
    double Value = 0;
    bool Varied = false;
    double Min = 0, Max = 0;  // the bounds of a varied value; Min < Max, Min <= Value <= Max
};

// The indices of the varied parameters, in order.
std::vector<std::size_t> VariedIndices(const std::vector<FitParameter>& parameters);

}  // namespace velarix
