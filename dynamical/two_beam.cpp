#include "dynamical/two_beam.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "base/number_format.h"
#include "core/physical_constants.h"

// The two-beam equations for the amplitudes D_0, D_h of the wavefields
// exp(i k_0.r), exp(i (k_0 + h).r) inside the crystal, with k_0 = K_0 + k eps n (n the inward
// surface normal, K_0 the incident wave vector in vacuum, |K_0| = k):
//   (2 eps gamma_0 - chi_0) D_0       = C chi_-h D_h
//   (2 eps gamma_h + a - chi_0) D_h   = C chi_h D_0
// Their determinant is a quadratic in eps with two roots. Writing
//   P = gamma_0 a + chi_0 (gamma_h - gamma_0),   s = sqrt(P^2 + 4 gamma_0 gamma_h C^2 chi_h chi_-h),
// the roots are eps = (chi_0 - (P -+ s)/(2 gamma_h)) / (2 gamma_0) with amplitude ratios
// D_h/D_0 = (-P +- s) / (2 gamma_h C chi_-h). The boundary conditions (incident amplitude 1
// at the entrance surface; in the Bragg case no reflected wave entering through the back
// surface, in the Laue case none leaving the entrance surface) fix the two wavefields
// (Authier, Dynamical Theory of X-ray Diffraction, ch. 4-6; International Tables for
// Crystallography B, 5.1). At a point with its own beams (dynamical/point_beams.h) the same
// forms hold with P = 2 gamma_0 gamma_h delta, chi_0/(2 gamma_0) replaced by the forward beam's
// exact refraction x_0* - gamma_0 and the vacuum direction cosines of the point. Written with theta = k s t / (4 gamma_0 gamma_h) they become
//   Bragg: R_amp = -2i gamma_0 C chi_h T / (1 - i P T),  T = tan(theta)/s;
//          thick: R_amp = 2 gamma_0 C chi_h / (P + s) for the root that decays with depth;
//   Laue:  R_amp = 2i gamma_0 C chi_h e sin(theta)/s,  T_amp = e (cos theta + i P sin(theta)/s),
// e = exp(i k t (eps_1 + eps_2)/2), forms that stay finite where the two roots meet (s = 0).

