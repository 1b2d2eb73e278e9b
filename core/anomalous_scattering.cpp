#include "core/anomalous_scattering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/physical_constants.h"

namespace velarix {
namespace {

// Five-point Gauss-Legendre rule on [0, 1]. The upper nodes are formed as 1 minus the lower
// ones, as the tabulated orbital energies were made with exactly these values.
constexpr double NODE_1 = 0.04691007703067;
constexpr double NODE_2 = 0.23076534494716;
constexpr int NODE_COUNT = 5;
constexpr std::array<double, NODE_COUNT> NODES = {NODE_1, NODE_2, 0.5, 1.0 - NODE_2, 1.0 - NODE_1};
constexpr std::array<double, NODE_COUNT> WEIGHTS = {0.1184634425281, 0.23931433524968, 0.28444444444444,
                                                    0.23931433524968, 0.1184634425281};

// Table points 6 to 10 hold the quadrature cross sections, point 11 the one below the edge.
constexpr int FIRST_QUADRATURE_POINT = 6;
constexpr int ELEVENTH_POINT = 11;

constexpr double FOUR_PI = 4.0 * PI;

// Thresholds below which the integrands' divisions are taken as degenerate.
constexpr double POLE_TOLERANCE = 1e-30;
constexpr double UNDERFLOW_TOLERANCE = 1e-31;

// Hydrogen and helium: f'' from fits of ln(sigma / barn) in ln(E / keV); the thresholds are
// in eV, as the fits were always applied.
struct LightElementFit {
    double Threshold;
    std::array<double, 4> Coefficients;
};
constexpr LightElementFit HYDROGEN_FIT = {0.014, {2.44964, -3.34953, -0.047137, 0.0070996}};
constexpr LightElementFit HELIUM_FIT = {0.025, {6.06488, -3.2905, -0.107256, 0.0144465}};

// a1 + a2 L + a3 L^2 + a4 L^3, with the powers formed first.
double CubicInLog(const double* a, double logEnergy) {
    const double squared = logEnergy * logEnergy;
    return a[0] + a[1] * logEnergy + a[2] * squared + a[3] * (squared * logEnergy);
}

AnomalousFactors LightElementFactors(int z, double energyEv) {
    const LightElementFit& fit = z == 1 ? HYDROGEN_FIT : HELIUM_FIT;
    AnomalousFactors factors;
    if (z >= 1 && energyEv >= fit.Threshold) {
        const double logEnergy = std::log(energyEv * KEV_PER_EV);
        factors.FDoublePrime =
            energyEv * ELECTRONS_PER_BARN_EV * std::exp(CubicInLog(fit.Coefficients.data(), logEnergy));
    }
    return factors;
}

// What the integrands of one orbital see, in hartree and bohr^2.
struct OrbitalState {
    double Energy = 0;         // photon
    double Binding = 0;
    double SigmaAtEnergy = 0;  // stays 0 below the edge
    double SigmaEleventh = 0;  // 0 unless the orbital has eleven points
    std::array<double, NODE_COUNT> Sigma{};  // points 6 to 10, ascending in their tabulated energies
};

// The integrands of the f' integral after the substitution that maps the orbital's energy
// range onto [0, 1]: kind 0 for E' = B/x, kind 1 for E' = B/sqrt(x), kind 2 for E' = B/x^2,
// and kind 0 again below the edge, where the pole term of point 11 is subtracted. Above the
// edge each subtracts sigma(E) B E^2 over the same denominator, whose integral is the log term.
double KindZeroIntegrand(double x, double sigma, const OrbitalState& s, Reporter&) {
    const double e2 = s.Energy * s.Energy, b = s.Binding, x2 = x * x;
    const double denominator = e2 * x2 - b * b;
    if (std::fabs(denominator) < POLE_TOLERANCE) return sigma * b / x2;
    return (sigma * (b * b * b) / x2 - s.SigmaAtEnergy * b * e2) / denominator;
}

double KindOneIntegrand(double x, double sigma, const OrbitalState& s, Reporter&) {
    const double e2 = s.Energy * s.Energy, b = s.Binding;
    return 0.5 * sigma * (b * b * b) / (std::sqrt(x) * (e2 * (x * x) - b * b * x));
}

// Kind 1 above the edge subtracts sigma(E) E^3 / E' rather than sigma(E) E^2: under
// E' = B/sqrt(x) the constant would leave 1/sqrt(x) at x = 0, which five nodes integrate
// badly (a fifth of f' off for a power-law edge at 1.2 B), while this one stays finite there.
// Its principal-value integral is the log term plus KindOneLogCorrection.
double KindOneSubtractedIntegrand(double x, double sigma, const OrbitalState& s, Reporter&) {
    const double e2 = s.Energy * s.Energy, b = s.Binding, rootX = std::sqrt(x);
    return 0.5 * (sigma * (b * b * b) / x - s.SigmaAtEnergy * e2 * s.Energy * rootX) / (rootX * (e2 * x - b * b));
}

// K1 PV integral_B^inf sigma(E) E^3 / (E' (E^2 - E'^2)) dE' minus the log term's
// K1 PV integral_B^inf sigma(E) E^2 / (E^2 - E'^2) dE': K1 sigma(E) E ln(1 + E/B).
double KindOneLogCorrection(const OrbitalState& s) {
    return KRAMERS_KRONIG_FACTOR * s.SigmaAtEnergy * s.Energy * std::log1p(s.Energy / s.Binding);
}

double KindTwoIntegrandOf(double x, double sigma, const OrbitalState& s, Reporter& reporter) {
    return KindTwoIntegrand(x, sigma, s.Energy, s.Binding, s.SigmaAtEnergy, reporter);
}

double BelowEdgeIntegrand(double x, double sigma, const OrbitalState& s, Reporter&) {
    const double e2 = s.Energy * s.Energy, b = s.Binding, x2 = x * x;
    return (b * b * b) * (sigma - s.SigmaEleventh * x2) / (x2 * (e2 * x2 - b * b));
}

// The integrand as a type of its own, so that each quadrature inlines its integrand.
template <double (*Function)(double, double, const OrbitalState&, Reporter&)>
struct Integrand {
    double operator()(double x, double sigma, const OrbitalState& state, Reporter& reporter) const {
        return Function(x, sigma, state, reporter);
    }
};

// Node x1 goes with the highest-energy cross section: a countdown from 6 hands out
// sigma_5, sigma_4, ..., sigma_1 to the nodes in order.
template <class IntegrandType>
double Quadrature(const IntegrandType& integrand, const OrbitalState& state, Reporter& reporter) {
    double sum = 0;
    int countdown = NODE_COUNT + 1;
    for (int i = 0; i < NODE_COUNT; ++i) {
        --countdown;
        sum += WEIGHTS[i] * integrand(NODES[i], state.Sigma[countdown - 1], state, reporter);
    }
    return KRAMERS_KRONIG_FACTOR * sum;
}

// Ascending by key, the exchange sort the tables were always ordered with, so that ties
// land where they always did.
void ExchangeSort(int n, double* keys, double* values) {
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (keys[j] < keys[i]) {
                std::swap(keys[i], keys[j]);
                std::swap(values[i], values[j]);
            }
}

// The pairs (keys[i], values[i]) of the source, n of them, ascending by key into
// sortedKeys and sortedValues: the order of the exchange sort, reached faster. Its swaps,
// mispredicted on the tables' descending runs, cost more than all the rest of f' and f''.
// When the keys all differ every sort agrees, so descending runs are turned round and an
// insertion sort finishes the job. Equal keys (or NaN) show as a result that does not
// strictly ascend; they take the exchange sort itself from the source order, whose placing
// of ties is part of the result.
void SortByKey(int n, const double* keys, const double* values, double* sortedKeys, double* sortedValues) {
    for (int runStart = 0; runStart < n;) {
        int runEnd = runStart + 1;
        while (runEnd < n && keys[runEnd] < keys[runEnd - 1]) ++runEnd;
        for (int i = runStart; i < runEnd; ++i) {
            sortedKeys[i] = keys[runStart + runEnd - 1 - i];
            sortedValues[i] = values[runStart + runEnd - 1 - i];
        }
        runStart = runEnd;
    }
    for (int i = 1; i < n; ++i) {
        const double key = sortedKeys[i], value = sortedValues[i];
        int j = i;
        for (; j > 0 && key < sortedKeys[j - 1]; --j) {
            sortedKeys[j] = sortedKeys[j - 1];
            sortedValues[j] = sortedValues[j - 1];
        }
        sortedKeys[j] = key;
        sortedValues[j] = value;
    }
    for (int i = 1; i < n; ++i)
        if (!(sortedKeys[i - 1] < sortedKeys[i])) {
            for (int t = 0; t < n; ++t) {
                sortedKeys[t] = keys[t];
                sortedValues[t] = values[t];
            }
            ExchangeSort(n, sortedKeys, sortedValues);
            return;
        }
}

// Three-point Aitken interpolation over entries x(0..n-1), y(0..n-1); see AitkenInterpolate.
// The entries are fetched through accessors so that a caller can supply logarithms taken
// only for the entries the interpolation actually reads.
template <class XAt, class YAt>
double Interpolate(double x, int n, XAt xAt, YAt yAt, Reporter& reporter) {
    if (n < 2) {
        reporter.Warn("Too few points, funct=y(1)");
        return n >= 1 ? yAt(0) : 0.0;
    }
    // Two points admit no three-point window: the straight line through them.
    if (n == 2) return ((xAt(1) - x) * yAt(0) - yAt(1) * (xAt(0) - x)) / (xAt(1) - xAt(0));

    // k, counted from 1, is the interval X_k .. X_k+1 that holds x; 0 before the table, n after it.
    int k = 0;
    if (xAt(1) - xAt(0) > 0) {
        if (!(x <= xAt(0))) {
            k = n;
            for (int i = 1; i < n; ++i)
                if (xAt(i - 1) < x && x <= xAt(i)) {
                    k = i;
                    break;
                }
        }
    } else if (!(x >= xAt(0))) {
        k = n;
        for (int i = 1; i < n; ++i)
            if (xAt(i - 1) > x && x >= xAt(i)) {
                k = i;
                break;
            }
    }
    // The window of three points starts at point k - 1, kept inside the table (zero-based: k - 2).
    const int s = std::min(std::max(k - 1, 1), n - 2) - 1;
    const double x0 = xAt(s), x1 = xAt(s + 1), x2 = xAt(s + 2);
    double t0 = yAt(s), t1 = yAt(s + 1), t2 = yAt(s + 2);
    const double d0 = x0 - x, d1 = x1 - x, d2 = x2 - x;
    t1 = (d1 * t0 - t1 * d0) / (x1 - x0);
    t2 = (d2 * t0 - t2 * d0) / (x2 - x0);
    t2 = (d2 * t1 - t2 * d1) / (x2 - x1);
    return t2;
}

// The logarithms of a table's entries, taken when first asked for: the interpolation reads
// only the entries up to its bracket, and a logarithm costs more than the rest of it. The
// energies are read from the bottom up, so a running prefix serves them; the cross sections
// at a few scattered places, which a mask of those known serves.
class PrefixLogarithms {
public:
    explicit PrefixLogarithms(const double* values) : values_(values) {}

