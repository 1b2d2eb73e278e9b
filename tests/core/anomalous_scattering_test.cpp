#include "core/anomalous_scattering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/physical_constants.h"
#include "tests/support/test_tables.h"

namespace velarix {
namespace {

constexpr int IRON = 26;  // any element from lithium up takes the Cromer-Liberman path
constexpr std::array<double, 5> NODES = {0.04691007703067, 0.23076534494716, 0.5, 1 - 0.23076534494716,
                                         1 - 0.04691007703067};

double Hartree(double kev) { return kev * HARTREE_PER_KEV; }

// An absorption edge whose cross section falls as (B/E')^3 above the edge, tabulated the way
// the published orbital tables are: points 1 to 5 descending over a wide range (the last
// below the edge, zero), points 6 to 10 where the substitution of the orbital's kind puts
// the quadrature nodes, point 11 just above the edge for kind 0. For it every kind's f'
// integral has a closed form, and ln(sigma) is linear in ln(E), so the interpolation is exact.
test::OrbitalFixture PowerLawOrbital(int kind, double edgeKev, double sigmaAtEdge, bool withEleventh = true) {
    const auto sigma = [&](double energy) {
        return energy < edgeKev ? 0.0 : sigmaAtEdge * std::pow(edgeKev / energy, 3);
    };
    test::OrbitalFixture orbital{edgeKev, kind, {}};
    for (const double multiple : {20.0, 10.0, 5.0, 2.5, 0.75})
        orbital.Points.push_back({multiple * edgeKev, sigma(multiple * edgeKev)});
    for (const double x : NODES) {
        const double energy = kind == 0 ? edgeKev / x : kind == 1 ? edgeKev / std::sqrt(x) : edgeKev / (x * x);
        orbital.Points.push_back({energy, sigma(energy)});
    }
    if (kind == 0 && withEleventh) orbital.Points.push_back({1.001 * edgeKev, sigma(1.001 * edgeKev)});
    return orbital;
}

// K1 * principal value of integral_B^inf E'^2 sigma(E') / (E^2 - E'^2) dE' for that edge.
double PowerLawFPrime(double edgeKev, double sigmaAtEdge, double energyKev) {
    const double b = Hartree(edgeKev), e = Hartree(energyKev), s = sigmaAtEdge * BOHR2_PER_BARN;
    return KRAMERS_KRONIG_FACTOR * b * b * b * s / (2 * e * e) * std::log(std::fabs(1 - e * e / (b * b)));
}

// sigma (barn) at the photon energy as f'' in electrons.
double FDoublePrimeOf(double sigmaBarn, double energyKev) {
    return sigmaBarn * BOHR2_PER_BARN * Hartree(energyKev) * SPEED_OF_LIGHT_AU / (4 * PI);
}

TEST(AnomalousScattering, HydrogenAndHeliumUseTheirFits) {
    const auto tables = test::MakeEmptyTables();
    RecordingReporter reporter;
    const AnomalousFactors hydrogen = ComputeAnomalousFactors(*tables, 1, 8047.9879, reporter);
    EXPECT_EQ(hydrogen.FPrime, 0);
    EXPECT_NEAR(hydrogen.FDoublePrime, 1.0728e-6, 1e-10);

    // The thresholds are in eV as passed in.
    struct Case {
        int Z;
        double EnergyEv;
        bool Absorbs;
    };
    for (const Case c : {Case{1, 0.0139, false}, Case{1, 0.014, true}, Case{2, 0.0249, false}, Case{2, 0.025, true},
                         Case{2, 8047.9879, true}}) {
        const AnomalousFactors factors = ComputeAnomalousFactors(*tables, c.Z, c.EnergyEv, reporter);
        EXPECT_EQ(factors.FPrime, 0);
        EXPECT_EQ(factors.FDoublePrime > 0, c.Absorbs) << c.Z << " at " << c.EnergyEv;
    }
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST(AnomalousScattering, NoOrbitalsLeaveOnlyTheCorrections) {
    auto tables = test::MakeEmptyTables();
    tables->FPrimeCorrection1[IRON] = 0.3;
    tables->FPrimeCorrection2[IRON] = 0.1;
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 8047.9879, reporter);
    EXPECT_NEAR(factors.FPrime, -0.2, 1e-15);
    EXPECT_EQ(factors.FDoublePrime, 0);
    EXPECT_TRUE(reporter.Messages.empty());
}

// The quadrature, the pairing of nodes with cross sections, the log terms and the
// interpolation together must reproduce the Kramers-Kronig integral of the power-law edge,
// whichever substitution the orbital's kind selects and on either side of the edge.
TEST(AnomalousScattering, QuadratureReproducesTheKramersKronigIntegral) {
    struct Case {
        int Kind;
        bool WithEleventh;
        double EnergyOverEdge;
        double Tolerance;  // relative: what five nodes achieve for this integrand
    };
    const Case cases[] = {
        // below the edge: g3 and the point-11 log term, which cancel analytically
        {0, false, 0.5, 1e-5}, {0, true, 0.5, 1e-5}, {0, true, 0.9, 5e-4},
        // above: g0 and the pole's log term
        {0, true, 1.05, 1e-5}, {0, true, 2.5, 3e-5}, {0, true, 4.0, 3e-4},
        // kind 1 below the edge, and above it with its subtraction and the log term
        {1, false, 0.5, 1e-5}, {1, false, 0.8, 1e-5}, {1, false, 1.2, 1e-4}, {1, false, 3.0, 1e-4},
        {2, false, 0.5, 1e-4}, {2, false, 1.2, 1e-4}, {2, false, 3.0, 1e-4},
    };
    constexpr double EDGE_KEV = 6.0, SIGMA_AT_EDGE = 5000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " eleventh " << c.WithEleventh << " E/B "
                                        << c.EnergyOverEdge);
        auto tables = test::MakeEmptyTables();
        test::AddOrbital(*tables, IRON, PowerLawOrbital(c.Kind, EDGE_KEV, SIGMA_AT_EDGE, c.WithEleventh));
        const double energyKev = c.EnergyOverEdge * EDGE_KEV;
        RecordingReporter reporter;
        const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, energyKev * 1000, reporter);