namespace velarix {
namespace {

using Complex = std::complex<double>;

constexpr double MICRO = 1e6;
constexpr double ANGSTROM_PER_MICROMETRE = 1e4;
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Half the Darwin width in the deviation a, the unit of the reduced angle eta.
double HalfWidthInDeviation(const TwoBeamCase& c) { return 2.0 * c.CouplingModulus / std::sqrt(std::fabs(c.B())); }

double WaveNumber(double energyEv) { return TWO_PI * energyEv / HC_EV_ANGSTROM; }

// sin(x)/x, also for x near zero.
Complex Sinc(Complex x) { return std::abs(x) < 1e-4 ? 1.0 - x * x / 6.0 : std::sin(x) / x; }
// tan(x)/x, also for x near zero.
Complex TanOverX(Complex x) { return std::abs(x) < 1e-4 ? 1.0 + x * x / 3.0 : std::tan(x) / x; }

// The forward beam alone, when nothing couples it to the reflected one: its amplitude falls
// as exp(-k Im(x_0* - gamma_0) z).
double PlainTransmission(const TwoBeamCase& c, const PointCoupling& point, double waveNumber) {
    return std::exp(-2.0 * waveNumber * point.Refraction.imag() * c.ThicknessAngstrom);
}

// Samples of R over the reduced angle and their integral, for the curve-derived numbers.
struct SampledCurve {
    std::vector<double> Eta, Reflectivity;
    double Integral = 0;  // of R over eta, tails included
};

// R at the reduced angle eta, with the beams of the angle where the deviation is that of eta:
// a = (lambda/d)^2 - 2 (lambda/d) sin theta gives sin theta = sin theta_B - a/(4 sin theta_B);
// 0 where no glancing angle from 0 to 90 degrees gives it, or a beam misses the surface.
double ReflectivityAtEta(const TwoBeamCase& c, double eta) {
    const double a = c.CentreDeviation - eta * HalfWidthInDeviation(c);
    const double sine = std::sin(c.BraggAngle);
    const double sineTheta = sine - a / (4.0 * sine);
    // Beyond grazing or normal incidence on the planes no angle has that deviation.
    if (!(sineTheta > 0 && sineTheta < 1)) return 0.0;
    return EvaluateTwoBeam(c, AngleDeviation(c, std::asin(sineTheta) - c.BraggAngle)).Reflectivity;
}

// Simpson's rule over one stretch of eta from corner to far, in a variable u from 0 to 1 with
// eta = corner + (far - corner) u^p: p = 2 packs the nodes at the corner, where a thick Bragg
// curve has square-root corners (eta = +-1) that a uniform grid integrates to only 1e-3;
// in u the integrand is smooth. The samples go to the curve; returns the integral over the
// stretch, positive whichever way it runs.
double SampleStretch(SampledCurve& curve, const std::function<double(double)>& reflectivity, double corner, double far,
                     double farStep, bool packed) {
    const double length = std::fabs(far - corner);
    long n = static_cast<long>(std::ceil((packed ? 2.0 : 1.0) * length / farStep));
    n = std::max(2L, n + n % 2);
    const double du = 1.0 / static_cast<double>(n);
    double sum = 0;
    for (long j = 0; j <= n; ++j) {
        const double u = static_cast<double>(j) * du;
        const double eta = corner + (far - corner) * (packed ? u * u : u);
        const double r = reflectivity(eta);
        curve.Eta.push_back(eta);
        curve.Reflectivity.push_back(r);
        const double weight = (j == 0 || j == n) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
        sum += weight * r * (packed ? 2.0 * length * u : length);
    }
    return sum * du / 3.0;
}

// Puts the samples in order of eta, each once.
void SortSamples(SampledCurve& curve) {
    std::vector<std::size_t> order(curve.Eta.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return curve.Eta[x] < curve.Eta[y]; });
    std::vector<double> eta, reflectivity;
    for (const std::size_t i : order) {
        if (!eta.empty() && eta.back() == curve.Eta[i]) continue;
        eta.push_back(curve.Eta[i]);
        reflectivity.push_back(curve.Reflectivity[i]);
    }
    curve.Eta = std::move(eta);
    curve.Reflectivity = std::move(reflectivity);
}

SampledCurve SampleCurve(const TwoBeamCase& c) {
    const double k = WaveNumber(c.EnergyEv);
    const double halfWidth = HalfWidthInDeviation(c);
    const std::function<double(double)> reflectivity = [&](double eta) { return ReflectivityAtEta(c, eta); };
    // Absorption broadens the curve of a thick Bragg crystal by about Im chi_0 |1 - 1/b| in a.
    const double broadening = 1.0 + std::fabs(c.Chi0.imag() * (1.0 - 1.0 / c.B())) / halfWidth;
    // A plate has Pendellösung or thickness fringes: the phase between the two wavefields grows
    // by k t halfWidth / (2 |gamma_h|) per unit of eta far out; sixteen samples per fringe.
    const double fringe =
        c.Thick ? INFINITE : TWO_PI / (k * c.ThicknessAngstrom * halfWidth / (2.0 * std::fabs(c.GammaH)));
    const double extent = c.Thick ? 3.0 * broadening : std::max({20.0, 3.0 * broadening, 10.0 * fringe});
    constexpr double MAX_INTERVALS = 400000;
    const double step =
        std::max(std::min(c.Thick ? 0.02 : 0.01, fringe / 16.0), 2.0 * extent / MAX_INTERVALS);

    SampledCurve curve;
    if (c.Geometry == DiffractionGeometry::Bragg) {
        const double inner = std::min(1.0, extent);
        for (const double side : {-1.0, 1.0}) {
            curve.Integral += SampleStretch(curve, reflectivity, side * inner, 0.0, step, true);
            curve.Integral += SampleStretch(curve, reflectivity, side * inner, side * extent, 2.0 * step, true);
        }
    } else {
        curve.Integral = SampleStretch(curve, reflectivity, -extent, extent, step, false);
    }
    SortSamples(curve);

    if (c.Thick) {
        // The tails, smooth and falling as 1/(4 eta^2), through u = 1/eta.
        constexpr int TAIL_POINTS = 32;
        const double du = 1.0 / extent / TAIL_POINTS;
        for (int side : {-1, 1}) {
            for (int j = 0; j < TAIL_POINTS; ++j) {
                const double u = (j + 0.5) * du;
                curve.Integral += reflectivity(side / u) / (u * u) * du;
            }
        }
        return curve;
    }
    // Beyond the grid the fringes average to a curve falling as 1/eta^2; its level is the mean
    // of R eta^2 over the outer quarter of each side.
    const std::vector<double>& eta = curve.Eta;
    for (int side : {-1, 1}) {
        double weighted = 0, length = 0;
        for (std::size_t j = 1; j < eta.size(); ++j) {
            if (side * eta[j - 1] < 0.75 * extent || side * eta[j] < 0.75 * extent) continue;
            const double width = eta[j] - eta[j - 1];
            weighted += 0.5 * width *
                        (curve.Reflectivity[j] * eta[j] * eta[j] + curve.Reflectivity[j - 1] * eta[j - 1] * eta[j - 1]);
            length += width;
        }
        if (length > 0) curve.Integral += weighted / length / extent;
    }
    return curve;
}

// The highest reflectivity of the curve: the best sample, refined by a golden-section search
// on the curve itself between the sample's neighbours. Every value kept is one the curve
// takes, so the peak never exceeds what the curve reaches (a parabola through three samples
// overshoots the sharp corners of total reflection, to 1.01 for silicon 2 2 0).
double PeakValue(const SampledCurve& curve, std::size_t peak, const std::function<double(double)>& reflectivity) {
    double best = curve.Reflectivity[peak];
    double low = curve.Eta[peak == 0 ? 0 : peak - 1];
    double high = curve.Eta[std::min(peak + 1, curve.Eta.size() - 1)];
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = high - ratio * (high - low), x2 = low + ratio * (high - low);
    double r1 = reflectivity(x1), r2 = reflectivity(x2);
    // 0.618^80 of a sample spacing: down to rounding, far below any printed digit.
    for (int i = 0; i < 80 && x1 < x2; ++i) {
        best = std::max({best, r1, r2});
        if (r1 < r2) {
            low = x1;
            x1 = x2;
            r1 = r2;
            x2 = low + ratio * (high - low);
            r2 = reflectivity(x2);
        } else {
            high = x2;
            x2 = x1;
            r2 = r1;
            x1 = high - ratio * (high - low);
            r1 = reflectivity(x1);
        }
    }
    // Energy conservation holds R <= 1; only rounding at a corner of total reflection reaches
    // past it, by an ulp.
    return std::min(1.0, std::max({best, r1, r2}));
}

// Where R falls below half of the peak, walking outwards from the peak, linearly between samples.
double FullWidthAtHalfMaximum(const SampledCurve& curve, std::size_t peak) {
    const double half = curve.Reflectivity[peak] / 2.0;
    auto crossing = [&](std::size_t inside, std::size_t outside) {
        const double r0 = curve.Reflectivity[inside], r1 = curve.Reflectivity[outside];
        return curve.Eta[inside] + (curve.Eta[outside] - curve.Eta[inside]) * (r0 - half) / (r0 - r1);
    };
    std::size_t left = peak;
    while (left > 0 && curve.Reflectivity[left - 1] >= half) --left;
    std::size_t right = peak;
    while (right + 1 < curve.Eta.size() && curve.Reflectivity[right + 1] >= half) ++right;
    if (left == 0 || right + 1 == curve.Eta.size()) return std::numeric_limits<double>::quiet_NaN();
    return crossing(right, right + 1) - crossing(left, left - 1);
}

}  // namespace

