#include "core/temperature_factor.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/physical_constants.h"

namespace velarix {

double DebyeFunction(double x) {
    constexpr double SMALL_ARGUMENT = 0.0001;
    constexpr double LARGE_ARGUMENT = 7;
    constexpr int STEPS = 100;
    constexpr double STEP_PER_ARGUMENT = 0.009999900000999989;  // 1/100.001

    if (x <= SMALL_ARGUMENT) return 1;
    if (x >= LARGE_ARGUMENT) return DEBYE_INTEGRAL_ASYMPTOTE / x;
    const double step = x * STEP_PER_ARGUMENT;
    double sum = 0;
    for (int i = 1; i <= STEPS; ++i) {
        const double t = i * step;
        sum += step * t / (std::exp(t) - 1.0);
    }
    return sum / x;
}

double DebyeWallerNumerator(double temperature, double debyeTemperature) {
    // At T = 0, x = Theta/T is infinite; the limit of T (phi(x) + x/4) is Theta/4.
    if (temperature == 0) return DEBYE_WALLER_CONSTANT * debyeTemperature / 4.0;
    // The Debye function's hundred exponentials cost more than the whole sum of a small
    // cell, and batch work asks for the same temperatures reflection after reflection; a
    // compound's atoms each have their own Debye temperature, hence a few entries.
    struct Memo {
        double Temperature = std::numeric_limits<double>::quiet_NaN();
        double DebyeTemperature = std::numeric_limits<double>::quiet_NaN();
        double Numerator = 0;
    };
    constexpr std::size_t ENTRIES = 8;
    thread_local std::array<Memo, ENTRIES> memo;
    thread_local std::size_t next = 0;
    for (const Memo& entry : memo)
        if (entry.Temperature == temperature && entry.DebyeTemperature == debyeTemperature) return entry.Numerator;
    const double x = debyeTemperature / temperature;
    Memo& entry = memo[next];
    next = (next + 1) % ENTRIES;
    entry = {temperature, debyeTemperature, DEBYE_WALLER_CONSTANT * temperature * (DebyeFunction(x) + x / 4.0)};
    return entry.Numerator;
}

double DebyeModelB(double debyeTemperature, double atomicMass, double temperature) {
    if (!(debyeTemperature > 0) || !(atomicMass > 0)) return 0;
    return DebyeWallerNumerator(temperature, debyeTemperature) / (atomicMass * debyeTemperature * debyeTemperature);
}

double DebyeTemperatureOfB(double b, double atomicMass, double temperature) {
    if (!(b > 0) || !(atomicMass > 0) || !(temperature > 0) || !std::isfinite(b)) return 0;
    // B falls as Theta rises (T (phi + x/4) / Theta^2 does, the Debye function's switch to its
    // asymptote at x = 7 aside, which moves B by 1e-4 relative); bisection in log Theta.
    const auto bOf = [&](double theta) {
        const double x = theta / temperature;
        return DEBYE_WALLER_CONSTANT * temperature * (DebyeFunction(x) + x / 4.0) / (atomicMass * theta * theta);
    };
    double low = 1e-3, high = 1e7;
    if (!(bOf(low) >= b) || !(bOf(high) <= b)) return 0;
    while (high / low > 1 + 1e-10) {
        const double middle = std::sqrt(low * high);
        (bOf(middle) > b ? low : high) = middle;
    }
    return std::sqrt(low * high);
}

}  // namespace velarix
