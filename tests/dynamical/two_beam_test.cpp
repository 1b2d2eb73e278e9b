// The two-beam theory against its closed forms, with fixed susceptibilities (Velarix's sign:
// Im chi <= 0 for absorption). No data file is needed.

#include "dynamical/two_beam.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/physical_constants.h"

namespace velarix {
namespace {

using Complex = std::complex<double>;

constexpr double ENERGY = 8048;  // eV
constexpr double THETA_111 = 14.221 * RADIANS_PER_DEGREE;
// Silicon 111 near 8 keV, and the same without absorption.
// With the origin of the sample structure F_111 = 4 f (1 - i) and F_-1-1-1 = 4 f (1 + i).
const Susceptibilities SILICON_111 = {{-15.13e-6, -0.347e-6}, {-5.915e-6, 5.565e-6}, {-5.565e-6, -5.915e-6}};
const Susceptibilities NO_ABSORPTION = {{-15.13e-6, 0}, {-8.0e-6, 0}, {-8.0e-6, 0}};

TwoBeamCase Prepare(const Susceptibilities& chi, CrystalPlate plate = {}, double theta = THETA_111,
                    int polarization = 0) {
    std::string problem;
    const auto c = PrepareTwoBeam({chi, theta, ENERGY, polarization, plate}, &problem);
    EXPECT_TRUE(c.has_value()) << problem;
    return *c;
}

double WaveNumber() { return TWO_PI * ENERGY / HC_EV_ANGSTROM; }

// The deviation a at the reduced angle eta.
Deviation AtEta(const TwoBeamCase& c, double eta) {
    const double halfWidth = 2.0 * c.CouplingModulus / std::sqrt(std::fabs(c.B()));
    return {c.CentreDeviation - eta * halfWidth, WaveNumber()};
}

double ReducedIntegral(const TwoBeamCase& c) {
    const DynamicalQuantities q = ComputeDynamicalQuantities(c);
    return q.IntegratedReflectivityMicroradians / (q.DarwinWidthMicroradians / 2.0);
}

// The plateau of total reflection, sampled in the incidence angle just inside and just
// outside the Darwin width around the refraction-shifted centre.
// The closed forms are those of the linear theory: its points keep the direction cosines
// of the Bragg angle (a curve's own points move them by 1e-4 to 1e-3 over a Darwin width) and
// its centre is at a_c = Re chi_0 (1 - 1/b).
void ExpectTotalReflectionOverDarwinWidth(const TwoBeamCase& c, double expectedWidth) {
    const double sine = std::sin(c.BraggAngle);
    const double linearCentre = c.Chi0.real() * (1 - 1 / c.B());
    const double centre = (std::asin(sine - linearCentre / (4 * sine)) - c.BraggAngle) * 1e6;
    const double width = ScanDarwinWidth(c, ScanKind::Angle);
    EXPECT_NEAR(width, expectedWidth, 1e-9 * expectedWidth);
    const double offsets[] = {centre - 0.999 * width / 2, centre, centre + 0.999 * width / 2,
                              centre - 1.002 * width / 2, centre + 1.002 * width / 2};
    std::vector<CurvePoint> points;
    for (const double offset : offsets) {
        const Deviation exact = AngleDeviation(c, offset * 1e-6);
        points.push_back(EvaluateTwoBeam(c, {exact.A, exact.WaveNumber}));
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(points[i].Reflectivity, 1.0, 1e-9) << "inside, point " << i;
    for (int i = 3; i < 5; ++i) EXPECT_LT(points[i].Reflectivity, 0.95) << "outside, point " << i;
}

TEST(ThickBraggCrystal, WithoutAbsorptionReflectsTotallyOverTheDarwinWidthWithIntegralEightThirds) {
    struct Case {
        const char* Name;
        Susceptibilities Chi;
        double Theta;
        int Polarization;
    };
    // A non-centrosymmetric crystal without absorption has chi_-h = conj(chi_h) != chi_h:
    // only the product chi_h chi_-h = |chi_h|^2 may enter.
    const Case cases[] = {
        {"centrosymmetric, sigma", NO_ABSORPTION, THETA_111, 0},
        {"centrosymmetric, pi", NO_ABSORPTION, THETA_111, 1},
        {"complex chi_h, sigma", {{-15e-6, 0}, {-3e-6, 4e-6}, {-3e-6, -4e-6}}, 0.6, 0},
        {"weak high-angle reflection, pi", {{-15e-6, 0}, {-0.5e-6, 0}, {-0.5e-6, 0}}, 1.2, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        const TwoBeamCase c = Prepare(test.Chi, {}, test.Theta, test.Polarization);
        const double polarization = test.Polarization == 1 ? std::fabs(std::cos(2 * test.Theta)) : 1.0;
        const double darwin = 2 * polarization * std::abs(test.Chi.ChiH) / std::sin(2 * test.Theta) * 1e6;
        ExpectTotalReflectionOverDarwinWidth(c, darwin);
        // The integral and the FWHM come from the curve of exact points, whose direction cosines
        // move with the angle: within 1e-3 of the linear theory's figures here.
        EXPECT_NEAR(ReducedIntegral(c), 8.0 / 3.0, 1e-3);
        const DynamicalQuantities q = ComputeDynamicalQuantities(c);
        EXPECT_NEAR(q.PeakReflectivity, 1.0, 1e-12);
        // R = (|eta| - sqrt(eta^2 - 1))^2 is 1/2 at |eta| = 3/(2 sqrt 2).
        EXPECT_NEAR(q.FwhmMicroradians / darwin, 3.0 / (2.0 * std::sqrt(2.0)), 1.5e-3);
        // The centre is shifted by -Re chi_0 / sin 2 theta_B towards larger angles.
        EXPECT_NEAR(q.ShiftMicroradians, -test.Chi.Chi0.real() / std::sin(2 * test.Theta) * 1e6, 1e-3 * q.ShiftMicroradians);
    }
}

TEST(ThickBraggCrystal, SiliconOneOneOneWithAbsorptionPeaksNearNinetyFourPercent) {
    const DynamicalQuantities q = ComputeDynamicalQuantities(Prepare(SILICON_111));
    EXPECT_NEAR(q.DarwinWidthMicroradians, 34.0, 1.5);
    EXPECT_NEAR(q.DarwinWidthArcseconds, q.DarwinWidthMicroradians * 1e-6 * 180 / PI * 3600, 1e-9);
    EXPECT_NEAR(q.ExtinctionLengthUm, 1.5, 0.1);
    EXPECT_NEAR(q.PeakReflectivity, 0.94, 0.02);
    // Absorption lowers the plateau and the integral below the values without it.
    EXPECT_LT(q.IntegratedReflectivityMicroradians, 8.0 / 3.0 * q.DarwinWidthMicroradians / 2);
    EXPECT_GT(q.IntegratedReflectivityMicroradians, 0.9 * 8.0 / 3.0 * q.DarwinWidthMicroradians / 2);
    // mu_0 = 2 pi Im chi_0 / lambda; a symmetric crystal: depth sin(theta_B) / (2 mu_0).
    const double mu0 = TWO_PI * 0.347e-6 / (HC_EV_ANGSTROM / ENERGY) * 1e4;  // 1/µm
    EXPECT_NEAR(q.AbsorptionDepthUm, std::sin(THETA_111) / (2 * mu0), 1e-9);
}

TEST(ThickBraggCrystal, EnergyScanMatchesTheAngleScanThroughTheBraggLaw) {
    const TwoBeamCase c = Prepare(SILICON_111);
    // Raising the energy at a fixed angle takes the crystal through the reflection as raising
    // the angle does: dE/E = dtheta / tan(theta_B).
    const double perMicroradian = ENERGY / std::tan(THETA_111) * 1e-6 * 1e3;  // meV per µrad
    EXPECT_NEAR(ScanDarwinWidth(c, ScanKind::Energy), ScanDarwinWidth(c, ScanKind::Angle) * perMicroradian, 1e-9 * 1e3);
    EXPECT_NEAR(ScanCentre(c, ScanKind::Energy), ScanCentre(c, ScanKind::Angle) * perMicroradian,
                1e-3 * ScanCentre(c, ScanKind::Energy));
    const double angles[] = {ScanCentre(c, ScanKind::Angle) + 10};
    const double energies[] = {ScanCentre(c, ScanKind::Energy) + 10 * perMicroradian};
    EXPECT_NEAR(ComputeRockingCurve(c, ScanKind::Angle, angles)[0].Reflectivity,
                ComputeRockingCurve(c, ScanKind::Energy, energies)[0].Reflectivity, 2e-3);
}

TEST(NonCentrosymmetricCrystal, ReflectivitiesOfHAndMinusHDifferByTheSquaredRatioOfTheModuli) {
    // GaAs 1 1 1 just above the As K edge: F_h = 4 (f_Ga - i f_As) and F_-h = 4 (f_Ga + i f_As)
    // differ in modulus through the large f'' of arsenic.
    const Susceptibilities gaas = {{-22.0e-6, -1.3e-6}, {-15.33e-6, 10.61e-6}, {-11.27e-6, -11.13e-6}};
    const Susceptibilities swapped = {gaas.Chi0, gaas.ChiMinusH, gaas.ChiH};
    const double theta = 9.18 * RADIANS_PER_DEGREE;
    const TwoBeamCase h = Prepare(gaas, {}, theta), minusH = Prepare(swapped, {}, theta);
    const double ratio = std::abs(gaas.ChiH) / std::abs(gaas.ChiMinusH);
    ASSERT_GT(std::fabs(ratio - 1), 0.1);
    // The widths depend on the product alone.
    EXPECT_DOUBLE_EQ(ScanDarwinWidth(h, ScanKind::Angle), ScanDarwinWidth(minusH, ScanKind::Angle));
    // R_amp = 2 gamma_0 C chi_h / (P + s), and P, s depend on the product: R_h/R_-h = |chi_h/chi_-h|^2
    // at every angle, as kinematic intensities |F_h|^2 / |F_-h|^2.
    for (const double eta : {-3.0, -1.0, -0.3, 0.0, 0.5, 1.0, 2.5}) {
        const double rh = EvaluateTwoBeam(h, AtEta(h, eta)).Reflectivity;
        const double rMinus = EvaluateTwoBeam(minusH, AtEta(minusH, eta)).Reflectivity;
        EXPECT_NEAR(rh / rMinus, ratio * ratio, 1e-9) << "eta " << eta;
    }
    // The same for a thin plate.
    const TwoBeamCase thinH = Prepare(gaas, {DiffractionGeometry::Bragg, 0, 0.01}, theta);
    const TwoBeamCase thinMinusH = Prepare(swapped, {DiffractionGeometry::Bragg, 0, 0.01}, theta);
    EXPECT_NEAR(EvaluateTwoBeam(thinH, AtEta(thinH, 0)).Reflectivity /
                    EvaluateTwoBeam(thinMinusH, AtEta(thinMinusH, 0)).Reflectivity,
                ratio * ratio, 1e-9);
}

TEST(ThinBraggCrystal, IntegralWithoutAbsorptionIsPiTanhA) {
    const TwoBeamCase thick = Prepare(NO_ABSORPTION);
    const double extinction = ComputeDynamicalQuantities(thick).ExtinctionLengthUm;
    for (const double a : {0.2, 1.0, 3.0}) {
        SCOPED_TRACE(a);
        const TwoBeamCase c = Prepare(NO_ABSORPTION, {DiffractionGeometry::Bragg, 0, a * extinction});
        EXPECT_NEAR(ReducedIntegral(c), PI * std::tanh(a), 3e-3 * PI * std::tanh(a));
        // Nothing is absorbed: what is not reflected goes through.
        for (const double eta : {-7.0, -1.2, -0.5, 0.0, 0.9, 4.0}) {
            const CurvePoint p = EvaluateTwoBeam(c, AtEta(c, eta));
            EXPECT_NEAR(p.Reflectivity + p.Transmission, 1.0, 1e-9) << "eta " << eta;
        }
    }
}

TEST(ThinBraggCrystal, ThinPlateIsKinematicAndThickPlateIsTheThickCrystal) {
    const TwoBeamCase thick = Prepare(NO_ABSORPTION);
    const double extinction = ComputeDynamicalQuantities(thick).ExtinctionLengthUm;
    // t << extinction length: R = (sin(A eta)/eta)^2 with A = t / extinction length.
    const double a = 0.01;
    const TwoBeamCase thin = Prepare(NO_ABSORPTION, {DiffractionGeometry::Bragg, 0, a * extinction});
    for (const double eta : {0.0, 5.0, 20.0, 100.0, 157.0, 250.0, -60.0}) {
        const double kinematic = eta == 0 ? a * a : std::pow(std::sin(a * eta) / eta, 2);
        EXPECT_NEAR(EvaluateTwoBeam(thin, AtEta(thin, eta)).Reflectivity, kinematic, 0.01 * a * a) << "eta " << eta;
    }

    // With absorption a plate many absorption depths thick is the thick crystal.
    const TwoBeamCase thickAbsorbing = Prepare(SILICON_111);
    const TwoBeamCase plate = Prepare(SILICON_111, {DiffractionGeometry::Bragg, 0, 1000});
    for (const double eta : {-4.0, -1.0, 0.0, 0.7, 1.1, 6.0})
        EXPECT_NEAR(EvaluateTwoBeam(plate, AtEta(plate, eta)).Reflectivity,
                    EvaluateTwoBeam(thickAbsorbing, AtEta(thickAbsorbing, eta)).Reflectivity, 1e-9)
            << "eta " << eta;
    // And the integrated reflectivity approaches the thick one as the plate grows.
    const double thickIntegral = ComputeDynamicalQuantities(thickAbsorbing).IntegratedReflectivityMicroradians;
    double previousGap = 1e9;
    for (const double t : {1.0, 3.0, 10.0, 40.0}) {
        const double integral =
            ComputeDynamicalQuantities(Prepare(SILICON_111, {DiffractionGeometry::Bragg, 0, t}))
                .IntegratedReflectivityMicroradians;
        const double gap = std::fabs(integral - thickIntegral);
        EXPECT_LT(gap, previousGap) << "t " << t;
        previousGap = gap;
    }
    EXPECT_LT(previousGap, 0.02 * thickIntegral);
}

TEST(AsymmetricBraggCrystal, IncidenceWidthScalesAsOneOverRootBAndExitWidthAsRootB) {
    const double theta = 20 * RADIANS_PER_DEGREE;
    const TwoBeamCase symmetric = Prepare(NO_ABSORPTION, {}, theta);
    const double symmetricWidth = ScanDarwinWidth(symmetric, ScanKind::Angle);
    for (const double alphaDegrees : {5.0, 12.0, 18.0}) {
        SCOPED_TRACE(alphaDegrees);
        const double alpha = alphaDegrees * RADIANS_PER_DEGREE;
        const double b = std::sin(theta + alpha) / std::sin(theta - alpha);  // |b|
        const TwoBeamCase steep = Prepare(NO_ABSORPTION, {DiffractionGeometry::Bragg, alphaDegrees, {}}, theta);
        // The reverse crystal (alpha -> -alpha) takes the reflected beam as its incident one: its
        // incidence width is the exit width of the first, sqrt|b| times the symmetric one.
        const TwoBeamCase grazing = Prepare(NO_ABSORPTION, {DiffractionGeometry::Bragg, -alphaDegrees, {}}, theta);
        EXPECT_NEAR(std::fabs(steep.B()), b, 1e-12 * b);
        ExpectTotalReflectionOverDarwinWidth(steep, symmetricWidth / std::sqrt(b));
        ExpectTotalReflectionOverDarwinWidth(grazing, symmetricWidth * std::sqrt(b));
        // From the curve of exact points, whose exit angle moves fastest towards grazing exit.
        EXPECT_NEAR(ReducedIntegral(steep), 8.0 / 3.0, 2e-2);
        // The centres move with the asymmetry: to first order a_c = Re chi_0 (1 - 1/b); with the
        // exact refraction of both beams, sqrt(gamma^2 + chi_0) - gamma, a_c = 2 |gamma_h|
        // (rho_0 + rho_h), which near grazing exit (2 degrees at 18) is 0.3 % further out.
        EXPECT_NEAR(ScanCentre(steep, ScanKind::Angle),
                    15.13e-6 * (1 + 1 / b) / (2 * std::sin(2 * theta)) * 1e6, 5e-3 * ScanCentre(steep, ScanKind::Angle));
        const auto rho = [](double g) { return std::sqrt(g * g - 15.13e-6) - g; };
        const double g0 = std::sin(theta + alpha), gh = std::sin(theta - alpha);
        const double exact = 2 * gh * (rho(g0) + rho(gh));
        EXPECT_NEAR(ScanCentre(steep, ScanKind::Angle),
                    (std::asin(std::sin(theta) - exact / (4 * std::sin(theta))) - theta) * 1e6,
                    1e-6 * ScanCentre(steep, ScanKind::Angle));
    }
}

TEST(SymmetricLaueCrystal, PendelloesungAtTwoThicknesses) {
    const double theta = THETA_111;
    auto laue = [&](double t) { return Prepare(NO_ABSORPTION, {DiffractionGeometry::Laue, 0, t}, theta); };
    // A = t / extinction length: at the exact Bragg position R = sin^2 A, T = cos^2 A.
    const double extinction = ComputeDynamicalQuantities(laue(1)).ExtinctionLengthUm;
    EXPECT_NEAR(extinction, (HC_EV_ANGSTROM / ENERGY) * std::cos(theta) / (PI * 8e-6) * 1e-4, 1e-12);
    EXPECT_NEAR(ScanCentre(laue(1), ScanKind::Angle), 0.0, 1e-12);  // no refraction shift
    for (const double a : {PI / 2, PI, 2.3}) {
        const TwoBeamCase c = laue(a * extinction);
        const CurvePoint p = EvaluateTwoBeam(c, AtEta(c, 0));
        EXPECT_NEAR(p.Reflectivity, std::pow(std::sin(a), 2), 1e-9) << "A " << a;
        EXPECT_NEAR(p.Transmission, std::pow(std::cos(a), 2), 1e-9) << "A " << a;
        // Off the Bragg position R = sin^2(A sqrt(1 + eta^2)) / (1 + eta^2), and R + T = 1.
        for (const double eta : {-3.0, 0.4, 1.5}) {
            const CurvePoint q = EvaluateTwoBeam(c, AtEta(c, eta));
            EXPECT_NEAR(q.Reflectivity, std::pow(std::sin(a * std::sqrt(1 + eta * eta)), 2) / (1 + eta * eta), 1e-9);
            EXPECT_NEAR(q.Reflectivity + q.Transmission, 1.0, 1e-9);
        }
    }
    // Integrated over eta: (pi/2) * integral_0^2A J0(x) dx (Zachariasen).
    for (const double a : {PI / 2, 6.0}) {
        const int n = 4000;
        double j0 = 0;
        for (int i = 0; i < n; ++i) j0 += std::cyl_bessel_j(0.0, (i + 0.5) * 2 * a / n) * 2 * a / n;
        EXPECT_NEAR(ReducedIntegral(laue(a * extinction)), PI / 2 * j0, 3e-3) << "A " << a;
    }
}

TEST(SymmetricLaueCrystal, AbsorptionTakesFromBothBeams) {
    const TwoBeamCase c = Prepare(SILICON_111, {DiffractionGeometry::Laue, 0, 20});
    const double mu0 = TWO_PI * 0.347e-6 / (HC_EV_ANGSTROM / ENERGY);  // 1/Å
    // Far from the reflection only the forward beam is left, attenuated along its path.
    const CurvePoint far = EvaluateTwoBeam(c, AtEta(c, 5000));
    EXPECT_NEAR(far.Transmission, std::exp(-mu0 * 20e4 / std::cos(THETA_111)), 1e-4);
    const CurvePoint centre = EvaluateTwoBeam(c, AtEta(c, 0));
    EXPECT_LT(centre.Reflectivity + centre.Transmission, 1.0);
    EXPECT_GT(centre.Reflectivity, 0.0);
}

TEST(PrepareTwoBeam, RefusesPlatesThatCannotWork) {
    struct Case {
        const char* Name;
        CrystalPlate Plate;
        std::string_view Message;
    };
    const double theta = 14.2;  // degrees
    const Case cases[] = {
        {"Bragg, alpha beyond theta_B", {DiffractionGeometry::Bragg, 14.3, {}}, MISSED_SURFACE_MESSAGE},
        {"Bragg, alpha below -theta_B", {DiffractionGeometry::Bragg, -14.3, {}}, MISSED_SURFACE_MESSAGE},
        {"Bragg, alpha equal to theta_B", {DiffractionGeometry::Bragg, 14.2, {}}, MISSED_SURFACE_MESSAGE},
        {"Laue, theta_B + alpha beyond 90", {DiffractionGeometry::Laue, 76.0, 10.0}, MISSED_SURFACE_MESSAGE},
        {"Laue, theta_B - alpha beyond 90", {DiffractionGeometry::Laue, -76.0, 10.0}, MISSED_SURFACE_MESSAGE},
        {"Laue without thickness", {DiffractionGeometry::Laue, 0, {}}, LAUE_NEEDS_THICKNESS_MESSAGE},
        {"zero thickness", {DiffractionGeometry::Bragg, 0, 0.0}, BAD_THICKNESS_MESSAGE},
        {"negative thickness", {DiffractionGeometry::Laue, 0, -5.0}, BAD_THICKNESS_MESSAGE},
    };
    for (const Case& test : cases) {
        std::string problem;
        const auto c =
            PrepareTwoBeam({SILICON_111, theta * RADIANS_PER_DEGREE, ENERGY, 0, test.Plate}, &problem);
        EXPECT_FALSE(c.has_value()) << test.Name;
        EXPECT_EQ(problem, test.Message) << test.Name;
    }
    // Just inside the limits works: the beams above the critical angle sqrt|Re chi_0| = 0.223
    // degrees, the thickness from 0.001 to 1e6 µm.
    std::string problem;
    EXPECT_TRUE(PrepareTwoBeam({SILICON_111, theta * RADIANS_PER_DEGREE, ENERGY, 0,
                                {DiffractionGeometry::Bragg, 13.95, {}}},
                               &problem));
    EXPECT_TRUE(PrepareTwoBeam({SILICON_111, theta * RADIANS_PER_DEGREE, ENERGY, 0,
                                {DiffractionGeometry::Laue, 75.5, 10.0}},
                               &problem));
    for (const double t : {MIN_THICKNESS_UM, MAX_THICKNESS_UM})
        EXPECT_TRUE(PrepareTwoBeam({SILICON_111, theta * RADIANS_PER_DEGREE, ENERGY, 0,
                                    {DiffractionGeometry::Laue, 0, t}},
                                   &problem))
            << t;
}

TEST(PrepareTwoBeam, RefusesPlatesThinnerThanANanometreOrThickerThanAMetre) {
    // Beyond a metre the phase k t overflowed into NaN; below a nanometre the curve spread over
    // radians and underflowed into empty cells.
    const double refused[] = {std::nan(""), INFINITY, -INFINITY, -1, 0, 1e-200, 9.9e-4, 1.01e6, 1e304};
    for (const auto geometry : {DiffractionGeometry::Bragg, DiffractionGeometry::Laue}) {
        for (const double t : refused) {
            std::string problem;
            EXPECT_FALSE(PrepareTwoBeam({SILICON_111, THETA_111, ENERGY, 0, {geometry, 0, t}}, &problem)) << t;
            EXPECT_EQ(problem, BAD_THICKNESS_MESSAGE) << t;
        }
    }
}

TEST(ThinCrystal, EveryNumberIsFiniteFromTheThinnestToTheThickestPlate) {
    for (const auto geometry : {DiffractionGeometry::Bragg, DiffractionGeometry::Laue}) {
        for (const double t : {MIN_THICKNESS_UM, 1.0, 1e3, MAX_THICKNESS_UM}) {
            const std::string name = std::string(geometry == DiffractionGeometry::Bragg ? "Bragg " : "Laue ") +
                                     std::to_string(t);
            const TwoBeamCase c = Prepare(SILICON_111, {geometry, 0, t});
            const DynamicalQuantities q = ComputeDynamicalQuantities(c);
            for (const double value : {q.ShiftMicroradians, q.DarwinWidthMicroradians, q.ExtinctionLengthUm,
                                       q.AbsorptionDepthUm, q.PeakReflectivity, q.IntegratedReflectivityMicroradians})
                EXPECT_TRUE(std::isfinite(value)) << name;
            const ScanRange range = DefaultScanRange(c, ScanKind::Angle);
            std::vector<double> offsets;
            for (int i = 0; i < DEFAULT_SCAN_POINTS; ++i) offsets.push_back(range.Start + i * range.Step);
            for (const CurvePoint& p : ComputeRockingCurve(c, ScanKind::Angle, offsets)) {
                ASSERT_TRUE(p.Reflectivity >= 0 && p.Reflectivity <= 1) << name << " R " << p.Reflectivity;
                ASSERT_TRUE(p.Transmission >= 0 && p.Transmission <= 1) << name << " T " << p.Transmission;
            }
        }
    }
    // A 10 nm plate is kinematic: its integral over the reduced angle is pi A, A = t over
    // the extinction length (the Zachariasen pi tanh A for small A), 2.1e-2 here. (The curve of
    // a thinner one spreads over tens of degrees, where its exact points no longer have the
    // direction cosines of the Bragg angle and the kinematic figure does not hold.)
    const TwoBeamCase thinnest = Prepare(SILICON_111, {DiffractionGeometry::Bragg, 0, 0.01});
    const double a = 0.01 / ComputeDynamicalQuantities(thinnest).ExtinctionLengthUm;
    EXPECT_NEAR(ReducedIntegral(thinnest), PI * a, 0.01 * PI * a);
}

TEST(PrepareTwoBeam, RefusesBeamsWithinTheCriticalAngleAndWarnsNearIt) {
    // silicon 1 1 1: theta_B = 14.221 degrees, critical angle sqrt(15.13e-6) = 0.2229 degrees.
    const double critical = std::sqrt(15.13e-6) / RADIANS_PER_DEGREE;
    struct Case {
        const char* Name;
        CrystalPlate Plate;
        const char* Refusal;   // nullptr: accepted
        const char* Warning;   // nullptr: no warning
    };
    const Case cases[] = {
        {"alpha = -theta_B to the printed digits", {DiffractionGeometry::Bragg, -14.22099999, {}},
         "incident beam meet the surface at", nullptr},
        {"incidence at half the critical angle", {DiffractionGeometry::Bragg, -14.221 + critical / 2, {}},
         "not above the critical angle of 0.22", nullptr},
        {"exit at half the critical angle", {DiffractionGeometry::Bragg, 14.221 - critical / 2, {}},
         "reflected beam leave the surface at", nullptr},
        {"Laue, exit 0.1 degrees from the surface", {DiffractionGeometry::Laue, 75.679, 10.0},
         "reflected beam leave the surface at", nullptr},
        {"incidence at twice the critical angle", {DiffractionGeometry::Bragg, -14.221 + 2 * critical, {}}, nullptr,
         "The incident beam meets the surface at 0.44"},
        {"exit at four critical angles", {DiffractionGeometry::Bragg, 14.221 - 4 * critical, {}}, nullptr,
         "The reflected beam leaves the surface at 0.89"},
        {"incidence at six critical angles", {DiffractionGeometry::Bragg, -14.221 + 6 * critical, {}}, nullptr,
         nullptr},
        {"symmetric", {}, nullptr, nullptr},
    };
    for (const Case& test : cases) {
        std::string problem;
        const auto c = PrepareTwoBeam({SILICON_111, THETA_111, ENERGY, 0, test.Plate}, &problem);
        if (test.Refusal != nullptr) {
            EXPECT_FALSE(c.has_value()) << test.Name;
            EXPECT_NE(problem.find(test.Refusal), std::string::npos) << test.Name << ": " << problem;
            EXPECT_NE(problem.find("two-beam theory does not hold"), std::string::npos) << test.Name;
            continue;
        }
        ASSERT_TRUE(c.has_value()) << test.Name << ": " << problem;
        const std::string warning = GrazingWarning(*c);
        if (test.Warning == nullptr)
            EXPECT_EQ(warning, "") << test.Name;
        else
            EXPECT_EQ(warning.rfind(test.Warning, 0), 0u) << test.Name << ": " << warning;
    }
}

TEST(ScanRange, OffsetsKeepTheAngleWithinZeroToNinetyDegreesAndTheEnergyPositive) {
    const TwoBeamCase c = Prepare(SILICON_111);
    const double lowest = -THETA_111 * 1e6, highest = (PI / 2 - THETA_111) * 1e6;  // µrad
    struct Case {
        ScanKind Kind;
        double Start, Stop;
        bool Allowed;
    };
    const Case cases[] = {
        {ScanKind::Angle, -100, 100, true},
        {ScanKind::Angle, lowest * 0.999, highest, true},
        {ScanKind::Angle, lowest, 0, false},        // theta = 0
        {ScanKind::Angle, -1e9, 1e9, false},        // whole turns: the aliased peaks of the window
        {ScanKind::Angle, 0, highest * 1.001, false},
        {ScanKind::Energy, -1000, 1000, true},
        {ScanKind::Energy, -ENERGY * 1e3, 0, false},  // E = 0
        {ScanKind::Energy, -1e10, 0, false},
    };
    for (const Case& test : cases) {
        const std::string problem = ScanOffsetProblem(c, test.Kind, test.Start, test.Stop);
        EXPECT_EQ(problem.empty(), test.Allowed) << test.Start << " " << test.Stop << ": " << problem;
    }
    // Near backscattering the default range stops at 90 degrees.
    const TwoBeamCase back = Prepare(NO_ABSORPTION, {}, 89.99 * RADIANS_PER_DEGREE);
    for (const ScanKind kind : {ScanKind::Angle, ScanKind::Energy}) {
        const ScanRange range = DefaultScanRange(back, kind);
        EXPECT_EQ(ScanOffsetProblem(back, kind, range.Start, range.Stop), "");
        EXPECT_LT(range.Start, range.Stop);
    }
}

TEST(UncoupledReflection, ReflectsNothingAndHasNoFiniteLengthOrWidth) {
    // A forbidden reflection, and pi polarization at 2 theta_B = 90 degrees.
    const Susceptibilities forbidden = {SILICON_111.Chi0, {0, 0}, {0, 0}};
    const TwoBeamCase c = Prepare(forbidden, {DiffractionGeometry::Bragg, 0, 10.0});
    const DynamicalQuantities q = ComputeDynamicalQuantities(c);
    EXPECT_EQ(q.DarwinWidthMicroradians, 0);
    EXPECT_TRUE(std::isinf(q.ExtinctionLengthUm));
    EXPECT_EQ(q.PeakReflectivity, 0);
    EXPECT_EQ(q.IntegratedReflectivityMicroradians, 0);
    EXPECT_TRUE(std::isnan(q.FwhmMicroradians));
    const CurvePoint p = EvaluateTwoBeam(c, AtEta(c, 0));
    EXPECT_EQ(p.Reflectivity, 0);
    const double mu0 = TWO_PI * 0.347e-6 / (HC_EV_ANGSTROM / ENERGY);  // 1/Å
    EXPECT_NEAR(p.Transmission, std::exp(-mu0 * 10e4 / std::sin(THETA_111)), 1e-12);
    const TwoBeamCase pi = Prepare(SILICON_111, {}, PI / 4, 1);
    EXPECT_EQ(pi.CouplingModulus, 0);
    const ScanRange range = DefaultScanRange(pi, ScanKind::Angle);
    EXPECT_GT(range.Step, 0);
}

}  // namespace
}  // namespace velarix