std::optional<TwoBeamCase> PrepareTwoBeam(const TwoBeamInput& input, std::string* problem) {
    auto refuse = [&](std::string_view message) -> std::optional<TwoBeamCase> {
        if (problem != nullptr) *problem = message;
        return std::nullopt;
    };
    const CrystalPlate& plate = input.Plate;
    if (plate.ThicknessUm && !(*plate.ThicknessUm >= MIN_THICKNESS_UM && *plate.ThicknessUm <= MAX_THICKNESS_UM))
        return refuse(BAD_THICKNESS_MESSAGE);
    if (plate.Geometry == DiffractionGeometry::Laue && !plate.ThicknessUm) return refuse(LAUE_NEEDS_THICKNESS_MESSAGE);

    TwoBeamCase c;
    c.Geometry = plate.Geometry;
    c.Thick = !plate.ThicknessUm;
    c.ThicknessAngstrom = plate.ThicknessUm.value_or(0) * ANGSTROM_PER_MICROMETRE;
    c.BraggAngle = input.BraggAngle;
    c.EnergyEv = input.EnergyEv;
    const double alpha = plate.AsymmetryDegrees * RADIANS_PER_DEGREE;
    const double theta = input.BraggAngle;
    if (plate.Geometry == DiffractionGeometry::Bragg) {
        c.Gamma0 = std::sin(theta + alpha);
        c.GammaH = -std::sin(theta - alpha);
        if (!(c.Gamma0 > 0) || !(c.GammaH < 0)) return refuse(MISSED_SURFACE_MESSAGE);
    } else {
        c.Gamma0 = std::cos(theta - alpha);
        c.GammaH = std::cos(theta + alpha);
        if (!(c.Gamma0 > 0) || !(c.GammaH > 0)) return refuse(MISSED_SURFACE_MESSAGE);
    }
    c.IncidenceAngle = std::asin(std::min(1.0, c.Gamma0));
    c.ExitAngle = std::asin(std::min(1.0, std::fabs(c.GammaH)));
    c.CriticalAngle = std::sqrt(std::fabs(input.Chi.Chi0.real()));
    if (!(c.IncidenceAngle > c.CriticalAngle))
        return refuse("The asymmetry angle makes the incident beam meet the surface at " +
                      FormatNumber(c.IncidenceAngle / RADIANS_PER_DEGREE) +
                      " degrees, not above the critical angle of " + FormatNumber(c.CriticalAngle / RADIANS_PER_DEGREE) +
                      " degrees: the surface reflects it, and the two-beam theory does not hold there.");
    if (!(c.ExitAngle > c.CriticalAngle))
        return refuse("The asymmetry angle makes the reflected beam leave the surface at " +
                      FormatNumber(c.ExitAngle / RADIANS_PER_DEGREE) + " degrees, not above the critical angle of " +
                      FormatNumber(c.CriticalAngle / RADIANS_PER_DEGREE) +
                      " degrees: it stays in the crystal, and the two-beam theory does not hold there.");

    c.Polarization = input.Polarization == 1 ? 1 : 0;
    c.Asymmetry = alpha;
    c.PolarizationFactor = input.Polarization == 1 ? std::fabs(std::cos(2.0 * theta)) : 1.0;
    // cos 2 theta_B at 45 degrees is rounding noise, and pi is then not reflected at all.
    constexpr double NEGLIGIBLE_FACTOR = 1e-12;
    if (c.PolarizationFactor < NEGLIGIBLE_FACTOR) c.PolarizationFactor = 0;
    c.Chi0 = std::conj(input.Chi.Chi0);
    c.CouplingH = c.PolarizationFactor * std::conj(input.Chi.ChiH);
    c.CouplingMinusH = c.PolarizationFactor * std::conj(input.Chi.ChiMinusH);
    c.ChiH = std::conj(input.Chi.ChiH);
    c.ChiMinusH = std::conj(input.Chi.ChiMinusH);
    c.CouplingModulus = std::sqrt(std::abs(c.CouplingH * c.CouplingMinusH));
    // The centre of the reflection is where the real part of P vanishes: with the beams' exact
    // refraction (point_beams.h) at a = -2 gamma_h Re(delta at a = 0), to first order
    // Re chi_0 (1 - 1/b).
    const double sign = c.GammaH < 0 ? -1.0 : 1.0;
    const std::complex<double> refraction = RefractionOf(c.Gamma0, 1.0 / c.Gamma0, c.Chi0) -
                                            sign * RefractionOf(c.GammaH, 1.0 / c.GammaH, c.Chi0);
    c.CentreDeviation = -2.0 * c.GammaH * refraction.real();
    return c;
}

