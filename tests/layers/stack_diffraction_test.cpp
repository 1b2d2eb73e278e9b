// The rocking curve of layer stacks against what must hold: a bare substrate is the thick
// crystal of dynamical/, a layer of the substrate's own material changes nothing, a layer on
// nothing is the Bragg plate, thin layers peak at their strained Bragg angle with fringes of
// the thickness period, thick layers become their own thick crystal, superlattices show
// satellites at the period's spacing.

#include "layers/stack_diffraction.h"

#include <algorithm>
#include <array>
#include <complex>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/physical_constants.h"
#include "tests/layers/test_materials.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

constexpr double CU_KA1_KEV = HC_KEV_ANGSTROM / 1.540562;

class StackDiffractionTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    void SetUp() override {
        if (tables == nullptr) GTEST_SKIP() << "Velarix.Data not built";
    }

    static LayerStack OnSubstrate(EpitaxialMaterial substrate, std::vector<StackLayer> layers, int repeat = 1,
                                  SurfaceIndices surface = {0, 0, 1}) {
        LayerStack stack;
        stack.Substrate = std::move(substrate);
        stack.Surface = surface;
        if (!layers.empty()) stack.Groups.push_back({repeat, std::move(layers)});
        return stack;
    }

    PreparedStack Prepare(const LayerStack& stack, StackReflection reflection) {
        std::string problem;
        auto prepared = PrepareStack(*tables, stack, reflection, messages, &problem);
        EXPECT_TRUE(prepared.has_value()) << problem;
        return prepared ? *prepared : PreparedStack{};
    }

    static StackReflection Reflection(int h, int k, int l, StackPolarization p = StackPolarization::Sigma,
                                      Incidence side = Incidence::Low) {
        StackReflection r;
        r.H = h;
        r.K = k;
        r.L = l;
        r.EnergyKev = CU_KA1_KEV;
        r.Polarization = p;
        r.Side = side;
        return r;
    }

    static std::vector<double> Offsets(double start, double stop, int count) {
        std::vector<double> offsets;
        for (int i = 0; i < count; ++i) offsets.push_back(start + (stop - start) * i / (count - 1));
        return offsets;
    }

    static inline const ElementTables* tables = nullptr;
    RecordingReporter messages;
};

// A bare substrate is the thick plate of dynamical/ at every point, symmetric or not, at either
// incidence, in both scans and polarizations, out to offsets of a degree where the direction
// cosines of the point's beams are far from those of the Bragg angle.
TEST_F(StackDiffractionTest, BareSubstrateIsTheThickCrystal) {
    struct Case {
        int H, K, L;
        Incidence Side;
        StackPolarization Polarization;
    };
    for (const Case& c : {Case{0, 0, 4, Incidence::Low, StackPolarization::Sigma},
                          Case{2, 2, 4, Incidence::Low, StackPolarization::Unpolarized},
                          Case{2, 2, 4, Incidence::High, StackPolarization::Pi},
                          Case{1, 1, 5, Incidence::High, StackPolarization::Unpolarized}}) {
        const PreparedStack stack =
            Prepare(OnSubstrate(test::GaAs(), {}), Reflection(c.H, c.K, c.L, c.Polarization, c.Side));
        std::vector<double> offsets = Offsets(-60, 80, 281);
        for (const double far : {-3600.0, -1000.0, 1000.0, 3600.0}) offsets.push_back(far);
        std::vector<double> micro;
        for (double o : offsets) micro.push_back(o / ARCSECONDS_PER_RADIAN * 1e6);
        const std::vector<CurvePoint> sigma = ComputeRockingCurve(stack.Substrate.Sigma, ScanKind::Angle, micro);
        const std::vector<CurvePoint> pi = ComputeRockingCurve(stack.Substrate.Pi, ScanKind::Angle, micro);
        for (const StackScanKind kind : {StackScanKind::Omega, StackScanKind::OmegaTwoTheta}) {
            const std::vector<double> curve = ComputeStackCurve(stack, kind, offsets);
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                const double expected = c.Polarization == StackPolarization::Sigma ? sigma[i].Reflectivity
                                        : c.Polarization == StackPolarization::Pi
                                            ? pi[i].Reflectivity
                                            : (sigma[i].Reflectivity + pi[i].Reflectivity) / 2;
                EXPECT_NEAR(curve[i], expected, 1e-13 + 1e-10 * expected) << c.H << c.K << c.L << " at " << offsets[i];
            }
            EXPECT_GT(*std::max_element(curve.begin(), curve.end()), 0.1) << c.H << c.K << c.L;
        }
    }
    const PreparedStack stack = Prepare(OnSubstrate(test::GaAs(), {}), Reflection(0, 0, 4));
    EXPECT_NEAR(stack.Substrate.Spacing, 5.65325 / 4, 1e-12);
}

