#include "layers/stack_diffraction.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <cmath>
#include <cstdio>

#include "calculation/prepared_calculation.h"
#include "calculation/reflection_table.h"
#include "dynamical/dynamical_reflection.h"
#include "layers/cell_vectors.h"

namespace velarix {
namespace {

using Complex = std::complex<double>;

constexpr int SIGMA = 0;
constexpr int PI_POLARIZATION = 1;
constexpr double ANGSTROM_PER_NM = 10;
constexpr double MICRO = 1e6;

std::string NumberText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string HklText(const StackReflection& r) {
    return std::to_string(r.H) + " " + std::to_string(r.K) + " " + std::to_string(r.L);
}

// The reflection of one strained cell: susceptibilities from the Calculate action, the tilt of
// the planes from the cell's vectors.
std::optional<LayerReflection> ReflectFrom(const ElementTables& tables, const StrainedCell& strain,
                                           const std::string& name, const SurfaceIndices& surface,
                                           const StackReflection& r, Reporter& messages, std::string* problem) {
    auto refuse = [&](std::string message) -> std::optional<LayerReflection> {
        if (problem != nullptr) *problem = name + ": " + message;
        return std::nullopt;
    };
    const CrystalStructure structure = StructureFromRecord(strain.Cell);
    DynamicalCalculation calculation(tables, &structure, NumberText(r.EnergyKev), NumberText(r.Temperature), messages,
                                     r.Anomalous);
    if (calculation.Outcome() != CalculationOutcome::Completed) return refuse("the calculation stopped.");

    const CellVectors vectors = CartesianCell(strain.Cell);
    const Vector3 g = ReciprocalVector(vectors, r.H, r.K, r.L);
    const Vector3 n = SurfaceNormal(strain.Cell, surface);
    const double along = Dot(g, n) / Norm(g);
    if (!(along > 1e-12))
        return refuse(HklText(r) + " does not point out of the surface; a Bragg reflection needs h k l on the side "
                                   "of the surface normal (h.n > 0).");

    LayerReflection layer;
    layer.Name = name;
    layer.Strain = strain;
    layer.PlaneTilt = std::acos(std::min(1.0, along));
    layer.Asymmetry = (r.Side == Incidence::High ? 1.0 : -1.0) * layer.PlaneTilt;
    const double alphaDegrees = layer.Asymmetry / RADIANS_PER_DEGREE;
    const CrystalPlate plate{DiffractionGeometry::Bragg, alphaDegrees, std::nullopt};
    for (const int polarization : {SIGMA, PI_POLARIZATION}) {
        const DynamicalReflection reflection = calculation.Evaluate(r.H, r.K, r.L, plate, polarization, messages);
        if (reflection.Reflection.Outcome == CalculationOutcome::NoDiffraction)
            return refuse(HklText(r) + ": No diffraction!");
        if (!reflection.Input) return refuse(HklText(r) + ": the calculation stopped.");
        std::string why;
        const std::optional<TwoBeamCase> c = PrepareTwoBeam(*reflection.Input, &why);
        if (!c) return refuse(HklText(r) + ": " + why);
        (polarization == SIGMA ? layer.Sigma : layer.Pi) = *c;
        layer.Spacing = reflection.Reflection.Values[SPACING_FIELD];
        layer.BraggAngle = reflection.Input->BraggAngle;
    }
    return layer;
}

// Where the layer meets its planes at the substrate's Bragg angle, in the scan: the offset to
// subtract from Delta, radians.
double LayerOffset(const LayerReflection& layer, const LayerReflection& substrate, StackScanKind kind) {
    double offset = layer.BraggAngle - substrate.BraggAngle;
    if (kind == StackScanKind::Omega) offset += layer.Asymmetry - substrate.Asymmetry;
    return offset;
}

// What makes two layers' cases the same, as a key that sorts: equal keys, equal cases.
using CaseKey = std::array<double, 18>;
CaseKey KeyOfCases(const TwoBeamCase& sigma, const TwoBeamCase& pi) {
    CaseKey key{};
    std::size_t i = 0;
    for (const TwoBeamCase* c : {&sigma, &pi})
        for (const double value : {c->BraggAngle, c->Gamma0, c->GammaH, c->Chi0.real(), c->Chi0.imag(),
                                   c->CouplingH.real(), c->CouplingH.imag(), c->CouplingMinusH.real(),
                                   c->CouplingMinusH.imag()})
            key[i++] = value;
    return key;
}

}  // namespace

std::optional<PreparedStack> PrepareStack(const ElementTables& tables, const LayerStack& stack,
                                          const StackReflection& reflection, Reporter& messages,
                                          std::string* problem, const std::atomic<bool>* cancel) {
    auto refuse = [&](std::string message) -> std::optional<PreparedStack> {
        if (problem != nullptr) *problem = std::move(message);
        return std::nullopt;
    };
    if (reflection.H == 0 && reflection.K == 0 && reflection.L == 0) return refuse(std::string(FORWARD_BEAM_MESSAGE));
    const std::vector<const StackLayer*> layers = ExpandLayers(stack);
    const LatticeFamily family = FamilyOf(stack.Substrate.Structure);
    if (!layers.empty())
        if (auto unsupported = UnsupportedSurface(family, stack.Surface)) return refuse(*unsupported);

    PreparedStack prepared;
    prepared.Reflection = reflection;
    const double substrateA = stack.Substrate.Structure.A * ThermalScale(stack.Substrate.Structure, reflection.Temperature);
    std::string why;
    const auto substrateStrain = StrainCell(stack.Substrate, stack.Surface, reflection.Temperature, substrateA, 1.0, &why);
    if (!substrateStrain) return refuse(why);
    auto substrate = ReflectFrom(tables, *substrateStrain, "the substrate " + stack.Substrate.Name, stack.Surface,
                                 reflection, messages, problem);
    if (!substrate) return std::nullopt;
    substrate->Name = stack.Substrate.Name;
    substrate->LatticeLaw = stack.Substrate.LatticeLaw;
    prepared.Substrate = std::move(*substrate);

    double inPlaneBelow = substrateA;
    // The first layer of each material and strained cell, found in log time: a stack of 10^5
    // distinct layers must not compare each with all before it.
    using CellKey = std::tuple<std::string, double, double, double, double, double, double>;
    std::map<CellKey, std::size_t> firstOfCell;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        const StackLayer& layer = *layers[i];
        const std::string label = "layer " + std::to_string(i + 1) + " (" + layer.Material.Name + ")";
        if (FamilyOf(layer.Material.Structure) != family)
            return refuse(label + " is not of the substrate's crystal system (cubic or hexagonal) and cannot grow on it.");
        if (!(layer.ThicknessNm >= 0)) return refuse(label + ": the thickness must not be negative.");
        if (!(layer.Relaxation >= 0 && layer.Relaxation <= 1))
            return refuse(label + ": the relaxation must lie between 0 and 1.");
        const auto strain =
            StrainCell(layer.Material, stack.Surface, reflection.Temperature, inPlaneBelow, layer.Relaxation, &why);
        if (!strain) return refuse(label + ": " + why);
        inPlaneBelow = strain->InPlaneLattice;

        // A layer equal to one before it (a period of a superlattice) shares its calculation.
        std::optional<LayerReflection> reflected;
        const StructureRecord& cell = strain->Cell;
        const auto [earlier, first] = firstOfCell.try_emplace(
            CellKey{layer.Material.Name, cell.A, cell.B, cell.C, cell.Alpha, cell.Beta, cell.Gamma}, i);
        if (!first) reflected = prepared.Layers[earlier->second];
        if (!reflected) reflected = ReflectFrom(tables, *strain, label, stack.Surface, reflection, messages, problem);
        if (!reflected) return std::nullopt;
        reflected->Name = layer.Material.Name;
        reflected->LatticeLaw = layer.Material.LatticeLaw;
        reflected->ThicknessNm = layer.ThicknessNm;
        reflected->Relaxation = layer.Relaxation;
        reflected->Strain = *strain;
        prepared.Layers.push_back(std::move(*reflected));
    }

