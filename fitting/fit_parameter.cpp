#include "fitting/fit_parameter.h"

namespace velarix {

std::vector<std::size_t> VariedIndices(const std::vector<FitParameter>& parameters) {
    std::vector<std::size_t> varied;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].Varied) varied.push_back(i);
    return varied;
}

}  // namespace velarix