std::string GrazingWarning(const TwoBeamCase& c) {
    const bool incident = c.IncidenceAngle <= c.ExitAngle;
    const double angle = std::min(c.IncidenceAngle, c.ExitAngle);
    if (!(angle < GRAZING_WARNING_FACTOR * c.CriticalAngle)) return {};
    return std::string(incident ? "The incident beam meets" : "The reflected beam leaves") + " the surface at " +
           FormatNumber(angle / RADIANS_PER_DEGREE) + " degrees, less than " + FormatNumber(GRAZING_WARNING_FACTOR) +
           " critical angles (" + FormatNumber(c.CriticalAngle / RADIANS_PER_DEGREE) +
           " degrees): so near grazing the two-beam theory loses accuracy.";
}

namespace {

// The beams at glancing angle theta to the planes and lambda/d = ratio (see point_beams.h for
// the frame): Bragg, the incident beam at theta + alpha to the surface and h/k =
// (lambda/d)(sin alpha, -cos alpha); Laue, at theta - alpha to the normal and h/k =
// (lambda/d)(-cos alpha, -sin alpha).
PointBeams CaseBeams(const TwoBeamCase& c, double theta, double ratio, double a) {
    const double alpha = c.Asymmetry;
    if (c.Geometry == DiffractionGeometry::Bragg)
        return BeamsAt(std::sin(theta + alpha), std::cos(theta + alpha), ratio * std::sin(alpha),
                       -ratio * std::cos(alpha), a, -1.0, c.Chi0);
    return BeamsAt(std::cos(theta - alpha), std::sin(theta - alpha), -ratio * std::cos(alpha), -ratio * std::sin(alpha),
                   a, 1.0, c.Chi0);
}

}  // namespace

