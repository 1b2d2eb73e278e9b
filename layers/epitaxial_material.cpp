#include "layers/epitaxial_material.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/number_format.h"
#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double LATTICE_TOLERANCE = 1e-6;  // relative, between equal lattice constants
constexpr double ANGLE_TOLERANCE = 1e-6;    // degrees
// Two sites pair when they lie closer than this in fractional coordinates: the u parameters of
// the wurtzites differ by about 0.005, those of different structure types by far more.
constexpr double SITE_PAIRING_DISTANCE = 0.05;

bool Same(double x, double y) { return std::fabs(x - y) <= LATTICE_TOLERANCE * std::max(std::fabs(x), std::fabs(y)); }
bool SameAngle(double x, double y) { return std::fabs(x - y) <= ANGLE_TOLERANCE; }

double Mix(double a, double b, double x) { return (1.0 - x) * a + x * b; }

// The fractional offset from p to q through the nearest lattice translation.
double Wrapped(double q, double p) { return q - p - std::round(q - p); }

double Distance(const AtomSite& a, const AtomSite& b) {
    const double dx = Wrapped(b.X, a.X), dy = Wrapped(b.Y, a.Y), dz = Wrapped(b.Z, a.Z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

LatticeFamily FamilyOf(const StructureRecord& cell) {
    const bool rightAlphaBeta = SameAngle(cell.Alpha, 90) && SameAngle(cell.Beta, 90);
    if (rightAlphaBeta && SameAngle(cell.Gamma, 90) && Same(cell.A, cell.B) && Same(cell.A, cell.C))
        return LatticeFamily::Cubic;
    if (rightAlphaBeta && SameAngle(cell.Gamma, 120) && Same(cell.A, cell.B)) return LatticeFamily::Hexagonal;
    return LatticeFamily::Other;
}

double ThermalScale(const StructureRecord& cell, double temperature) {
    return CellLengthScale(cell.ThermalLaw, cell.ExpansionCoefficient * EXPANSION_RECORD_TO_STRUCTURE, temperature);
}

namespace {

// The one element of a cell all of whose sites hold it; 0 when there are several (or none).
int SoleElement(const StructureRecord& cell) {
    int element = 0;
    for (const AtomSite& site : cell.Atoms) {
        if (element != 0 && site.AtomicNumber != element) return 0;
        element = site.AtomicNumber;
    }
    return element;
}

const AlloyBowing* BowingOf(const EpitaxialMaterial& first, const EpitaxialMaterial& second) {
    const int p = SoleElement(first.Structure), q = SoleElement(second.Structure);
    for (const AlloyBowing& bowing : ALLOY_BOWINGS)
        if (first.StructureType == bowing.StructureType &&
            ((p == bowing.FirstElement && q == bowing.SecondElement) ||
             (p == bowing.SecondElement && q == bowing.FirstElement)))
            return &bowing;
    return nullptr;
}

}  // namespace

std::optional<EpitaxialMaterial> MixAlloy(const EpitaxialMaterial& first, const EpitaxialMaterial& second, double x,
                                          std::string* problem) {
    auto refuse = [&](std::string message) -> std::optional<EpitaxialMaterial> {
        if (problem != nullptr) *problem = std::move(message);
        return std::nullopt;
    };
    if (!(x >= 0 && x <= 1)) return refuse("The fraction x of an alloy must lie between 0 and 1.");
    if (first.StructureType.empty() || first.StructureType != second.StructureType)
        return refuse("An alloy mixes two crystals of one structure type; " + first.Name + " is " +
                      (first.StructureType.empty() ? "of no known type" : first.StructureType) + ", " + second.Name +
                      " " + (second.StructureType.empty() ? "of no known type" : second.StructureType) + ".");
    const StructureRecord& a = first.Structure;
    const StructureRecord& b = second.Structure;
    if (a.Atoms.size() != b.Atoms.size())
        return refuse(first.Name + " and " + second.Name + " do not have the same number of sites.");

    EpitaxialMaterial alloy;
    alloy.Name = first.Name + ":" + second.Name + ":" + FormatNumber(x);
    alloy.StructureType = first.StructureType;
    StructureRecord& mixed = alloy.Structure;
    mixed.CrystalName = first.Structure.CrystalName + "(1-x)" + second.Structure.CrystalName + "(x)";
    mixed.A = Mix(a.A, b.A, x);
    mixed.B = Mix(a.B, b.B, x);
    mixed.C = Mix(a.C, b.C, x);
    mixed.Alpha = Mix(a.Alpha, b.Alpha, x);
    mixed.Beta = Mix(a.Beta, b.Beta, x);
    mixed.Gamma = Mix(a.Gamma, b.Gamma, x);
    alloy.LatticeLaw = VEGARD_LAW;
    if (const AlloyBowing* bowing = BowingOf(first, second); bowing != nullptr && FamilyOf(a) == LatticeFamily::Cubic) {
        const double bow = bowing->BetaAngstrom * x * (1.0 - x);
        mixed.A -= bow;
        mixed.B -= bow;
        mixed.C -= bow;
        alloy.LatticeLaw = bowing->Law;
    }
    mixed.DebyeTemperature = Mix(a.DebyeTemperature, b.DebyeTemperature, x);
    mixed.ExpansionCoefficient = Mix(a.ExpansionCoefficient, b.ExpansionCoefficient, x);
    const ElasticConstants& ea = first.Elastic;
    const ElasticConstants& eb = second.Elastic;
    // A constant one of the two lacks stays missing rather than becoming a fraction of the other.
    auto mixConstant = [&](double p, double q) { return p > 0 && q > 0 ? Mix(p, q, x) : 0.0; };
    alloy.Elastic = {mixConstant(ea.C11, eb.C11), mixConstant(ea.C12, eb.C12), mixConstant(ea.C13, eb.C13),
                     mixConstant(ea.C33, eb.C33), mixConstant(ea.C44, eb.C44)};

    std::vector<bool> taken(b.Atoms.size(), false);
    for (const AtomSite& site : a.Atoms) {
        std::size_t best = b.Atoms.size();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < b.Atoms.size(); ++j) {
            const double distance = Distance(site, b.Atoms[j]);
            if (!taken[j] && distance < bestDistance) {
                best = j;
                bestDistance = distance;
            }
        }
        if (!(bestDistance < SITE_PAIRING_DISTANCE))
            return refuse("The sites of " + first.Name + " and " + second.Name + " do not match.");
        taken[best] = true;
        const AtomSite& partner = b.Atoms[best];
        AtomSite shared = site;
        shared.X = site.X + x * Wrapped(partner.X, site.X);
        shared.Y = site.Y + x * Wrapped(partner.Y, site.Y);
        shared.Z = site.Z + x * Wrapped(partner.Z, site.Z);
        if (site.AtomicNumber == partner.AtomicNumber) {
            shared.Occupancy = Mix(site.Occupancy, partner.Occupancy, x);
            if (shared.Occupancy > 0) mixed.Atoms.push_back(shared);
            continue;
        }
        shared.Occupancy = (1.0 - x) * site.Occupancy;
        if (shared.Occupancy > 0) mixed.Atoms.push_back(shared);
        shared.AtomicNumber = partner.AtomicNumber;
        shared.Occupancy = x * partner.Occupancy;
        shared.DisplacementB = partner.DisplacementB;  // each element keeps its own temperature factor
        shared.DisplacementTemperature = partner.DisplacementTemperature;
        if (shared.Occupancy > 0) mixed.Atoms.push_back(shared);
    }
    return alloy;
}

}  // namespace velarix