        const double expected = PowerLawFPrime(EDGE_KEV, SIGMA_AT_EDGE, energyKev);
        EXPECT_NEAR(factors.FPrime, expected, c.Tolerance * std::fabs(expected));
        const double sigma = energyKev < EDGE_KEV ? 0 : SIGMA_AT_EDGE * std::pow(EDGE_KEV / energyKev, 3);
        EXPECT_NEAR(factors.FDoublePrime, FDoublePrimeOf(sigma, energyKev),
                    1e-12 * FDoublePrimeOf(SIGMA_AT_EDGE, EDGE_KEV));
        EXPECT_TRUE(reporter.Messages.empty());
    }
}

TEST(AnomalousScattering, NodeOnThePoleTakesTheIntegrandsLimit) {
    // At E = 2B the middle node x = 1/2 sits exactly on the pole of g0; its limit s B / 4
    // for this edge, not a substitute, keeps f' on the Kramers-Kronig integral.
    constexpr double EDGE_KEV = 6.0, SIGMA_AT_EDGE = 5000.0;
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON, PowerLawOrbital(0, EDGE_KEV, SIGMA_AT_EDGE));
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 2 * EDGE_KEV * 1000, reporter);
    const double expected = PowerLawFPrime(EDGE_KEV, SIGMA_AT_EDGE, 2 * EDGE_KEV);
    EXPECT_NEAR(factors.FPrime, expected, 1e-5 * std::fabs(expected));
    EXPECT_TRUE(reporter.Messages.empty());
}