// A thin strained layer far from its own Bragg angle can only absorb a little of what the
// substrate reflects: 40 nm of Si0.7Ge0.3 on Si (001) never raises the substrate's peak, in the
// asymmetric 2 2 4 at either incidence (where the layer's own |b| at its Bragg angle once
// normalised the whole curve and gave 1.048 against 0.892) and in the symmetric 0 0 4.
TEST_F(StackDiffractionTest, ThinStrainedLayerNeverRaisesTheSubstratePeak) {
    std::string problem;
    const auto sige = MixAlloy(test::Si(), test::Ge(), 0.3, &problem);
    ASSERT_TRUE(sige) << problem;
    struct Case {
        int H, K, L;
        Incidence Side;
    };
    for (const Case& c : {Case{2, 2, 4, Incidence::Low}, Case{2, 2, 4, Incidence::High}, Case{0, 0, 4, Incidence::Low}}) {
        for (const StackPolarization polarization : {StackPolarization::Sigma, StackPolarization::Unpolarized}) {
            const StackReflection r = Reflection(c.H, c.K, c.L, polarization, c.Side);
            const PreparedStack bare = Prepare(OnSubstrate(test::Si(), {}), r);
            const PreparedStack covered = Prepare(OnSubstrate(test::Si(), {{*sige, 40, 0}}), r);
            const std::vector<double> offsets = Offsets(-40, 60, 5001);
            for (const StackScanKind kind : {StackScanKind::Omega, StackScanKind::OmegaTwoTheta}) {
                const std::vector<double> substrate = ComputeStackCurve(bare, kind, offsets);
                const std::vector<double> layered = ComputeStackCurve(covered, kind, offsets);
                const double peak = *std::max_element(substrate.begin(), substrate.end());
                EXPECT_GT(peak, 0.4);
                EXPECT_LE(*std::max_element(layered.begin(), layered.end()), peak)
                    << c.H << c.K << c.L << (c.Side == Incidence::Low ? " low" : " high") << (kind == StackScanKind::Omega ? " omega" : " omega-2theta");
            }
        }
    }
}

// The substrate's own material, pseudomorphic, in any thickness: nothing changes, in both scans,
// both polarizations and both incidences of an asymmetric reflection.
TEST_F(StackDiffractionTest, OwnMaterialLayerLeavesTheSubstrateCurve) {
    struct Case {
        int H, K, L;
        Incidence Side;
    };
    for (const Case& c : {Case{0, 0, 4, Incidence::Low}, Case{2, 2, 4, Incidence::Low}, Case{2, 2, 4, Incidence::High},
                          Case{1, 1, 5, Incidence::High}}) {
        const StackReflection r = Reflection(c.H, c.K, c.L, StackPolarization::Unpolarized, c.Side);
        const PreparedStack bare = Prepare(OnSubstrate(test::GaAs(), {}), r);
        const PreparedStack covered =
            Prepare(OnSubstrate(test::GaAs(), {{test::GaAs(), 37, 0}, {test::GaAs(), 1500, 0}, {test::GaAs(), 0.3, 0}}), r);
        const std::vector<double> offsets = Offsets(-100, 150, 501);
        for (const StackScanKind kind : {StackScanKind::Omega, StackScanKind::OmegaTwoTheta}) {
            const std::vector<double> expected = ComputeStackCurve(bare, kind, offsets);
            const std::vector<double> got = ComputeStackCurve(covered, kind, offsets);
            for (std::size_t i = 0; i < offsets.size(); ++i)
                ASSERT_NEAR(got[i], expected[i], 1e-9) << c.H << c.K << c.L << " at " << offsets[i];
        }
    }
}

