// Specular reflectivity against closed forms: a bare substrate is the Fresnel reflectivity of
// n = 1 - delta + i beta, total reflection ends at omega_c = sqrt(2 delta), one film's Kiessig
// fringes are 2 pi / t apart in q, a rough surface follows the Névot-Croce factor (and far above
// the critical angle the Debye-Waller-like exp(-q^2 sigma^2)), a film of no thickness and a
// roughness of 0 change nothing; resolution, footprint, scale and background act as stated.

#include "layers/specular_reflectivity.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double ENERGY_KEV = 8.048;
const double WAVELENGTH = HC_KEV_ANGSTROM / ENERGY_KEV;
const double K = TWO_PI / WAVELENGTH;

// Silicon-like and gold-like indices at 8 keV.
constexpr OpticalConstants SILICON{7.6e-6, 1.75e-7};
constexpr OpticalConstants GOLD{4.66e-5, 4.9e-6};

// The Fresnel reflectivity of one interface at the grazing angle, from n itself (to all orders).
double Fresnel(OpticalConstants optics, double omega) {
    const std::complex<double> n(1 - optics.Delta, optics.Beta);
    const double c = std::cos(omega), s = std::sin(omega);
    const std::complex<double> root = std::sqrt(n * n - c * c);
    return std::norm((s - root) / (s + root));
}

double Degrees(double radians) { return radians / RADIANS_PER_DEGREE; }

TEST(SpecularReflectivityTest, BareSubstrateIsTheFresnelReflectivity) {
    for (const OpticalConstants optics : {SILICON, GOLD}) {
        const SpecularReflectivity model({optics, 0, {}}, ENERGY_KEV);
        for (const double degrees : {0.01, 0.1, 0.2, 0.22, 0.3, 0.5, 1.0, 3.0, 10.0}) {
            const double omega = degrees * RADIANS_PER_DEGREE;
            EXPECT_NEAR(model.AtAngle(omega), Fresnel(optics, omega), 2e-5 * Fresnel(optics, omega)) << degrees;
        }
        EXPECT_EQ(model.AtAngle(0), 1.0);
    }
}

TEST(SpecularReflectivityTest, TotalReflectionEndsAtTheCriticalAngle) {
    const OpticalConstants transparent{SILICON.Delta, 0};
    const SpecularReflectivity model({transparent, 0, {}}, ENERGY_KEV);
    const double critical = std::sqrt(2 * transparent.Delta);  // radians
    EXPECT_NEAR(Degrees(critical), 0.2234, 0.0005);
    EXPECT_NEAR(model.AtAngle(0.999 * critical), 1.0, 1e-12);
    EXPECT_NEAR(model.AtAngle(0.5 * critical), 1.0, 1e-12);
    EXPECT_LT(model.AtAngle(1.001 * critical), 0.95);
    // Absorption rounds the edge: below it R < 1, and it falls steepest near omega_c.
    const SpecularReflectivity absorbing({SILICON, 0, {}}, ENERGY_KEV);
    EXPECT_LT(absorbing.AtAngle(0.9 * critical), 1.0);
    EXPECT_GT(absorbing.AtAngle(0.9 * critical), 0.9);
    double steepest = 0, where = 0;
    for (int i = 1; i < 400; ++i) {
        const double a = critical * (0.8 + 0.001 * i), b = a + 0.001 * critical;
        const double slope = absorbing.AtAngle(a) - absorbing.AtAngle(b);
        if (slope > steepest) steepest = slope, where = a;
    }
    EXPECT_NEAR(where / critical, 1.0, 0.01);
}

// The minima of R(q) between q0 and q1, each refined to a millionth of the interval.
std::vector<double> Minima(const SpecularReflectivity& model, double q0, double q1, int count) {
    auto at = [&](double q) { return model.AtNormalWaveVector(q / 2); };
    std::vector<double> minima;
    const double step = (q1 - q0) / count;
    for (int i = 1; i + 1 < count; ++i) {
        const double q = q0 + i * step;
        if (at(q) < at(q - step) && at(q) < at(q + step)) {
            double low = q - step, high = q + step;
            while (high - low > 1e-6 * (q1 - q0)) {
                const double a = low + (high - low) / 3, b = high - (high - low) / 3;
                (at(a) < at(b) ? high : low) = at(a) < at(b) ? b : a;
            }
            minima.push_back(0.5 * (low + high));
        }
    }
    return minima;
}