// The published tables give the quadrature points' energies to five digits, so that they lie a
// few parts in 1e5 off the nodes' energies, while their cross sections belong to the nodes.
// Paired naively with sigma(E), such a table puts a pole into f' beside every node energy
// above the edge (kind 1, without any subtraction, had a pole at the node itself). Scanned
// finely across each node energy, f' must stay on the Kramers-Kronig integral.
TEST(AnomalousScattering, NoPoleWhereTheTabulatedEnergiesMissTheNodes) {
    constexpr double EDGE_KEV = 6.0, SIGMA_AT_EDGE = 5000.0;
    const double offsets[] = {4e-5, -3e-5, 5e-5, -2e-5, 3e-5};
    for (const int kind : {0, 1, 2}) {
        const test::OrbitalFixture onNodes = PowerLawOrbital(kind, EDGE_KEV, SIGMA_AT_EDGE);
        test::OrbitalFixture rounded = onNodes;
        for (int i = 0; i < 5; ++i) rounded.Points[5 + i].first *= 1 + offsets[i];
        auto exact = test::MakeEmptyTables(), tables = test::MakeEmptyTables();
        test::AddOrbital(*exact, IRON, onNodes);
        test::AddOrbital(*tables, IRON, rounded);
        for (int node = 0; node < 5; ++node) {
            const double nodeEnergyKev = rounded.Points[5 + node].first;
            if (nodeEnergyKev < 1.02 * EDGE_KEV) continue;  // keep clear of the edge's own log term
            for (const double step : {-1e-3, -1e-4, -1e-5, -1e-6, 0.0, 1e-6, 1e-5, 1e-4, 1e-3}) {
                const double energyEv = nodeEnergyKev * (1 + step) * 1000;
                SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << energyEv << " eV");
                RecordingReporter reporter;
                const double fPrime = ComputeAnomalousFactors(*tables, IRON, energyEv, reporter).FPrime;
                EXPECT_NEAR(fPrime, ComputeAnomalousFactors(*exact, IRON, energyEv, reporter).FPrime, 1e-4);
                EXPECT_NEAR(fPrime, PowerLawFPrime(EDGE_KEV, SIGMA_AT_EDGE, energyEv / 1000), 1e-4);
                EXPECT_TRUE(reporter.Messages.empty());
            }
        }
    }
}

TEST(AnomalousScattering, OrbitalsAddUpAndTheCorrectionsApply) {
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON, PowerLawOrbital(0, 7.0, 3000));   // edge below the photon energy
    test::AddOrbital(*tables, IRON, PowerLawOrbital(2, 12.0, 800));   // edge above it
    tables->FPrimeCorrection1[IRON] = 0.25;
    tables->FPrimeCorrection2[IRON] = 0.05;
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 8000, reporter);
    const double expected = PowerLawFPrime(7.0, 3000, 8.0) + PowerLawFPrime(12.0, 800, 8.0) - 0.25 + 0.05;
    EXPECT_NEAR(factors.FPrime, expected, 1e-3 * std::fabs(expected));
    EXPECT_NEAR(factors.FDoublePrime, FDoublePrimeOf(3000 * std::pow(7.0 / 8.0, 3), 8.0), 1e-12);
}

TEST(AnomalousScattering, EdgesAllAboveThePhotonEnergyGiveNoAbsorption) {
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON, PowerLawOrbital(0, 9.0, 3000));
    test::AddOrbital(*tables, IRON, PowerLawOrbital(1, 10.0, 2000));
    test::AddOrbital(*tables, IRON, PowerLawOrbital(2, 11.0, 1000));
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 8000, reporter);
    EXPECT_EQ(factors.FDoublePrime, 0);
    const double expected =
        PowerLawFPrime(9.0, 3000, 8.0) + PowerLawFPrime(10.0, 2000, 8.0) + PowerLawFPrime(11.0, 1000, 8.0);
    EXPECT_NEAR(factors.FPrime, expected, 1e-3 * std::fabs(expected));
}

// An orbital of a kind without an integral keeps only the terms at or below its edge.
test::OrbitalFixture KindlessOrbital(double edgeKev, std::vector<std::pair<double, double>> points) {
    return {edgeKev, 7, std::move(points)};
}

TEST(AnomalousScattering, UnknownKindAddsOnlyItsEdgeTerms) {
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON, KindlessOrbital(9.0, {{9.0, 100}, {18.0, 12.5}, {36.0, 1.5625}}));
    tables->FPrimeCorrection1[IRON] = 0.5;
    tables->FPrimeCorrection2[IRON] = 0.125;
    RecordingReporter reporter;
    const AnomalousFactors below = ComputeAnomalousFactors(*tables, IRON, 8000, reporter);
    EXPECT_EQ(below.FPrime, -0.375);
    EXPECT_EQ(below.FDoublePrime, 0);

    const AnomalousFactors above = ComputeAnomalousFactors(*tables, IRON, 12000, reporter);
    const double e = Hartree(12.0), b = Hartree(9.0), sigma = 100 * std::pow(9.0 / 12.0, 3);
    const double logTerm = -KRAMERS_KRONIG_HALF_FACTOR * e * sigma * BOHR2_PER_BARN * std::log((e + b) / (e - b));
    EXPECT_NEAR(above.FPrime, logTerm - 0.375, 1e-12);
    EXPECT_NEAR(above.FDoublePrime, FDoublePrimeOf(sigma, 12.0), 1e-12);
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST(AnomalousScattering, PhotonEnergyExactlyAtTheEdgeCountsAsAbove) {
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON, KindlessOrbital(8.0, {{4.0, 800}, {8.0, 100}, {16.0, 12.5}}));
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 8000, reporter);
    // E - B is exactly 0, so the log term is ln(E + B) alone.
    const double e = Hartree(8.0);
    EXPECT_NEAR(factors.FPrime, -KRAMERS_KRONIG_HALF_FACTOR * e * 100 * BOHR2_PER_BARN * std::log(2 * e), 1e-12);
    EXPECT_NEAR(factors.FDoublePrime, FDoublePrimeOf(100, 8.0), 1e-12);
    EXPECT_TRUE(std::isfinite(factors.FPrime));
}