Deviation AngleDeviation(const TwoBeamCase& c, double offsetRadians) {
    // a = (lambda/d)^2 - 2 (lambda/d) sin theta with lambda/d = 2 sin theta_B, written as a
    // difference of sines that keeps its digits for offsets of microradians.
    const double ratio = 2.0 * std::sin(c.BraggAngle);
    const double sineDifference = -2.0 * std::cos(c.BraggAngle + offsetRadians / 2.0) * std::sin(offsetRadians / 2.0);
    const double a = 2.0 * ratio * sineDifference;
    return {a, WaveNumber(c.EnergyEv), CaseBeams(c, c.BraggAngle + offsetRadians, ratio, a)};
}

Deviation EnergyDeviation(const TwoBeamCase& c, double offsetEv) {
    const double energy = c.EnergyEv + offsetEv;
    const double sine = std::sin(c.BraggAngle);
    const double ratio = 2.0 * sine * c.EnergyEv / energy;  // lambda/d at this energy
    const double a = -2.0 * ratio * sine * offsetEv / energy;
    return {a, WaveNumber(energy), CaseBeams(c, c.BraggAngle, ratio, a)};
}

PointCoupling CouplingAtPoint(const TwoBeamCase& c, const Deviation& deviation) {
    if (!deviation.Beams)
        return {c.Gamma0,   c.GammaH,         c.Gamma0,  c.GammaH, c.Gamma0 * deviation.A + c.Chi0 * (c.GammaH - c.Gamma0),
                c.CouplingH, c.CouplingMinusH, c.Chi0 / (2.0 * c.Gamma0)};
    const PointBeams& beams = *deviation.Beams;
    // A reflection whose polarization factor vanishes at the Bragg angle (pi at 45 degrees) is
    // taken as not reflected at all, as its numbers are.
    const double factor = !c.Coupled() ? 0.0 : c.Polarization == 1 ? beams.PiFactor : 1.0;
    return {beams.Gamma0,    beams.GammaH,         beams.Weight0,       beams.WeightH,
            2.0 * beams.Weight0 * beams.WeightH * beams.Delta, factor * c.ChiH, factor * c.ChiMinusH,
            beams.Refraction};
}