    auto centre = [&](const LayerReflection& layer, StackScanKind kind) {
        const double shift = ScanCentre(layer.Sigma, ScanKind::Angle) / MICRO;
        return (LayerOffset(layer, prepared.Substrate, kind) + shift) * ARCSECONDS_PER_RADIAN;
    };
    prepared.Substrate.PeakOmega = centre(prepared.Substrate, StackScanKind::Omega);
    prepared.Substrate.PeakOmegaTwoTheta = prepared.Substrate.PeakOmega;
    std::map<CaseKey, std::size_t> kindOfCases;
    for (LayerReflection& layer : prepared.Layers) {
        layer.PeakOmega = centre(layer, StackScanKind::Omega);
        layer.PeakOmegaTwoTheta = centre(layer, StackScanKind::OmegaTwoTheta);
        const auto [known, added] = kindOfCases.try_emplace(KeyOfCases(layer.Sigma, layer.Pi), prepared.Kinds.size());
        if (added) prepared.Kinds.push_back(prepared.KindOf.size());
        prepared.KindOf.push_back(known->second);
    }
    return prepared;
}

namespace {

// The coupling of one layer at one point: d/dz (D_0, D_h) = M (D_0, D_h) in the depth z,
// M = i k/2 [[0, C chi_-h/G_0], [C chi_h/G_h, -2 delta]] (the equations of
// dynamical/point_beams.h, D_0 and D_h taken relative to exp(i (K_0 + k (x_0* - gamma_0) n).r)
// and its reflected partner); at the Bragg angle's linear order the same as
// i k/2 [[chi_0/gamma_0, C chi_-h/gamma_0], [C chi_h/gamma_h, (chi_0 - a)/gamma_h]]. A multiple
// of the identity does not change the ratio X = D_h/D_0: only N = M - (tr M/2) and
// w^2 = -det N matter.
struct Coupling {
    Complex N11, M12, M21, W;
};

// The parts of M that do not depend on the point: i k/2 times chi_-h and chi_h without the
// polarization factor (zero when the reflection is not coupled at its Bragg angle).
struct LayerConstants {
    Complex HalfMinusH, HalfH;
    bool Pi = false;
};

LayerConstants ConstantsOf(const TwoBeamCase& c, double waveNumber) {
    const Complex kappa(0, waveNumber / 2.0);
    const double coupled = c.Coupled() ? 1.0 : 0.0;
    return {coupled * kappa * c.ChiMinusH, coupled * kappa * c.ChiH, c.Polarization == 1};
}

// sin x and cos x, which the curve needs once per layer and point: x reduced to |r| <= pi/4
// by pi/2 in three parts (Cody and Waite; the first two parts have 33 bits, so that n times
// them is exact while |n| < 2^20) and fdlibm's kernel polynomials of sin and cos on it, within
// a unit or two of the last place; beyond |x| = 1e5 the library's. Inlined, it makes the
// whole curve about a fifth faster than the library's sincos call did.
[[gnu::always_inline]] inline void SineCosine(double x, double& sine, double& cosine) {
    if (!(std::fabs(x) < 1e5)) {
        sine = std::sin(x);
        cosine = std::cos(x);
        return;
    }
    constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;
    constexpr double PI_OVER_TWO_1 = 1.57079632673412561417e+00, PI_OVER_TWO_2 = 6.07710050630396597660e-11,
                     PI_OVER_TWO_3 = 2.02226624871116645580e-21;
    // Adding and taking away 1.5 * 2^52 rounds to the nearest whole number.
    constexpr double ROUNDING = 6755399441055744.0;
    const double n = (x * TWO_OVER_PI + ROUNDING) - ROUNDING;
    const double r = ((x - n * PI_OVER_TWO_1) - n * PI_OVER_TWO_2) - n * PI_OVER_TWO_3;
    const double r2 = r * r;
    const double s =
        r + r * r2 *
                (-1.66666666666666324348e-01 +
                 r2 * (8.33333333332248946124e-03 +
                       r2 * (-1.98412698298579493134e-04 +
                             r2 * (2.75573137070700676789e-06 +
                                   r2 * (-2.50507602534068634195e-08 + r2 * 1.58969099521155010221e-10)))));
    const double c =
        1.0 - 0.5 * r2 +
        r2 * r2 *
            (4.16666666666666019037e-02 +
             r2 * (-1.38888888888741095749e-03 +
                   r2 * (2.48015872894767294178e-05 +
                         r2 * (-2.75573143513906633035e-07 +
                               r2 * (2.08757232129817482790e-09 + r2 * -1.13596475577881948265e-11)))));
    switch (static_cast<long long>(n) & 3) {
        case 0: sine = s, cosine = c; break;
        case 1: sine = c, cosine = -s; break;
        case 2: sine = -s, cosine = -c; break;
        default: sine = -c, cosine = s; break;
    }
}

[[gnu::always_inline]] inline Complex Exponential(Complex z) {
    const double scale = std::exp(z.real());
    double sine, cosine;
    SineCosine(z.imag(), sine, cosine);
    return {scale * cosine, scale * sine};
}

[[gnu::always_inline]] inline Coupling CouplingAt(const LayerConstants& k, const PointBeams& beams, double waveNumber) {
    const double half = waveNumber / 2.0;  // n11 = i k/2 delta
    const Complex n11(-half * beams.Delta.imag(), half * beams.Delta.real());
    const double factor = k.Pi ? beams.PiFactor : 1.0;
    const Complex m12 = (k.HalfMinusH * factor) * beams.InverseWeight0, m21 = (k.HalfH * factor) * beams.InverseWeightH;
    return {n11, m12, m21, PrincipalRoot(n11 * n11 + m12 * m21)};
}

// X at the top of a layer is (P + Q X) / (R + S X) of X at its bottom. The four numbers may
// all be scaled by one factor: the map stays the same.
struct Transfer {
    Complex P, Q, R, S;
    Complex Apply(Complex below) const { return (P + Q * below) / (R + S * below); }
};

// Over a step dz the ratio goes through the Moebius map of
// exp(M dz) = e^(m dz) (cosh(w dz) + sinh(w dz)/w N); the factor e^(m dz) cancels in the
// ratio. Written with e = exp(-2 w dz), Re(w dz) >= 0, every term stays bounded however thick
// and absorbing the layer: the map of (1 + e) + (1 - e)/w N, here multiplied through by w,
// which spares the division, except where w dz is small and (1 - e)/w is taken from its series.
[[gnu::always_inline]] inline Transfer TransferOf(const Coupling& c, double thicknessAngstrom) {
    const double dz = -thicknessAngstrom;  // from the bottom of the layer up to its top
    Complex w = c.W;
    Complex z = w * dz;
    if (z.real() < 0) {
        w = -w;
        z = -z;
    }
    const Complex e = Exponential(-2.0 * z);
    if (std::norm(z) < 1e-6) {
        const Complex cosine = 1.0 + e;
        const Complex sine = dz * (2.0 - z * (2.0 - z * (4.0 / 3.0 - z * (2.0 / 3.0))));
        return {sine * c.M21, cosine - sine * c.N11, cosine + sine * c.N11, sine * c.M12};
    }
    const Complex cosine = w * (1.0 + e);
    const Complex sine = 1.0 - e;
    return {sine * c.M21, cosine - sine * c.N11, cosine + sine * c.N11, sine * c.M12};
}

// The ratio X = U/V carried up through the layers as the pair (U, V), without a division per
// layer; a scaled map scales the pair, so it is brought back to order one now and then.
constexpr std::size_t LAYERS_PER_RESCALE = 8;

Complex CarryThroughLayers(std::span<const Transfer> transfers, std::span<const std::size_t> order, Complex x) {
    Complex u = x, v = 1.0;
    std::size_t sinceRescale = 0;
    for (const std::size_t t : order) {
        const Transfer& m = transfers[t];
        const Complex top = m.P * v + m.Q * u;
        v = m.R * v + m.S * u;
        u = top;
        if (++sinceRescale == LAYERS_PER_RESCALE) {
            sinceRescale = 0;
            const double scale =
                1.0 / (std::fabs(u.real()) + std::fabs(u.imag()) + std::fabs(v.real()) + std::fabs(v.imag()));
            u *= scale;
            v *= scale;
        }
    }
    return u / v;
}

// What a point of the curve needs that does not depend on the point.
struct CurveSetup {
    // A distinct layer's geometry: its Bragg angle, the incidence angle omega_B = theta_B + alpha
    // at which its own planes meet the beam at theta_B, its offset in the scan, and its
    // reciprocal vector over k along the surface and the inward normal; chi_0 (physicists').
    struct KindGeometry {
        double SinBragg, CosBragg, SinOmega, CosOmega, CosOffset, SinOffset, HAlong, HNormal;
        Complex Chi0;
    };
    struct Polarized {
        double Weight = 0;
        const TwoBeamCase* Substrate = nullptr;
        std::vector<LayerConstants> Constants;  // per distinct layer
    };
    double WaveNumber = 0;
    bool SharedBeams = false;  // omega-2theta: every layer with the substrate's vacuum beams
    std::vector<KindGeometry> Geometry;                      // per distinct layer
    std::vector<std::pair<std::size_t, double>> Transfers;  // distinct (layer, thickness in Å)
    std::vector<std::size_t> TransferOf;                    // per layer, from the substrate up
    std::vector<Polarized> Polarizations;                   // sigma, pi or both
};

CurveSetup SetUpCurve(const PreparedStack& stack, StackScanKind kind) {
    CurveSetup setup;
    const std::size_t kinds = stack.Kinds.size();
    setup.WaveNumber = AngleDeviation(stack.Substrate.Sigma, 0).WaveNumber;
    // Each distinct layer meets its planes at theta = theta_B,layer + (Delta - delta) with delta
    // its offset in the scan; a = 4 sin(theta_B) (sin(theta_B) - sin(theta_B + o)) as in
    // AngleDeviation, and the incident beam's sine and cosine at omega_B + o, with sin o and
    // cos o - 1 from Delta's sine and cosine, once per point.
    // In an omega-2theta scan a layer's reciprocal vector differs from the substrate's only
    // along the normal (the tilt of its planes is not seen), so every layer shares the
    // substrate's incident and reflected beams.
    setup.SharedBeams = kind == StackScanKind::OmegaTwoTheta;
    for (std::size_t j = 0; j < kinds; ++j) {
        const LayerReflection& layer = stack.Layers[stack.Kinds[j]];
        const double delta = LayerOffset(layer, stack.Substrate, kind);
        const double ratio = 2.0 * std::sin(layer.BraggAngle);  // lambda/d
        const double omega = layer.BraggAngle + layer.Asymmetry;
        setup.Geometry.push_back({std::sin(layer.BraggAngle), std::cos(layer.BraggAngle), std::sin(omega),
                                  std::cos(omega), std::cos(delta), std::sin(delta), ratio * std::sin(layer.Asymmetry),
                                  -ratio * std::cos(layer.Asymmetry), layer.Sigma.Chi0});
    }
    // The distinct pairs of layer and thickness (the layers of a superlattice's periods).
    std::map<std::pair<std::size_t, double>, std::size_t> transferOf;
    for (std::size_t l = 0; l < stack.Layers.size(); ++l) {
        const std::pair<std::size_t, double> key = {stack.KindOf[l], stack.Layers[l].ThicknessNm * ANGSTROM_PER_NM};
        const auto [found, added] = transferOf.try_emplace(key, setup.Transfers.size());
        if (added) setup.Transfers.push_back(key);
        setup.TransferOf.push_back(found->second);
    }
    const StackPolarization polarization = stack.Reflection.Polarization;
    for (const int p : {SIGMA, PI_POLARIZATION}) {
        if ((p == SIGMA && polarization == StackPolarization::Pi) ||
            (p == PI_POLARIZATION && polarization == StackPolarization::Sigma))
            continue;
        auto caseOf = [p](const LayerReflection& layer) -> const TwoBeamCase& {
            return p == SIGMA ? layer.Sigma : layer.Pi;
        };
        CurveSetup::Polarized polarized;
        polarized.Weight = polarization == StackPolarization::Unpolarized ? 0.5 : 1.0;
        polarized.Substrate = &caseOf(stack.Substrate);
        for (std::size_t j = 0; j < kinds; ++j)
            polarized.Constants.push_back(ConstantsOf(caseOf(stack.Layers[stack.Kinds[j]]), setup.WaveNumber));
        setup.Polarizations.push_back(std::move(polarized));
    }
    return setup;
}

// The points [begin, end) of the curve; each point's sigma part is added before its pi part.
void ComputeCurvePoints(const CurveSetup& setup, std::span<const double> offsetsArcsec, std::size_t begin,
                        std::size_t end, std::span<double> curve) {
    const std::size_t kinds = setup.Geometry.size();
    std::vector<PointBeams> beams(kinds);
    std::vector<Coupling> couplings(kinds);
    std::vector<Transfer> transferAtPoint(setup.Transfers.size());
    for (std::size_t i = begin; i < end; ++i) {
        const double delta = offsetsArcsec[i] / ARCSECONDS_PER_RADIAN;
        const double sinDelta = std::sin(delta), cosDelta = std::cos(delta);
        // The substrate's beams are those of either polarization's case.
        const Deviation below = AngleDeviation(*setup.Polarizations.front().Substrate, delta);
        bool valid = below.Beams->Valid();
        for (std::size_t j = 0; j < kinds; ++j) {
            const CurveSetup::KindGeometry& g = setup.Geometry[j];
            const double sinO = sinDelta * g.CosOffset - cosDelta * g.SinOffset;
            const double cosOMinusOne = (cosDelta * g.CosOffset + sinDelta * g.SinOffset) - 1.0;
            const double cosO = cosOMinusOne + 1.0;
            const double a = -4.0 * g.SinBragg * (g.SinBragg * cosOMinusOne + g.CosBragg * sinO);
            beams[j] = setup.SharedBeams ? BeamsSharingExit(*below.Beams, a, -1.0, g.Chi0)
                                         : BeamsAt(g.SinOmega * cosO + g.CosOmega * sinO,
                                                   g.CosOmega * cosO - g.SinOmega * sinO, g.HAlong, g.HNormal, a, -1.0,
                                                   g.Chi0);
            valid = valid && beams[j].Valid();
        }
        // Where a beam misses the surface nothing is reflected into vacuum.
        if (!valid) continue;
        for (const CurveSetup::Polarized& polarized : setup.Polarizations) {
            const TwoBeamCase& substrate = *polarized.Substrate;
            for (std::size_t j = 0; j < kinds; ++j)
                couplings[j] = CouplingAt(polarized.Constants[j], beams[j], setup.WaveNumber);
            for (std::size_t t = 0; t < setup.Transfers.size(); ++t)
                transferAtPoint[t] = TransferOf(couplings[setup.Transfers[t].first], setup.Transfers[t].second);
            const Complex x =
                CarryThroughLayers(transferAtPoint, setup.TransferOf, ThickBraggAmplitude(substrate, below));
            // The power reflected into vacuum over the power incident, with the beams above the
            // top surface: those of the top layer (the substrate's when bare).
            const PointBeams& top =
                setup.TransferOf.empty() ? *below.Beams : beams[setup.Transfers[setup.TransferOf.back()].first];
            curve[i] += polarized.Weight * std::norm(x) * std::fabs(top.GammaH) / top.Gamma0;
        }
    }
}

// Below this many layer-points a curve is not worth a second thread.
constexpr std::size_t MIN_LAYER_POINTS_FOR_THREADS = 20'000;
constexpr std::size_t POINTS_PER_SLICE = 250;

}  // namespace