// A layer on a substrate that does not reflect is a Bragg plate: the transfer from X = 0 is the
// plate's amplitude of dynamical/two_beam.
TEST_F(StackDiffractionTest, LayerOnNothingIsTheBraggPlate) {
    const PreparedStack stack = Prepare(OnSubstrate(test::GaAs(), {}), Reflection(2, 2, 4, StackPolarization::Pi));
    for (const double thicknessUm : {0.05, 0.7, 3.0, 40.0}) {
        TwoBeamCase plate = stack.Substrate.Pi;
        plate.Thick = false;
        plate.ThicknessAngstrom = thicknessUm * 1e4;
        for (const double offset : {-120.0, -20.0, 0.0, 11.3, 25.0, 300.0}) {
            const Deviation d = AngleDeviation(plate, offset / ARCSECONDS_PER_RADIAN);
            const std::complex<double> x = CarryThroughLayer(plate, d, plate.ThicknessAngstrom, 0.0);
            const double ratio = std::fabs(d.Beams->GammaH) / d.Beams->Gamma0;  // the point's beams
            EXPECT_NEAR(std::norm(x) * ratio, EvaluateTwoBeam(plate, d).Reflectivity, 1e-12)
                << thicknessUm << " um at " << offset;
        }
    }
}

// The local maxima and minima of a curve between two offsets.
std::vector<double> Extrema(const std::vector<double>& x, const std::vector<double>& y, double from, double to,
                            bool maxima) {
    std::vector<double> found;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        if (x[i] < from || x[i] > to) continue;
        const bool extreme = maxima ? (y[i] > y[i - 1] && y[i] >= y[i + 1]) : (y[i] < y[i - 1] && y[i] <= y[i + 1]);
        if (!extreme) continue;
        // The vertex of the parabola through the three samples.
        const double d = (y[i - 1] - 2 * y[i] + y[i + 1]);
        found.push_back(x[i] + (d != 0 ? 0.5 * (y[i - 1] - y[i + 1]) / d * (x[i + 1] - x[i]) : 0));
    }
    return found;
}