std::complex<double> ThickBraggAmplitude(const TwoBeamCase& c, const Deviation& deviation) {
    if (!c.Coupled()) return 0.0;
    const PointCoupling point = CouplingAtPoint(c, deviation);
    if (point.GammaH == 0) return 0.0;  // the reflected beam cannot leave
    const Complex g0 = point.G0, gh = point.GH;
    const Complex p = point.P;
    Complex s = std::sqrt(p * p + 4.0 * g0 * gh * point.CouplingH * point.CouplingMinusH);
    // Only the wavefield that dies out with depth is left: R_amp = 2 G_0 C chi_h / (P + s)
    // with the root of Im(s / G_h) >= 0. Without absorption outside total reflection
    // both travel on; the one that carries energy into the crystal gives the smaller |R_amp|.
    const Complex turned = s / gh;
    const bool tie = std::fabs(turned.imag()) <= 1e-12 * std::abs(turned);
    if (tie ? std::real(std::conj(p) * s) < 0 : turned.imag() < 0) s = -s;
    return 2.0 * g0 * point.CouplingH / (p + s);
}

CurvePoint EvaluateTwoBeam(const TwoBeamCase& c, const Deviation& deviation) {
    const double k = deviation.WaveNumber;
    if (deviation.Beams && !deviation.Beams->Valid()) return {0.0, 0.0};  // a beam misses the surface
    const PointCoupling point = CouplingAtPoint(c, deviation);
    if (!c.Coupled()) return {0.0, c.Thick ? 0.0 : PlainTransmission(c, point, k)};

    const Complex i(0, 1);
    const Complex g0 = point.G0, gh = point.GH;
    const double b = std::fabs(point.Gamma0 / point.GammaH);  // the beams in vacuum
    const Complex p = point.P;
    const Complex s = std::sqrt(p * p + 4.0 * g0 * gh * point.CouplingH * point.CouplingMinusH);
    const Complex numerator = 2.0 * g0 * point.CouplingH;

    if (c.Thick) return {std::norm(ThickBraggAmplitude(c, deviation)) / b, 0.0};

    // Half the phase between the two wavefields across the plate, theta = k s t / (4 gamma_0 gamma_h),
    // and their mean wave-vector offset; the results are even in s.
    const double t = c.ThicknessAngstrom;
    const Complex g = k * t / (4.0 * g0 * gh);
    const Complex theta = g * s;
    const Complex meanPhase = i * k * t * (point.Refraction - p / (4.0 * g0 * gh));
    if (c.Geometry == DiffractionGeometry::Bragg) {
        const Complex tanOverS = g * TanOverX(theta);
        const Complex denominator = 1.0 - i * p * tanOverS;
        const Complex reflected = -i * numerator * tanOverS / denominator;
        // exp(i k eps t) / cos(theta), written with the exponential that decays.
        const Complex sigma = theta.imag() >= 0 ? 1.0 : -1.0;
        const Complex transmitted =
            2.0 * std::exp(meanPhase + i * sigma * theta) / ((1.0 + std::exp(2.0 * i * sigma * theta)) * denominator);
        return {std::norm(reflected) / b, std::norm(transmitted)};
    }
    // Laue: both beams leave through the back surface.
    Complex sineOverS, cosine;
    if (std::abs(theta) < 1e-3) {
        const Complex mean = std::exp(meanPhase);
        sineOverS = mean * g * Sinc(theta);
        cosine = mean * std::cos(theta);
    } else {
        const Complex plus = std::exp(meanPhase + i * theta), minus = std::exp(meanPhase - i * theta);
        sineOverS = (plus - minus) / (2.0 * i * s);
        cosine = (plus + minus) / 2.0;
    }
    const Complex reflected = i * numerator * sineOverS;
    const Complex transmitted = cosine + i * p * sineOverS;
    return {std::norm(reflected) / b, std::norm(transmitted)};
}