double Lagrange(const std::array<double, 3>& xs, const std::array<double, 3>& ys, double x) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        double term = ys[i];
        for (int j = 0; j < 3; ++j)
            if (j != i) term *= (x - xs[j]) / (xs[i] - xs[j]);
        sum += term;
    }
    return sum;
}

TEST(AnomalousScattering, LeadingZeroCrossSectionsAreLeftOutLaterOnesKept) {
    // Leading zeros (below the edge) would drag the interpolation to ln(sigma) = 0 if kept;
    // the power law is then reproduced exactly just above the edge.
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON,
                     KindlessOrbital(2.0, {{16.0, 1.5625}, {1.0, 0}, {4.0, 100}, {1.5, 0}, {2.0, 800}, {8.0, 12.5}}));
    RecordingReporter reporter;
    const AnomalousFactors nearEdge = ComputeAnomalousFactors(*tables, IRON, 2500, reporter);
    EXPECT_NEAR(nearEdge.FDoublePrime, FDoublePrimeOf(800 * std::pow(2.0 / 2.5, 3), 2.5), 1e-12);

    // A zero after a nonzero cross section stays in the table with ln(sigma) taken as 0.
    auto gap = test::MakeEmptyTables();
    test::AddOrbital(*gap, IRON, KindlessOrbital(0.5, {{1.0, 8}, {2.0, 0}, {3.0, 2}, {4.0, 1}, {5.0, 0.5}}));
    const AnomalousFactors inGap = ComputeAnomalousFactors(*gap, IRON, 2500, reporter);
    const double logSigma =
        Lagrange({std::log(1.0), std::log(2.0), std::log(3.0)}, {std::log(8.0), 0.0, std::log(2.0)}, std::log(2.5));
    EXPECT_NEAR(inGap.FDoublePrime, FDoublePrimeOf(std::exp(logSigma), 2.5), 1e-12);
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST(AnomalousScattering, EqualEnergiesKeepTheExchangeSortOrder) {
    // The exchange sort puts the 1 keV point first by swapping it with the first of the two
    // 2 keV points, which then lands behind the second; at 6 keV the window holds the later
    // one alone, so the order of the tie decides the cross section.
    auto tables = test::MakeEmptyTables();
    test::AddOrbital(*tables, IRON, KindlessOrbital(0.5, {{2.0, 300}, {2.0, 200}, {1.0, 900}, {4.0, 50}, {8.0, 9}}));
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 6000, reporter);
    const double logSigma = Lagrange({std::log(2.0), std::log(4.0), std::log(8.0)},
                                     {std::log(300.0), std::log(50.0), std::log(9.0)}, std::log(6.0));
    EXPECT_NEAR(factors.FDoublePrime, FDoublePrimeOf(std::exp(logSigma), 6.0), 1e-12);
}

TEST(AnomalousScattering, TooFewInterpolationPoints) {
    struct Case {
        std::vector<std::pair<double, double>> Points;
        double SigmaBarn;  // what the orbital absorbs at 10 keV
    };
    const Case cases[] = {
        {{{5.0, 300}}, 300},                              // one point: its value
        {{{1.0, 0}, {5.0, 300}}, 300},                    // one left after the leading zero
        {{{1.0, 0}, {5.0, 0}, {20.0, 0}}, 0},             // none left: no absorption
        {{}, 0},                                          // no points at all
        {{{5.0, 800}, {20.0, 12.5}}, 800 / 8.0},          // two points: a straight line in ln-ln, no message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Points.size());
        auto tables = test::MakeEmptyTables();
        test::AddOrbital(*tables, IRON, KindlessOrbital(4.0, c.Points));
        RecordingReporter reporter;
        const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 10000, reporter);
        EXPECT_NEAR(factors.FDoublePrime, FDoublePrimeOf(c.SigmaBarn, 10.0), 1e-12);
        EXPECT_TRUE(std::isfinite(factors.FPrime));
        const int nonzero = static_cast<int>(std::count_if(c.Points.begin(), c.Points.end(),
                                                           [](const auto& p) { return p.second != 0; }));
        if (nonzero < 2) {
            ASSERT_EQ(reporter.Messages.size(), 1u);
            EXPECT_EQ(reporter.Messages[0].Text, "Too few points, funct=y(1)");
            EXPECT_EQ(reporter.Messages[0].Icon, MessageIcon::Warning);
        } else {
            EXPECT_TRUE(reporter.Messages.empty());
        }
    }
}