// In0.2Ga0.8As, 100 nm on GaAs, far thinner than its extinction length: the peak where Bragg's
// law puts the strained spacing (plus the refraction shift both share), the fringes with
// period lambda |gamma_h| / (t sin 2 theta_B), in the symmetric 0 0 4 and the asymmetric 2 2 4
// at grazing incidence (whose omega scan also sees the tilt of the layer's planes).
TEST_F(StackDiffractionTest, ThinLayerPeaksAtItsStrainedBraggAngleWithThicknessFringes) {
    std::string problem;
    const auto ingaas = MixAlloy(test::GaAs(), test::InAs(), 0.2, &problem);
    ASSERT_TRUE(ingaas);
    const double thicknessNm = 100;
    const double wavelength = 1.540562;
    struct Case {
        int H, K, L;
        StackScanKind Kind;
    };
    for (const Case& c : {Case{0, 0, 4, StackScanKind::Omega}, Case{2, 2, 4, StackScanKind::OmegaTwoTheta},
                          Case{2, 2, 4, StackScanKind::Omega}}) {
        const PreparedStack stack =
            Prepare(OnSubstrate(test::GaAs(), {{*ingaas, thicknessNm, 0}}), Reflection(c.H, c.K, c.L));
        const LayerReflection& layer = stack.Layers.front();
        const double theta = std::asin(wavelength / (2 * layer.Spacing));
        const double thetaSubstrate = std::asin(wavelength / (2 * stack.Substrate.Spacing));
        // Both peaks sit at their refraction shifts, -Re chi_0 (1 + 1/|b|) / (2 sin 2 theta_B)
        // to first order, which differ in the asymmetric reflection with the incidence angle.
        auto shift = [](const TwoBeamCase& t) {
            return -t.Chi0.real() * (1 + 1 / std::fabs(t.B())) / (2 * std::sin(2 * t.BraggAngle)) *
                   ARCSECONDS_PER_RADIAN;
        };
        double expected = (theta - thetaSubstrate) * ARCSECONDS_PER_RADIAN + shift(layer.Sigma);
        EXPECT_NEAR(stack.Substrate.PeakOmega, shift(stack.Substrate.Sigma), 0.05);
        if (c.Kind == StackScanKind::Omega)
            expected += (layer.Asymmetry - stack.Substrate.Asymmetry) * ARCSECONDS_PER_RADIAN;
        const double peak = c.Kind == StackScanKind::Omega ? layer.PeakOmega : layer.PeakOmegaTwoTheta;
        const double gammaH = std::fabs(layer.Sigma.GammaH);
        const double period = wavelength * gammaH / (thicknessNm * 10 * std::sin(2 * theta)) * ARCSECONDS_PER_RADIAN;
        EXPECT_NEAR(peak, expected, 0.02 * period) << c.H << c.K << c.L;

        const std::vector<double> offsets = Offsets(expected - 4 * period, expected + 4 * period, 4001);
        const std::vector<double> curve = ComputeStackCurve(stack, c.Kind, offsets);
        const std::vector<double> maxima = Extrema(offsets, curve, expected - period, expected + period, true);
        ASSERT_EQ(maxima.size(), 1u);
        EXPECT_NEAR(maxima.front(), expected, 0.02 * period) << c.H << c.K << c.L;
        // Between the first and the third minimum on either side of the peak: three periods
        // less the wider central one... the fringe spacing is measured over the outer fringes.
        const std::vector<double> minima = Extrema(offsets, curve, expected - 3.9 * period, expected + 3.9 * period, false);
        std::vector<double> spacings;
        for (std::size_t i = 1; i < minima.size(); ++i)
            if (!(minima[i - 1] < expected && minima[i] > expected)) spacings.push_back(minima[i] - minima[i - 1]);
        ASSERT_GE(spacings.size(), 4u);
        for (const double s : spacings) EXPECT_NEAR(s, period, 0.03 * period) << c.H << c.K << c.L;
    }
}

// 600 um of AlAs on GaAs: the substrate's wave comes back through it weakened by
// exp(-mu t (1/gamma_0 + 1/|gamma_h|)/2), below 1e-9 here, and the curve is the thick crystal of
// strained AlAs at its own Bragg angle.
TEST_F(StackDiffractionTest, ThickLayerIsItsOwnThickCrystal) {
    for (const Incidence side : {Incidence::Low, Incidence::High}) {
        const PreparedStack stack =
            Prepare(OnSubstrate(test::GaAs(), {{test::AlAs(), 600000, 0}}), Reflection(2, 2, 4, StackPolarization::Sigma, side));
        const LayerReflection& layer = stack.Layers.front();
        EXPECT_GT(layer.Strain.NormalLattice, 5.6611);
        const std::vector<double> offsets = Offsets(layer.PeakOmega - 80, layer.PeakOmega + 80, 321);
        const std::vector<double> curve = ComputeStackCurve(stack, StackScanKind::Omega, offsets);
        std::vector<double> micro;
        const double layerZero = (layer.BraggAngle - stack.Substrate.BraggAngle + layer.Asymmetry -
                                  stack.Substrate.Asymmetry) * ARCSECONDS_PER_RADIAN;
        for (double o : offsets) micro.push_back((o - layerZero) / ARCSECONDS_PER_RADIAN * 1e6);
        const std::vector<CurvePoint> thick = ComputeRockingCurve(layer.Sigma, ScanKind::Angle, micro);
        for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(curve[i], thick[i].Reflectivity, 1e-9);
    }
}