double ScanCentre(const TwoBeamCase& c, ScanKind kind) {
    const double sine = std::sin(c.BraggAngle);
    if (kind == ScanKind::Angle) {
        const double centreSine = std::clamp(sine - c.CentreDeviation / (4.0 * sine), -1.0, 1.0);
        return (std::asin(centreSine) - c.BraggAngle) * MICRO;
    }
    // x^2 - 2 x sin theta_B = a_c for x = lambda/d, the root near 2 sin theta_B.
    const double ratio = sine + std::sqrt(std::max(0.0, sine * sine + c.CentreDeviation));
    const double energy = c.EnergyEv * 2.0 * sine / ratio;
    return (energy - c.EnergyEv) * 1e3;  // meV
}

double ScanDarwinWidth(const TwoBeamCase& c, ScanKind kind) {
    const double rootB = std::sqrt(std::fabs(c.B()));
    if (kind == ScanKind::Angle) return 2.0 * c.CouplingModulus / (rootB * std::sin(2.0 * c.BraggAngle)) * MICRO;
    const double sine = std::sin(c.BraggAngle);
    return c.EnergyEv * c.CouplingModulus / (rootB * sine * sine) * 1e3;  // meV
}

ScanRange DefaultScanRange(const TwoBeamCase& c, ScanKind kind) {
    double width = ScanDarwinWidth(c, kind);
    if (!(width > 0)) {
        // Nothing reflects: show the scale over which refraction and absorption act instead.
        const double scale = 2.0 * std::abs(c.Chi0) / std::sin(2.0 * c.BraggAngle) * MICRO;
        width = kind == ScanKind::Angle ? scale : scale * 1e-3 * c.EnergyEv / std::tan(c.BraggAngle);
    }
    const double centre = ScanCentre(c, kind);
    const double half = DEFAULT_SCAN_HALF_WIDTHS * width;
    double start = centre - half, stop = centre + half;
    // Not past the glancing angles 0 and 90 degrees or the energy 0 (a hair inside the open end).
    if (kind == ScanKind::Angle) {
        start = std::max(start, -c.BraggAngle * MICRO * (1.0 - 1e-9));
        stop = std::min(stop, (PI / 2.0 - c.BraggAngle) * MICRO);
    } else {
        start = std::max(start, -c.EnergyEv * 1e3 * (1.0 - 1e-9));
    }
    return {start, stop, (stop - start) / (DEFAULT_SCAN_POINTS - 1)};
}