Complex CarryThroughLayer(const TwoBeamCase& c, const Deviation& deviation, double thicknessAngstrom, Complex below) {
    const PointCoupling point = CouplingAtPoint(c, deviation);
    const Complex kappa(0, deviation.WaveNumber / 2.0);
    const Complex n11 = kappa * point.P / (2.0 * point.G0 * point.GH);
    const Complex m12 = kappa * point.CouplingMinusH / point.G0, m21 = kappa * point.CouplingH / point.GH;
    return TransferOf({n11, m12, m21, PrincipalRoot(n11 * n11 + m12 * m21)}, thicknessAngstrom).Apply(below);
}

std::vector<double> ComputeStackCurve(const PreparedStack& stack, StackScanKind kind,
                                      std::span<const double> offsetsArcsec, unsigned threads) {
    const CurveSetup setup = SetUpCurve(stack, kind);
    std::vector<double> curve(offsetsArcsec.size(), 0.0);
    // The points are independent: slices of them go to the cores, each point worked out
    // exactly as on one thread.
    const std::size_t work = offsetsArcsec.size() * std::max<std::size_t>(1, stack.Layers.size());
    ParallelSlices(offsetsArcsec.size(), POINTS_PER_SLICE, work < MIN_LAYER_POINTS_FOR_THREADS ? 1 : threads,
                   [&](std::size_t begin, std::size_t end) {
                       ComputeCurvePoints(setup, offsetsArcsec, begin, end, curve);
                   });
    return curve;
}

StackScanRange DefaultStackRange(const PreparedStack& stack, StackScanKind kind, OffsetUnit unit) {
    double low = stack.Substrate.PeakOmega, high = low;
    for (const LayerReflection& layer : stack.Layers) {
        const double peak = kind == StackScanKind::Omega ? layer.PeakOmega : layer.PeakOmegaTwoTheta;
        low = std::min(low, peak);
        high = std::max(high, peak);
    }
    const double width = ScanDarwinWidth(stack.Substrate.Sigma, ScanKind::Angle) / MICRO * ARCSECONDS_PER_RADIAN;
    const double margin = std::max(100.0, 10.0 * width);
    constexpr int POINTS = 2001;
    const double perArcsecond = UnitsPerArcsecond(unit);
    const double start = std::floor((low - margin) * perArcsecond), stop = std::ceil((high + margin) * perArcsecond);
    return {start, stop, (stop - start) / (POINTS - 1)};
}

}  // namespace velarix