// 20 periods of GaAs 4 nm / AlAs 6 nm on GaAs 0 0 4 (with equal thicknesses the even orders
// would vanish): satellites of order -2..2 around the zero
// order (the mean spacing of the period), spaced by 1/Lambda in 2 sin(theta)/lambda.
TEST_F(StackDiffractionTest, SuperlatticeSatellitesAtThePeriodsSpacing) {
    const double periodNm = 10;
    const PreparedStack stack =
        Prepare(OnSubstrate(test::GaAs(), {{test::GaAs(), 4, 0}, {test::AlAs(), 6, 0}}, 20), Reflection(0, 0, 4));
    ASSERT_EQ(stack.Layers.size(), 40u);
    ASSERT_EQ(stack.Kinds.size(), 2u) << "the periods share their calculations";
    const double wavelength = 1.540562;
    const double theta = stack.Substrate.BraggAngle;
    const double spacing = wavelength / (2 * periodNm * 10 * std::cos(theta)) * ARCSECONDS_PER_RADIAN;
    // The zero order: the mean of the two layers' peak positions, weighted by thickness.
    const double zero = 0.4 * stack.Layers[0].PeakOmega + 0.6 * stack.Layers[1].PeakOmega;
    const std::vector<double> offsets = Offsets(zero - 2.6 * spacing, zero + 2.6 * spacing, 20001);
    const std::vector<double> curve = ComputeStackCurve(stack, StackScanKind::OmegaTwoTheta, offsets);
    const double sineZero = std::sin(theta + zero / ARCSECONDS_PER_RADIAN);
    for (const int order : {-2, -1, 1, 2}) {
        // 2 sin(theta_n) / lambda = 2 sin(theta_0) / lambda + n / Lambda.
        const double thetaN = std::asin(sineZero + order * wavelength / (2 * periodNm * 10));
        const double expected = (thetaN - theta) * ARCSECONDS_PER_RADIAN;
        // The highest point within a tenth of the spacing is a true local maximum near it.
        const auto peaks = Extrema(offsets, curve, expected - 0.1 * spacing, expected + 0.1 * spacing, true);
        ASSERT_FALSE(peaks.empty()) << order;
        double best = peaks.front(), bestValue = 0;
        for (double p : peaks) {
            const auto at = std::lower_bound(offsets.begin(), offsets.end(), p) - offsets.begin();
            if (curve[at] > bestValue) {
                bestValue = curve[at];
                best = p;
            }
        }
        EXPECT_NEAR(best, expected, 0.01 * spacing) << "order " << order;
        EXPECT_GT(bestValue, 1e-6) << "order " << order;
    }
}