std::vector<std::string> Texts(const RecordingReporter& reporter) {
    std::vector<std::string> texts;
    for (const Message& m : reporter.Messages) texts.push_back(m.Text);
    return texts;
}

TEST(AnomalousScattering, KindTwoGuardsReportAndGoOn) {
    // No photon energy: each of the five evaluations warns and yields 0.
    {
        auto tables = test::MakeEmptyTables();
        test::AddOrbital(*tables, IRON, PowerLawOrbital(2, 6.0, 5000));
        tables->FPrimeCorrection2[IRON] = 0.5;
        RecordingReporter reporter;
        const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 0, reporter);
        EXPECT_EQ(Texts(reporter), std::vector<std::string>(5, "e simeq 0"));
        EXPECT_EQ(factors.FPrime, 0.5);
        EXPECT_EQ(factors.FDoublePrime, 0);
    }
    // Zero quadrature cross sections below the edge equal sigma(E) = 0 there.
    {
        auto tables = test::MakeEmptyTables();
        auto orbital = PowerLawOrbital(2, 12.0, 5000);
        for (int t = 5; t < 10; ++t) orbital.Points[t].second = 0;
        test::AddOrbital(*tables, IRON, orbital);
        RecordingReporter reporter;
        const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 8000, reporter);
        EXPECT_EQ(Texts(reporter), std::vector<std::string>(5, "Factor cancels"));
        EXPECT_EQ(factors.FPrime, 0);
    }
    // E = 4B puts the middle node x = 1/2 exactly on E^2 x^3 = B^2 / x. Its tabulated point
    // moved far off E (a table not made for these nodes) leaves the node in place with the
    // interpolated cross section at its energy; there the integrand's limit stands in, with
    // nothing to report, where the denominator's guard once substituted a value.
    {
        auto tables = test::MakeEmptyTables();
        auto orbital = PowerLawOrbital(2, 2.0, 5000);
        orbital.Points[7] = {7.0, 5000 * std::pow(2.0 / 7.0, 3)};
        test::AddOrbital(*tables, IRON, orbital);
        RecordingReporter reporter;
        const AnomalousFactors factors = ComputeAnomalousFactors(*tables, IRON, 8000, reporter);
        EXPECT_TRUE(reporter.Messages.empty());
        EXPECT_NEAR(factors.FPrime, PowerLawFPrime(2.0, 5000, 8.0), 1e-4 * std::fabs(PowerLawFPrime(2.0, 5000, 8.0)));
    }
}

TEST(AnomalousScattering, KindTwoIntegrandChecksInOrder) {
    struct Case {
        double X, Sigma, Energy, Binding, SigmaAtEnergy;
        const char* Message;  // nullptr: none
        double Value;
    };
    const double b = 2, e = 5;
    const Case cases[] = {
        {0, 1e-5, e, b, 2e-5, "Demo. overflow", 0},
        {1e-32, 1e-5, 0, b, 1e-5, "Demo. overflow", 0},     // before the energy check
        {0.5, 1e-5, 0, b, 1e-5, "e simeq 0", 0},            // before the cancellation check
        {0.5, 1e-5, 1e-32, b, 2e-5, "e simeq 0", 0},
        {0.5, 3e-5, 4 * b, b, 3e-5, "Factor cancels", -2 * 3e-5 * b / 0.125},  // before the denominator
        {0.5, 3e-5, 4 * b, b, 1e-5, "Denom. zero", -2 * 3e-5 * b / 0.125},
        {0.5, 3e-5, e, b, 1e-5, nullptr,
         2 * (3e-5 * b * b * b / 0.0625 - 1e-5 * b * e * e) / (e * e * 0.125 - b * b / 0.5)},
    };
    for (const Case& c : cases) {
        RecordingReporter reporter;
        const double value = KindTwoIntegrand(c.X, c.Sigma, c.Energy, c.Binding, c.SigmaAtEnergy, reporter);
        EXPECT_DOUBLE_EQ(value, c.Value) << (c.Message ? c.Message : "formula");
        if (c.Message) {
            EXPECT_EQ(Texts(reporter), std::vector<std::string>{c.Message});
        } else {
            EXPECT_TRUE(reporter.Messages.empty());
        }
    }
}