std::string ScanOffsetProblem(const TwoBeamCase& c, ScanKind kind, double start, double stop) {
    if (kind == ScanKind::Angle) {
        const double lowest = -c.BraggAngle * MICRO, highest = (PI / 2.0 - c.BraggAngle) * MICRO;
        if (!(start > lowest && stop <= highest))
            return "The offsets take the glancing angle outside 0 to 90 degrees: with the Bragg angle at " +
                   FormatNumber(c.BraggAngle / RADIANS_PER_DEGREE) + " degrees they must lie above " +
                   FormatNumber(lowest) + " and at most " + FormatNumber(highest) + " microradians.";
    } else {
        const double lowest = -c.EnergyEv * 1e3;
        if (!(start > lowest))
            return "The offsets take the photon energy to zero or below: with the Bragg energy at " +
                   FormatNumber(c.EnergyEv * 1e-3) + " keV they must lie above " + FormatNumber(lowest) + " meV.";
    }
    for (const double end : {start, stop}) {
        const Deviation d = kind == ScanKind::Angle ? AngleDeviation(c, end / MICRO) : EnergyDeviation(c, end * 1e-3);
        if (d.Beams->Valid()) continue;
        const std::string where = "At the offset " + FormatNumber(end) +
                                  (kind == ScanKind::Angle ? " microradians" : " meV") + " the ";
        return where + (d.Beams->Gamma0 > 0 ? "reflected beam can no longer leave the crystal surface"
                                            : "incident beam no longer meets the crystal surface") +
               ": the scan must stay where both beams cross it.";
    }
    return {};
}

std::vector<CurvePoint> ComputeRockingCurve(const TwoBeamCase& c, ScanKind kind, std::span<const double> offsets) {
    std::vector<CurvePoint> points;
    points.reserve(offsets.size());
    for (const double offset : offsets) {
        const Deviation deviation =
            kind == ScanKind::Angle ? AngleDeviation(c, offset / MICRO) : EnergyDeviation(c, offset * 1e-3);
        points.push_back(EvaluateTwoBeam(c, deviation));
    }
    return points;
}

DynamicalQuantities ComputeDynamicalQuantities(const TwoBeamCase& c) {
    DynamicalQuantities q;
    const double wavelength = HC_EV_ANGSTROM / c.EnergyEv;
    q.ShiftMicroradians = ScanCentre(c, ScanKind::Angle);
    q.DarwinWidthMicroradians = ScanDarwinWidth(c, ScanKind::Angle);
    q.DarwinWidthArcseconds = q.DarwinWidthMicroradians / MICRO * ARCSECONDS_PER_RADIAN;
    q.DarwinWidthEnergyEv = ScanDarwinWidth(c, ScanKind::Energy) * 1e-3;
    const double gammaProduct = c.Gamma0 * std::fabs(c.GammaH);
    q.ExtinctionLengthUm = c.Coupled() ? wavelength * std::sqrt(gammaProduct) / (PI * c.CouplingModulus) /
                                             ANGSTROM_PER_MICROMETRE
                                       : INFINITE;
    const double mu0 = WaveNumber(c.EnergyEv) * c.Chi0.imag();  // 1/Å
    q.AbsorptionDepthUm = mu0 > 0 ? gammaProduct / (mu0 * (c.Gamma0 + std::fabs(c.GammaH))) / ANGSTROM_PER_MICROMETRE
                                  : INFINITE;
    if (!c.Coupled()) {
        q.FwhmMicroradians = std::numeric_limits<double>::quiet_NaN();
        return q;
    }

    const SampledCurve curve = SampleCurve(c);
    const auto peak = static_cast<std::size_t>(
        std::max_element(curve.Reflectivity.begin(), curve.Reflectivity.end()) - curve.Reflectivity.begin());
    const double microradiansPerEta = q.DarwinWidthMicroradians / 2.0;
    q.PeakReflectivity = PeakValue(curve, peak, [&](double eta) { return ReflectivityAtEta(c, eta); });
    q.IntegratedReflectivityMicroradians = curve.Integral * microradiansPerEta;
    q.FwhmMicroradians = FullWidthAtHalfMaximum(curve, peak) * microradiansPerEta;
    return q;
}

}  // namespace velarix