// The exact two-beam theory of a stack, worked out here independently: in each layer the
// fields D_0 e^{i k x z}, D_h e^{i (k x + h_n) z} (z the depth, lengths over k) solve
//   (x^2 - gamma_0^2 - chi_0)((x + h_n)^2 - gamma_h^2 - chi_0) = C^2 chi_h chi_-h,
// a quartic in x (Authier, ch. 4; no expansion about the Bragg angle), with D_h/D_0 =
// (x^2 - gamma_0^2 - chi_0)/(C chi_-h). Of its four roots the two nearest gamma_0 are the
// forward beam going down and the reflected beam going up; the substrate keeps the one that
// decays with depth, each layer both, the ratio D_h/D_0 (relative to the lattice's phase)
// continuous at the interfaces. R = |D_h/D_0|^2 |gamma_h|/gamma_0 at the top. Symmetric
// reflections only: gamma_h = -gamma_0 in vacuum, h_n = -lambda/d.
namespace exact {

using Complex = std::complex<double>;

// All four roots of x^4 + c3 x^3 + c2 x^2 + c1 x + c0 (Durand-Kerner).
std::array<Complex, 4> QuarticRoots(Complex c3, Complex c2, Complex c1, Complex c0) {
    std::array<Complex, 4> z = {Complex(0.4, 0.9), Complex(0.4, 0.9) * Complex(0.4, 0.9),
                                std::pow(Complex(0.4, 0.9), 3), std::pow(Complex(0.4, 0.9), 4)};
    auto f = [&](Complex x) { return (((x + c3) * x + c2) * x + c1) * x + c0; };
    for (int iteration = 0; iteration < 500; ++iteration)
        for (int i = 0; i < 4; ++i) {
            Complex d = 1.0;
            for (int j = 0; j < 4; ++j)
                if (j != i) d *= z[i] - z[j];
            z[i] -= f(z[i]) / d;
        }
    return z;
}

struct Medium {
    Complex Chi0, ChiH, ChiMinusH;  // physicists' convention
    double RatioLambdaOverD;
};

// The two roots nearest gamma_0 and their D_h/D_0.
struct Modes {
    Complex X[2], Ratio[2];
};

Modes ModesOf(const Medium& m, double gamma0) {
    const double hn = -m.RatioLambdaOverD;
    const Complex a = gamma0 * gamma0 + m.Chi0, b = gamma0 * gamma0 + m.Chi0;  // gamma_h^2 = gamma_0^2
    // (x^2 - a)((x + hn)^2 - b) - K
    const Complex k = m.ChiH * m.ChiMinusH;
    const auto roots = QuarticRoots(2.0 * hn, hn * hn - b - a, -2.0 * a * hn, -a * (hn * hn - b) - k);
    std::array<Complex, 4> sorted = roots;
    std::sort(sorted.begin(), sorted.end(),
              [&](Complex p, Complex q) { return std::abs(p - gamma0) < std::abs(q - gamma0); });
    Modes modes;
    for (int j = 0; j < 2; ++j) {
        modes.X[j] = sorted[j];
        modes.Ratio[j] = (sorted[j] * sorted[j] - a) / m.ChiMinusH;
    }
    return modes;
}

double Reflectivity(const Medium& substrate, const std::vector<std::pair<Medium, double>>& layers, double gamma0,
                    double waveNumber) {
    const Modes s = ModesOf(substrate, gamma0);
    Complex x = s.Ratio[s.X[0].imag() > 0 ? 0 : 1];
    for (const auto& [medium, thickness] : layers) {
        const Modes m = ModesOf(medium, gamma0);
        const Complex c1 = (x - m.Ratio[1]) / (m.Ratio[0] - m.Ratio[1]), c2 = 1.0 - c1;
        const Complex e1 = std::exp(Complex(0, -waveNumber * thickness) * m.X[0]);
        const Complex e2 = std::exp(Complex(0, -waveNumber * thickness) * m.X[1]);
        x = (c1 * m.Ratio[0] * e1 + c2 * m.Ratio[1] * e2) / (c1 * e1 + c2 * e2);
    }
    return std::norm(x);  // |gamma_h|/gamma_0 = 1
}

}  // namespace exact