TEST(AitkenInterpolate, QuadraticThroughTheBracketingWindow) {
    // Cubic data, so each answer shows which three points were used.
    const std::array<double, 5> xs = {1, 2, 3, 4, 5};
    std::array<double, 5> ys{};
    for (int i = 0; i < 5; ++i) ys[i] = xs[i] * xs[i] * xs[i];
    const std::array<double, 5> rx = {xs[4], xs[3], xs[2], xs[1], xs[0]};
    const std::array<double, 5> ry = {ys[4], ys[3], ys[2], ys[1], ys[0]};
    // The window is the point before the bracketing interval and the interval itself, kept
    // inside the table; a descending table brackets from the other side.
    struct Case {
        double X;
        int Ascending, Descending;  // first of the three points used, as an index into xs
    };
    const Case cases[] = {{0.5, 0, 0}, {1.0, 0, 0}, {1.5, 0, 0}, {2.0, 0, 1}, {2.5, 0, 1}, {3.0, 0, 2},
                          {3.5, 1, 2}, {4.0, 1, 2}, {4.5, 2, 2}, {5.0, 2, 2}, {6.0, 2, 2}};
    const auto throughWindow = [&](int start, double x) {
        return Lagrange({xs[start], xs[start + 1], xs[start + 2]}, {ys[start], ys[start + 1], ys[start + 2]}, x);
    };
    RecordingReporter reporter;
    for (const Case& c : cases) {
        EXPECT_NEAR(AitkenInterpolate(c.X, 5, xs.data(), ys.data(), reporter), throughWindow(c.Ascending, c.X), 1e-12)
            << c.X;
        EXPECT_NEAR(AitkenInterpolate(c.X, 5, rx.data(), ry.data(), reporter), throughWindow(c.Descending, c.X), 1e-12)
            << c.X;
    }
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST(AitkenInterpolate, ShortTables) {
    const std::array<double, 2> xs = {1, 3}, ys = {10, 20};
    RecordingReporter reporter;
    EXPECT_DOUBLE_EQ(AitkenInterpolate(2, 2, xs.data(), ys.data(), reporter), 15);
    EXPECT_DOUBLE_EQ(AitkenInterpolate(5, 2, xs.data(), ys.data(), reporter), 30);
    EXPECT_TRUE(reporter.Messages.empty());

    EXPECT_EQ(AitkenInterpolate(2, 1, xs.data(), ys.data(), reporter), 10);
    EXPECT_EQ(AitkenInterpolate(2, 0, xs.data(), ys.data(), reporter), 0);
    EXPECT_EQ(Texts(reporter), std::vector<std::string>(2, "Too few points, funct=y(1)"));
}

TEST(CrossSectionTerm, FitInLogEnergyTimesEnergy) {
    auto tables = test::MakeEmptyTables();
    struct Case {
        std::array<double, 4> Fit;
        double EnergyEv;
        double Sigma;  // barn
    };
    const Case cases[] = {
        {{std::log(2.0), 0.5, 0, 0}, 1000, 2},                         // L = 0
        {{std::log(2.0), 0.5, 0, 0}, 2000, std::pow(2.0, 1.5)},        // L = ln 2
        {{0, 0, 1, 1}, 1000 * std::exp(1.0), std::exp(2.0)},           // L = 1
        {{0, 0, 1, -1}, 1000 * std::exp(2.0), std::exp(4.0 - 8.0)},    // L = 2
    };
    for (const Case& c : cases) {
        for (int m = 0; m < 4; ++m) tables->CrossSectionFit2[IRON][m + 1] = c.Fit[m];
        EXPECT_NEAR(ComputeCrossSectionTerm(*tables, IRON, c.EnergyEv), c.EnergyEv * ELECTRONS_PER_BARN_EV * c.Sigma,
                    1e-13 * c.EnergyEv * c.Sigma * ELECTRONS_PER_BARN_EV)
            << c.EnergyEv;
    }
}

}  // namespace
}  // namespace velarix