TEST(SpecularReflectivityTest, KiessigFringesOfOneFilmAreTwoPiOverItsThickness) {
    // The film's own q_z = sqrt(q^2 - q_c^2), q_c = 2 k sqrt(2 delta), steps by 2 pi / t from
    // one minimum to the next; far above the critical angle that is lambda / (2 t) in omega.
    const double criticalQ = 2 * K * std::sqrt(2 * GOLD.Delta);
    for (const double thicknessNm : {10.0, 25.0, 50.0}) {
        const double t = thicknessNm * 10;
        const ReflectingStack stack{SILICON, 0, {{GOLD, thicknessNm, 0}}};
        const SpecularReflectivity model(stack, ENERGY_KEV);
        const std::vector<double> minima = Minima(model, 0.2, 0.45, 4000);
        ASSERT_GE(minima.size(), 3u) << thicknessNm;
        auto inFilm = [&](double q) { return std::sqrt(q * q - criticalQ * criticalQ); };
        const double period = (inFilm(minima.back()) - inFilm(minima.front())) / static_cast<double>(minima.size() - 1);
        EXPECT_NEAR(period, TWO_PI / t, 0.005 * TWO_PI / t) << thicknessNm;

        const std::vector<double> far = Minima(model, 0.7, 1.0, 6000);
        ASSERT_GE(far.size(), 3u) << thicknessNm;
        auto omega = [](double q) { return std::asin(q * WAVELENGTH / (2 * TWO_PI)); };
        const double omegaPeriod = (omega(far.back()) - omega(far.front())) / static_cast<double>(far.size() - 1);
        EXPECT_NEAR(omegaPeriod, WAVELENGTH / (2 * t), 0.01 * omegaPeriod) << thicknessNm;
    }
}

TEST(SpecularReflectivityTest, RoughSurfaceFollowsTheNevotCroceFactor) {
    for (const double sigmaNm : {0.3, 0.5, 1.0}) {
        const SpecularReflectivity sharp({GOLD, 0, {}}, ENERGY_KEV);
        const SpecularReflectivity rough({GOLD, sigmaNm, {}}, ENERGY_KEV);
        const double sigma = sigmaNm * 10;
        for (const double degrees : {0.2, 0.5, 0.8, 1.5, 3.0}) {
            const double omega = degrees * RADIANS_PER_DEGREE;
            const double kz0 = K * std::sin(omega);
            const std::complex<double> n(1 - GOLD.Delta, GOLD.Beta);
            const std::complex<double> kz1 = K * std::sqrt(n * n - std::cos(omega) * std::cos(omega));
            const double factor = std::norm(std::exp(-2.0 * kz0 * kz1 * sigma * sigma));
            EXPECT_NEAR(rough.AtAngle(omega), sharp.AtAngle(omega) * factor, 1e-9 * sharp.AtAngle(omega))
                << sigmaNm << " nm at " << degrees;
            // Far above the critical angle the factor tends to exp(-q^2 sigma^2).
            if (degrees >= 3.0) {
                const double q = 2 * kz0;
                EXPECT_NEAR(rough.AtAngle(omega) / sharp.AtAngle(omega), std::exp(-q * q * sigma * sigma), 0.02);
            }
        }
    }
}

TEST(SpecularReflectivityTest, NoThicknessAndNoRoughnessChangeNothing) {
    const ReflectingStack bare{SILICON, 0, {}};
    const ReflectingStack withEmptyFilm{SILICON, 0, {{GOLD, 0, 0}}};
    const ReflectingStack film{SILICON, 0, {{GOLD, 12, 0}}};
    const ReflectingStack filmTiny{SILICON, 1e-9, {{GOLD, 12, 1e-9}}};
    const SpecularReflectivity a(bare, ENERGY_KEV), b(withEmptyFilm, ENERGY_KEV), c(film, ENERGY_KEV),
        d(filmTiny, ENERGY_KEV);
    for (int i = 0; i <= 100; ++i) {
        const double omega = 0.05 * i * RADIANS_PER_DEGREE;
        EXPECT_NEAR(b.AtAngle(omega), a.AtAngle(omega), 1e-12 * a.AtAngle(omega) + 1e-300) << omega;
        EXPECT_NEAR(d.AtAngle(omega), c.AtAngle(omega), 1e-9 * c.AtAngle(omega)) << omega;
    }
}