// 20 periods of GaAs 4 nm / AlAs 6 nm on GaAs 0 0 4, sigma, from the far satellites at -8000''
// and +4900'' (2.2 and 1.4 degrees out, where the linear theory of the Bragg angle's
// direction cosines was 12 to 16 % off) through the substrate peak, against the quartic.
TEST_F(StackDiffractionTest, WideScanIsTheExactTwoBeamTheory) {
    const PreparedStack stack =
        Prepare(OnSubstrate(test::GaAs(), {{test::GaAs(), 4, 0}, {test::AlAs(), 6, 0}}, 20), Reflection(0, 0, 4));
    const double waveNumber = TWO_PI / (HC_KEV_ANGSTROM / CU_KA1_KEV);
    auto medium = [](const LayerReflection& layer) {
        return exact::Medium{layer.Sigma.Chi0, layer.Sigma.ChiH, layer.Sigma.ChiMinusH, 2 * std::sin(layer.BraggAngle)};
    };
    std::vector<std::pair<exact::Medium, double>> layers;
    for (const LayerReflection& layer : stack.Layers) layers.push_back({medium(layer), layer.ThicknessNm * 10});
    const std::vector<double> offsets = {-8000, -6100, -2500, -400, 0, 12, 150, 1800, 4900};
    for (const StackScanKind kind : {StackScanKind::Omega, StackScanKind::OmegaTwoTheta}) {
        const std::vector<double> curve = ComputeStackCurve(stack, kind, offsets);
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const double gamma0 = std::sin(stack.Substrate.BraggAngle + offsets[i] / ARCSECONDS_PER_RADIAN);
            const double expected = exact::Reflectivity(medium(stack.Substrate), layers, gamma0, waveNumber);
            EXPECT_GT(expected, 1e-8) << offsets[i];
            EXPECT_NEAR(curve[i], expected, 2e-4 * expected) << offsets[i];
        }
    }
}

// A tall superlattice (300 layers, 15 µm) against the ratio carried one layer at a time with
// CarryThroughLayer: the curve carries the ratio as a pair and rescales it on the way, and it
// shares the points among threads; neither may change a point beyond rounding, and every
// sharing gives the same numbers.
TEST_F(StackDiffractionTest, TallStackAgreesWithTheRatioCarriedLayerByLayer) {
    const PreparedStack stack = Prepare(OnSubstrate(test::GaAs(), {{test::AlAs(), 40, 0}, {test::GaAs(), 60, 0}}, 150),
                                        Reflection(0, 0, 4, StackPolarization::Unpolarized));
    ASSERT_EQ(stack.Layers.size(), 300u);
    const std::vector<double> offsets = Offsets(-3000, 3000, 601);
    const std::vector<double> curve = ComputeStackCurve(stack, StackScanKind::OmegaTwoTheta, offsets);
    for (const unsigned threads : {1u, 3u})
        EXPECT_EQ(ComputeStackCurve(stack, StackScanKind::OmegaTwoTheta, offsets, threads), curve) << threads;
    for (std::size_t i = 0; i < offsets.size(); i += 3) {
        const double delta = offsets[i] / ARCSECONDS_PER_RADIAN;
        double expected = 0;
        for (const bool sigma : {true, false}) {
            auto caseOf = [sigma](const LayerReflection& layer) -> const TwoBeamCase& {
                return sigma ? layer.Sigma : layer.Pi;
            };
            const TwoBeamCase& substrate = caseOf(stack.Substrate);
            std::complex<double> x = ThickBraggAmplitude(substrate, AngleDeviation(substrate, delta));
            for (const LayerReflection& layer : stack.Layers) {
                const double own = delta - (layer.BraggAngle - stack.Substrate.BraggAngle);
                x = CarryThroughLayer(caseOf(layer), AngleDeviation(caseOf(layer), own), layer.ThicknessNm * 10, x);
            }
            expected += 0.5 * std::norm(x) / std::fabs(caseOf(stack.Layers.back()).B());
        }
        ASSERT_TRUE(std::isfinite(curve[i])) << offsets[i];
        EXPECT_NEAR(curve[i], expected, 1e-10 * expected + 1e-15) << offsets[i];
    }
}