    double operator()(int i) {
        for (; known_ <= i; ++known_) logs_[known_] = std::log(values_[known_]);
        return logs_[i];
    }

private:
    const double* values_;
    int known_ = 0;
    std::array<double, MAX_POINTS> logs_;
};

// A cross section of zero has logarithm 0, as the tables have always been read.
class CrossSectionLogarithms {
public:
    explicit CrossSectionLogarithms(const double* values) : values_(values) {}

    double operator()(int i) {
        if (!(known_ & (1u << i))) {
            logs_[i] = values_[i] == 0 ? 0.0 : std::log(values_[i]);
            known_ |= 1u << i;
        }
        return logs_[i];
    }

private:
    const double* values_;
    unsigned known_ = 0;
    std::array<double, MAX_POINTS> logs_;
};

// Cross section at the photon energy (bohr^2), interpolated in ln E - ln sigma over the
// orbital's table with the leading zero cross sections left out.
double CrossSectionAtEnergy(const ElementTables& tables, int z, int orbital, int pointCount, double logEnergyKev,
                            Reporter& reporter) {
    std::array<double, MAX_POINTS> energies, sigmas;
    SortByKey(pointCount, &tables.PointEnergy[z][orbital][1], &tables.PointCrossSection[z][orbital][1],
              energies.data(), sigmas.data());
    PrefixLogarithms logX(energies.data());
    CrossSectionLogarithms logY(sigmas.data());

    int leadingZeros = 0;
    while (leadingZeros < pointCount && logY(leadingZeros) == 0) ++leadingZeros;

    const int remaining = pointCount - leadingZeros;
    const double logSigma = Interpolate(
        logEnergyKev, remaining, [&](int i) { return logX(leadingZeros + i); },
        [&](int i) { return logY(leadingZeros + i); }, reporter);
    if (remaining < 1) return 0;  // nothing to interpolate: no absorption by this orbital
    return std::exp(logSigma) * BOHR2_PER_BARN;
}

// One orbital's cross section at any energy, by the interpolation that gives sigma(E).
struct OrbitalCrossSection {
    const ElementTables& Tables;
    int Z, Orbital, PointCount;
    // ln(E / keV) in, bohr^2 out. A too-short table has been reported once, for sigma(E).
    double operator()(double logEnergyKev) const {
        SilentReporter reported;
        return CrossSectionAtEnergy(Tables, Z, Orbital, PointCount, logEnergyKev, reported);
    }
};

// Above the edge each integrand subtracts sigma(E) B E^2, which cancels the pole at E only if
// the node whose energy eps(x) = B / x^p meets E carries sigma(E) itself (p is 1, 1/2 and 2
// for kinds 0, 1 and 2). The tabulated points 6 to 10 lie a few parts in 1e5 off eps(x); at
// the nodes x themselves numerator and denominator vanish at slightly different energies,
// with a pole of f' between. So each node is moved to where its point's tabulated energy
// puts it, by a few parts in 1e5: the ln-ln interpolation that gives sigma(E) passes through
// the tabulated points, and the subtraction cancels exactly at every node. A table whose
// point lies farther than NODE_ENERGY_MATCH off its node was not made for this quadrature;
// its node keeps its place and takes the interpolated cross section at eps(x) instead.
constexpr std::array<double, 3> NODE_ENERGY_POWER = {1.0, 0.5, 2.0};
constexpr double NODE_ENERGY_MATCH = 1e-3;

// Near E a node samples what is in effect the slope of sigma(E') E'^2, and the three-point
// interpolation's slope jumps at its tabulated energies, which are the node energies
// themselves: sampled there, f' would step by several electrons as E crosses a node energy.
// So a node within this distance of E (in ln E) takes the linear interpolation, in ln E,
// between the integrand at two node positions whose energies lie this far below and above E.
// That meets the direct value at the band's edges and gives the mean of the two sides, the
// integrand's limit, where the node energy equals E.
constexpr double POLE_BAND = 0.01;

// 1 / x^p for each kind and node.
struct InverseNodePowers {
    std::array<std::array<double, NODE_COUNT>, 3> Of{};
    InverseNodePowers() {
        for (int i = 0; i < NODE_COUNT; ++i) {
            Of[0][i] = 1 / NODES[i];
            Of[1][i] = 1 / std::sqrt(NODES[i]);
            Of[2][i] = 1 / (NODES[i] * NODES[i]);
        }
    }
};

// The quadrature above the edge: each node at the energy of its tabulated point, see above.
// state.Sigma and nodeEnergiesKev hold points 6 to 10 ascending in energy.
template <int Kind, class IntegrandType>
double SubtractedQuadrature(const IntegrandType& integrand, double edgeKev, double energyKev,
                            double logEnergyKev, const std::array<double, NODE_COUNT>& nodeEnergiesKev,
                            const OrbitalCrossSection& sigmaAt, const OrbitalState& state, Reporter& reporter) {
    static const InverseNodePowers inverse;
    static const double bandLow = std::exp(-POLE_BAND), bandHigh = std::exp(POLE_BAND);
    constexpr double power = NODE_ENERGY_POWER[Kind];
    const double perEnergy = 1 / energyKev;
    double sum = 0;
    for (int i = 0; i < NODE_COUNT; ++i) {
        // Node x1 goes with the highest-energy point, as below the edge.
        const int point = NODE_COUNT - 1 - i;
        double x = NODES[i], sigma = state.Sigma[point], nodeKev = nodeEnergiesKev[point];
        // B / E_point is x^p for the node that the point's energy belongs to.
        const double movedPower = edgeKev / nodeKev;
        if (std::fabs(movedPower * inverse.Of[Kind][i] - 1) < NODE_ENERGY_MATCH) {
            if constexpr (Kind == 0)
                x = movedPower;
            else if constexpr (Kind == 1)
                x = movedPower * movedPower;
            else
                x = std::sqrt(movedPower);
        } else {
            nodeKev = edgeKev * inverse.Of[Kind][i];
            sigma = sigmaAt(std::log(nodeKev));
        }
        const double fromEnergy = nodeKev * perEnergy;
        double value = 0;
        if (!(fromEnergy > bandLow && fromEnergy < bandHigh)) {
            value = integrand(x, sigma, state, reporter);
        } else {
            const double offset = std::log(fromEnergy);
            for (const double side : {-1.0, 1.0}) {
                const double sideX = x * std::exp((offset - side * POLE_BAND) / power);
                const double sideSigma = sigmaAt(logEnergyKev + side * POLE_BAND);
                value += 0.5 * (1 + side * offset / POLE_BAND) * integrand(sideX, sideSigma, state, reporter);
            }
        }
        sum += WEIGHTS[i] * value;
    }
    return KRAMERS_KRONIG_FACTOR * sum;
}

}  // namespace

double KindTwoIntegrand(double x, double sigma, double energy, double binding, double sigmaAtEnergy,
                        Reporter& reporter) {
    if (std::fabs(x) < UNDERFLOW_TOLERANCE) {
        reporter.Warn("Demo. overflow");
        return 0;
    }
    if (energy < UNDERFLOW_TOLERANCE) {
        reporter.Warn("e simeq 0");
        return 0;
    }
    const double x2 = x * x, x3 = x2 * x;
    if (std::fabs(sigma - sigmaAtEnergy) < POLE_TOLERANCE) {
        reporter.Warn("Factor cancels");
        return -2.0 * sigma * binding / x3;
    }
    const double e2 = energy * energy, b2 = binding * binding;
    const double denominator = e2 * x3 - b2 / x;
    if (std::fabs(denominator) < UNDERFLOW_TOLERANCE) {
        reporter.Warn("Denom. zero");
        return -2.0 * sigma * binding / x3;
    }
    return 2.0 * (sigma * (b2 * binding) / (x2 * x2) - sigmaAtEnergy * binding * e2) / denominator;
}

AnomalousFactors ComputeAnomalousFactors(const ElementTables& tables, int z, double energyEv, Reporter& reporter) {
    if (z < 3) return LightElementFactors(z, energyEv);
    if (z > MAX_ATOMIC_NUMBER) return {};

    const double energyKev = energyEv * KEV_PER_EV;
    const double logEnergyKev = std::log(energyKev);
    const double energyAu = energyKev * HARTREE_PER_KEV;

    double sumPrime = 0, sumDoublePrime = 0;
    const int orbitalCount = std::min<int>(tables.OrbitalCount[z], MAX_ORBITALS);
    for (int k = 1; k <= orbitalCount; ++k) {
        const int pointCount = std::clamp<int>(tables.PointCount[z][k], 0, MAX_POINTS);
        const double edgeKev = tables.EdgeEnergy[z][k];
        const auto& pointEnergy = tables.PointEnergy[z][k];
        const auto& pointSigma = tables.PointCrossSection[z][k];

        OrbitalState state;
        state.Energy = energyAu;
        state.Binding = edgeKev * HARTREE_PER_KEV;
        if (pointCount == ELEVENTH_POINT) state.SigmaEleventh = pointSigma[ELEVENTH_POINT] * BOHR2_PER_BARN;

        // Points beyond the orbital's count hold no data and count as zero cross sections.
        std::array<double, NODE_COUNT> keys, sigmas;
        for (int j = 0; j < NODE_COUNT; ++j) {
            const int point = FIRST_QUADRATURE_POINT + j;
            const bool tabulated = point <= pointCount;
            sigmas[j] = tabulated ? pointSigma[point] * BOHR2_PER_BARN : 0.0;
            keys[j] = tabulated ? pointEnergy[point] : 0.0;
        }
        std::array<double, NODE_COUNT> sortedKeys;
        SortByKey(NODE_COUNT, keys.data(), sigmas.data(), sortedKeys.data(), state.Sigma.data());

        double logTerm = 0, orbitalDoublePrime = 0, integral = 0;
        const int kind = tables.OrbitalKind[z][k];
        if (edgeKev <= energyKev) {
            state.SigmaAtEnergy = CrossSectionAtEnergy(tables, z, k, pointCount, logEnergyKev, reporter);
            orbitalDoublePrime = state.SigmaAtEnergy * energyAu * SPEED_OF_LIGHT_AU / FOUR_PI;
            const double difference = energyAu - state.Binding;
            const double divisor = difference == 0 ? 1.0 : difference;
            logTerm = -KRAMERS_KRONIG_HALF_FACTOR * energyAu * state.SigmaAtEnergy *
                      std::log((energyAu + state.Binding) / divisor);
            const OrbitalCrossSection sigmaAt{tables, z, k, pointCount};
            if (kind == 0)
                integral = SubtractedQuadrature<0>(Integrand<KindZeroIntegrand>{}, edgeKev, energyKev, logEnergyKev,
                                                   sortedKeys, sigmaAt, state, reporter);
            else if (kind == 1)
                integral = SubtractedQuadrature<1>(Integrand<KindOneSubtractedIntegrand>{}, edgeKev, energyKev,
                                                   logEnergyKev, sortedKeys, sigmaAt, state, reporter) +
                           KindOneLogCorrection(state);
            else if (kind == 2)
                integral = SubtractedQuadrature<2>(Integrand<KindTwoIntegrandOf>{}, edgeKev, energyKev,
                                                   logEnergyKev, sortedKeys, sigmaAt, state, reporter);
        } else if (kind == 0) {
            integral = Quadrature(Integrand<BelowEdgeIntegrand>{}, state, reporter);
            logTerm = KRAMERS_KRONIG_FACTOR * 0.5 * state.SigmaEleventh * (state.Binding * state.Binding) *
                      std::log((state.Binding - energyAu) / (state.Binding + energyAu)) / energyAu;
        } else if (kind == 1) {
            integral = Quadrature(Integrand<KindOneIntegrand>{}, state, reporter);
        } else if (kind == 2) {
            integral = Quadrature(Integrand<KindTwoIntegrandOf>{}, state, reporter);
        }
        sumPrime += logTerm + integral;
        sumDoublePrime += orbitalDoublePrime;
    }

    AnomalousFactors factors;
    factors.FPrime = sumPrime - tables.FPrimeCorrection1[z] + tables.FPrimeCorrection2[z];
    factors.FDoublePrime = sumDoublePrime;
    return factors;
}

double ComputeCrossSectionTerm(const ElementTables& tables, int z, double energyEv) {
    if (z < 1 || z > MAX_ATOMIC_NUMBER) return 0;
    const double logEnergy = std::log(energyEv / 1000.0);
    return energyEv * ELECTRONS_PER_BARN_EV * std::exp(CubicInLog(&tables.CrossSectionFit2[z][1], logEnergy));
}

double ComputeCoherentCrossSectionTerm(const ElementTables& tables, int z, double energyEv) {
    if (z < 1 || z > MAX_ATOMIC_NUMBER) return 0;
    const double logEnergy = std::log(energyEv / 1000.0);
    return energyEv * ELECTRONS_PER_BARN_EV * std::exp(CubicInLog(&tables.CrossSectionFit1[z][1], logEnergy));
}

double AitkenInterpolate(double x, int n, const double* xs, const double* ys, Reporter& reporter) {
    return Interpolate(x, n, [xs](int i) { return xs[i]; }, [ys](int i) { return ys[i]; }, reporter);
}

}  // namespace velarix