TEST(SpecularReflectivityTest, ResolutionFootprintScaleAndBackground) {
    const SpecularReflectivity model({GOLD, 0, {{SILICON, 20, 0}}}, ENERGY_KEV);
    const std::vector<double> twoTheta = {0.2, 0.6, 1.0, 2.0, 4.0};
    ReflectivityInstrument instrument;
    const std::vector<double> plain = ComputeReflectivityCurve(model, ReflectivityAxis::TwoTheta, twoTheta, instrument);
    for (std::size_t i = 0; i < twoTheta.size(); ++i)
        EXPECT_NEAR(plain[i], model.AtAngle(twoTheta[i] / 2 * RADIANS_PER_DEGREE), 1e-12 * plain[i]);
    // The axes name the same points.
    std::vector<double> omega, q;
    for (const double t : twoTheta) {
        omega.push_back(t / 2);
        q.push_back(2 * TWO_PI / WAVELENGTH * std::sin(t / 2 * RADIANS_PER_DEGREE));
    }
    const std::vector<double> inOmega = ComputeReflectivityCurve(model, ReflectivityAxis::Omega, omega, instrument);
    for (std::size_t i = 0; i < omega.size(); ++i) EXPECT_NEAR(inOmega[i], plain[i], 1e-12 * plain[i]);
    const std::vector<double> inQ = ComputeReflectivityCurve(model, ReflectivityAxis::Q, q, instrument);
    for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(inQ[i], plain[i], 1e-9 * plain[i]);

    instrument.Scale = 2;
    instrument.Background = 1e-7;
    instrument.SampleLengthMm = 10;
    instrument.BeamWidthMm = 0.1;
    const std::vector<double> corrected =
        ComputeReflectivityCurve(model, ReflectivityAxis::TwoTheta, twoTheta, instrument);
    for (std::size_t i = 0; i < twoTheta.size(); ++i) {
        const double w = twoTheta[i] / 2 * RADIANS_PER_DEGREE;
        const double share = std::min(1.0, 10 * std::sin(w) / 0.1);
        EXPECT_NEAR(corrected[i], 2 * plain[i] * share + 1e-7, 1e-12) << twoTheta[i];
    }
    EXPECT_LT(FootprintFactor(instrument, 0.1 * RADIANS_PER_DEGREE), 1.0);
    EXPECT_EQ(FootprintFactor(instrument, 1.0 * RADIANS_PER_DEGREE), 1.0);

    // A Gaussian resolution keeps a smooth curve and washes out fringes much finer than it.
    ReflectivityInstrument blurred;
    blurred.ResolutionDegrees = 0.05;
    const SpecularReflectivity thick({GOLD, 0, {{SILICON, 300, 0}}}, ENERGY_KEV);
    std::vector<double> fine;
    for (int i = 0; i <= 200; ++i) fine.push_back(1.5 + 0.0005 * i);
    const std::vector<double> sharpCurve = ComputeReflectivityCurve(thick, ReflectivityAxis::TwoTheta, fine, {});
    const std::vector<double> blurredCurve = ComputeReflectivityCurve(thick, ReflectivityAxis::TwoTheta, fine, blurred);
    auto turns = [](const std::vector<double>& c) {
        int count = 0;
        for (std::size_t i = 1; i + 1 < c.size(); ++i) count += (c[i] - c[i - 1]) * (c[i + 1] - c[i]) < 0;
        return count;
    };
    EXPECT_GE(turns(sharpCurve), 4);
    EXPECT_EQ(turns(blurredCurve), 0);
    const SpecularReflectivity bare({GOLD, 0, {}}, ENERGY_KEV);
    const double smooth = ComputeReflectivityCurve(bare, ReflectivityAxis::Omega, {2.0}, blurred)[0];
    EXPECT_NEAR(smooth, bare.AtAngle(2.0 * RADIANS_PER_DEGREE), 0.01 * smooth);
}

}  // namespace
}  // namespace velarix