// Silicon-germanium bows below Vegard's line (Dismukes, Ekstrom and Paff 1964: a = 5.431 +
// 0.20 x + 0.027 x^2 Å): Si0.8Ge0.2 has 5.47208 Å, not 5.4764, and pseudomorphic on Si its
// 0 0 4 peak lies near -1870'' (Vegard's 5.4764 put it at -2052''). Other pairs keep Vegard's law.
TEST_F(StackDiffractionTest, SiliconGermaniumFollowsTheDismukesBowing) {
    std::string problem;
    const auto sige = MixAlloy(test::Si(), test::Ge(), 0.2, &problem);
    const auto gesi = MixAlloy(test::Ge(), test::Si(), 0.8, &problem);
    ASSERT_TRUE(sige && gesi) << problem;
    EXPECT_EQ(sige->LatticeLaw, "Dismukes1964");
    EXPECT_NEAR(sige->Structure.A, 5.431 + 0.20 * 0.2 + 0.027 * 0.04, 1e-9);
    EXPECT_NEAR(gesi->Structure.A, sige->Structure.A, 1e-12) << "either order";
    const auto ingaas = MixAlloy(test::GaAs(), test::InAs(), 0.2, &problem);
    ASSERT_TRUE(ingaas);
    EXPECT_EQ(ingaas->LatticeLaw, "Vegard");
    EXPECT_NEAR(ingaas->Structure.A, 0.8 * 5.65325 + 0.2 * 6.0583, 1e-12);
    // The end members themselves are not moved.
    EXPECT_NEAR(MixAlloy(test::Si(), test::Ge(), 1, &problem)->Structure.A, 5.658, 1e-12);

    const PreparedStack stack = Prepare(OnSubstrate(test::Si(), {{*sige, 100, 0}}), Reflection(0, 0, 4));
    EXPECT_EQ(stack.Layers.front().LatticeLaw, "Dismukes1964");
    EXPECT_TRUE(stack.Substrate.LatticeLaw.empty());
    const double offset = stack.Layers.front().PeakOmega - stack.Substrate.PeakOmega;
    EXPECT_NEAR(offset, -1870, 40);
}

TEST_F(StackDiffractionTest, RefusalsSayWhy) {
    std::string problem;
    EXPECT_FALSE(PrepareStack(*tables, OnSubstrate(test::GaAs(), {{test::GaN(), 10, 0}}), Reflection(0, 0, 4), messages,
                              &problem));
    EXPECT_NE(problem.find("layer 1 (GaN)"), std::string::npos) << problem;
    EXPECT_FALSE(PrepareStack(*tables, OnSubstrate(test::GaAs(), {{test::InAs(), 10, 0}}, 1, {1, 1, 2}),
                              Reflection(2, 2, 4), messages, &problem));
    EXPECT_NE(problem.find("1 1 2"), std::string::npos) << problem;
    EXPECT_FALSE(PrepareStack(*tables, OnSubstrate(test::GaAs(), {}), Reflection(0, 0, -4), messages, &problem));
    EXPECT_NE(problem.find("out of the surface"), std::string::npos) << problem;
    // 1 1 3 on (001) at Cu K-alpha: the planes lie at 25.2 degrees to the surface, theta_B is 26.9.
    EXPECT_TRUE(PrepareStack(*tables, OnSubstrate(test::GaAs(), {}), Reflection(1, 1, 3), messages, &problem));
    // 1 1 1 meets its planes at 54.7 degrees to the surface, beyond theta_B: low incidence misses.
    EXPECT_FALSE(PrepareStack(*tables, OnSubstrate(test::GaAs(), {}), Reflection(1, 1, 1), messages, &problem));
    EXPECT_NE(problem.find("miss"), std::string::npos) << problem;
    EXPECT_FALSE(PrepareStack(*tables, OnSubstrate(test::GaAs(), {}), Reflection(0, 0, 12), messages, &problem));
    EXPECT_NE(problem.find("No diffraction!"), std::string::npos) << problem;
}

}  // namespace
}  // namespace velarix
