// Reflections of the library crystals, one structure family at a time, against structure factors
// worked out by hand.
//
// For each family the structure factor of a few reflections is written as a coefficient per
// element, F = sum over elements of c_Z * f_Z, from the positions that International Tables list
// for the family's Wyckoff sites (not from Velarix's symmetry expansion): in closed form for the
// cubic families, e.g. zincblende with A on 4a (0, 0, 0) and B on 4c (1/4, 1/4, 1/4) gives
// F = 4 (f_A + i^(h+k+l) f_B), and as a phase sum over the listed positions for the others. The
// f_Z are the program's own f0(2 pi / d) + f' (dispersive part) and f'' + f_compt (absorptive
// part) at Cu K-alpha1, so what is checked is the file's cell and sites and their expansion, not
// the scattering-factor tables. The temperature factor is switched off (Debye temperature 0, the
// atoms' own factors dropped), the cell is taken at the file's lattice constants (no thermal
// expansion), the polarization is sigma.
//
// The families the library holds (diamond type, zincblende, rock salt, fluorite, corundum, wurtzite,
// the 4H and 6H polytypes of SiC, the fcc, bcc and hcp metals, perovskite SrTiO3, calcite,
// alpha-quartz, lithium niobate, rutile and the KDP type) are checked on the library files;
// perovskite and wurtzite also on small test cells, quartz also on the example CIF.

#include <array>
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/anomalous_scattering.h"
#include "core/cell_geometry.h"
#include "core/form_factor.h"
#include "core/physical_constants.h"
#include "core/structure_factor.h"
#include "structure/cif_file.h"
#include "structure/crystal_structure.h"
#include "tests/support/generated_tables.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

constexpr double COPPER_K_ALPHA1_EV = 8047.98794;
constexpr int HYDROGEN = 1, LITHIUM = 3, BERYLLIUM = 4, CARBON = 6, NITROGEN = 7, OXYGEN = 8, FLUORINE = 9, SODIUM = 11, MAGNESIUM = 12,
              ALUMINIUM = 13, SILICON = 14, PHOSPHORUS = 15, CHLORINE = 17, POTASSIUM = 19, CALCIUM = 20,
              TITANIUM = 22, IRON = 26, NICKEL = 28, COPPER = 29, ZINC = 30, GALLIUM = 31, GERMANIUM = 32,
              ARSENIC = 33, SELENIUM = 34, STRONTIUM = 38, NIOBIUM = 41, MOLYBDENUM = 42, CADMIUM = 48, INDIUM = 49,
              ANTIMONY = 51, TELLURIUM = 52, BARIUM = 56, CERIUM = 58, TUNGSTEN = 74, PLATINUM = 78, GOLD = 79;

using Complex = std::complex<double>;
using Hkl = std::array<int, 3>;
using Position = std::array<double, 3>;
const Complex I(0, 1);

struct Term {
    int Z;
    Complex Coefficient;  // of f_Z in F
};

struct ReflectionCase {
    std::string path;
    Hkl hkl;
    std::vector<Term> terms;
    double spacing;  // d in Å from the cell's closed form
    double tolerance = 1e-9;  // relative to the size of F with every atom in phase
};

std::ostream& operator<<(std::ostream& out, const ReflectionCase& c) {
    return out << c.path.substr(c.path.find_last_of('/') + 1) << " " << c.hkl[0] << " " << c.hkl[1] << " " << c.hkl[2];
}

std::string Library(const char* file) { return test::SourceDir() + "/crystals/" + file; }
std::string Example(const char* file) { return test::SourceDir() + "/examples/" + file; }
std::string Fixture(const char* file) { return test::FixturePath(std::string("cif/") + file); }

double CubicSpacing(double a, Hkl hkl) {
    return a / std::sqrt(double(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]));
}

// 1/d^2 = (h^2 + k^2) / a^2 + l^2 / c^2 in tetragonal axes.
double TetragonalSpacing(double a, double c, Hkl hkl) {
    const auto [h, k, l] = hkl;
    return 1 / std::sqrt(double(h * h + k * k) / (a * a) + double(l * l) / (c * c));
}

// 1/d^2 = 4 (h^2 + h k + k^2) / (3 a^2) + l^2 / c^2 in hexagonal axes.
double HexagonalSpacing(double a, double c, Hkl hkl) {
    const auto [h, k, l] = hkl;
    return 1 / std::sqrt(4.0 * (h * h + h * k + k * k) / (3 * a * a) + double(l * l) / (c * c));
}

// sum over the positions of exp(2 pi i (h x + k y + l z)).
Complex PhaseSum(const std::vector<Position>& positions, Hkl hkl) {
    Complex sum = 0;
    for (const Position& r : positions) sum += std::exp(TWO_PI * I * (hkl[0] * r[0] + hkl[1] * r[1] + hkl[2] * r[2]));
    return sum;
}

// The positions of a site of I -4 2 d (No. 122) with the coordinates (x, y, z): the eight
// operations that International Tables list for the group, each with the centring translation
// (1/2, 1/2, 1/2). Sites on special positions repeat, so each distinct position is kept once.
std::vector<Position> TetragonalI42dOrbit(Position r) {
    const auto [x, y, z] = r;
    const std::vector<Position> operations = {{x, y, z},
                                              {-x, -y, z},
                                              {y, -x, -z},
                                              {-y, x, -z},
                                              {-x + 0.5, y, -z + 0.75},
                                              {x + 0.5, -y, -z + 0.75},
                                              {-y + 0.5, -x, z + 0.75},
                                              {y + 0.5, x, z + 0.75}};
    const auto same = [](const Position& p, const Position& q) {
        for (int i = 0; i < 3; ++i) {
            const double difference = p[i] - q[i];
            if (std::abs(difference - std::round(difference)) > 1e-9) return false;
        }
        return true;
    };
    std::vector<Position> orbit;
    for (const Position& t : {Position{0, 0, 0}, Position{0.5, 0.5, 0.5}})
        for (const Position& p : operations) {
            const Position shifted = {p[0] + t[0], p[1] + t[1], p[2] + t[2]};
            bool seen = false;
            for (const Position& q : orbit) seen = seen || same(q, shifted);
            if (!seen) orbit.push_back(shifted);
        }
    return orbit;
}

// The positions of a rhombohedral group's sites in hexagonal axes: each with the centring
// translations (0, 0, 0), (2/3, 1/3, 1/3), (1/3, 2/3, 2/3).
std::vector<Position> RhombohedralCentring(const std::vector<Position>& positions) {
    std::vector<Position> all;
    for (const Position& t :
         {Position{0, 0, 0}, Position{2.0 / 3, 1.0 / 3, 1.0 / 3}, Position{1.0 / 3, 2.0 / 3, 2.0 / 3}})
        for (const Position& r : positions) all.push_back({r[0] + t[0], r[1] + t[1], r[2] + t[2]});
    return all;
}

const double SILICON_A = 5.431020511, GERMANIUM_A = 5.658, DIAMOND_A = 3.56714, GAAS_A = 5.65325, INP_A = 5.8687,
             GAP_A = 5.4505, INAS_A = 6.0583, INSB_A = 6.479, GASB_A = 6.096,
             ZNSE_A = 5.667, CDTE_A = 6.481, ALAS_A = 5.6611, ALSB_A = 6.1355;

std::vector<ReflectionCase> Cases() {
    std::vector<ReflectionCase> cases;
    const auto sum = [](Hkl hkl) { return hkl[0] + hkl[1] + hkl[2]; };

    // Diamond type, origin choice 1: 8a at (0, 0, 0) and (1/4, 1/4, 1/4) plus the face centring,
    // F = 4 f (1 + i^(h+k+l)): 111 and 311 with a quarter-turn phase between the two fcc
    // lattices, 220 and 400 in phase, 200 forbidden by the d glide, 222 absent for spherical atoms.
    for (const auto& [file, z, a] :
         {std::tuple{"Si.cif", SILICON, SILICON_A}, std::tuple{"Ge.cif", GERMANIUM, GERMANIUM_A},
          std::tuple{"C-diamond.cif", CARBON, DIAMOND_A}})
        for (const Hkl hkl : {Hkl{1, 1, 1}, Hkl{2, 0, 0}, Hkl{2, 2, 0}, Hkl{3, 1, 1}, Hkl{2, 2, 2}, Hkl{4, 0, 0}})
            cases.push_back({Library(file), hkl, {{z, 4.0 * (1.0 + std::pow(I, sum(hkl)))}}, CubicSpacing(a, hkl)});

    // Zincblende, F -4 3 m, A on 4a, B on 4c: F = 4 (f_A + i^(h+k+l) f_B), so 111 = 4 (f_A - i f_B),
    // 200 = 222 = 4 (f_A - f_B), 220 = 400 = 4 (f_A + f_B), and -1 -1 -1 = 4 (f_A + i f_B).
    for (const auto& [file, a_z, b_z, a] :
         {std::tuple{"GaAs.cif", GALLIUM, ARSENIC, GAAS_A}, std::tuple{"InP.cif", INDIUM, PHOSPHORUS, INP_A},
          std::tuple{"GaP.cif", GALLIUM, PHOSPHORUS, GAP_A}, std::tuple{"InAs.cif", INDIUM, ARSENIC, INAS_A},
          std::tuple{"InSb.cif", INDIUM, ANTIMONY, INSB_A}, std::tuple{"GaSb.cif", GALLIUM, ANTIMONY, GASB_A},
          std::tuple{"ZnSe.cif", ZINC, SELENIUM, ZNSE_A}, std::tuple{"CdTe.cif", CADMIUM, TELLURIUM, CDTE_A},
          std::tuple{"AlAs.cif", ALUMINIUM, ARSENIC, ALAS_A}, std::tuple{"AlSb.cif", ALUMINIUM, ANTIMONY, ALSB_A}})
        for (const Hkl hkl : {Hkl{1, 1, 1}, Hkl{2, 0, 0}, Hkl{2, 2, 0}, Hkl{2, 2, 2}, Hkl{4, 0, 0}, Hkl{-1, -1, -1}})
            cases.push_back(
                {Library(file), hkl, {{a_z, 4.0}, {b_z, 4.0 * std::pow(I, sum(hkl))}}, CubicSpacing(a, hkl)});

    // Rock salt, F m -3 m, A on 4a, B on 4b (1/2, 1/2, 1/2): F = 4 (f_A + (-1)^(h+k+l) f_B).
    for (const auto& [file, a_z, b_z, a] :
         {std::tuple{"NaCl.cif", SODIUM, CHLORINE, 5.6402}, std::tuple{"LiF.cif", LITHIUM, FLUORINE, 4.0270},
          std::tuple{"KCl.cif", POTASSIUM, CHLORINE, 6.2931}, std::tuple{"MgO.cif", MAGNESIUM, OXYGEN, 4.213}})
        for (const Hkl hkl : {Hkl{1, 1, 1}, Hkl{2, 0, 0}, Hkl{2, 2, 0}, Hkl{3, 1, 1}})
            cases.push_back(
                {Library(file), hkl, {{a_z, 4.0}, {b_z, 4.0 * std::pow(-1.0, sum(hkl))}}, CubicSpacing(a, hkl)});

    // Fluorite, F m -3 m, A on 4a, the anion X (F, or O in ceria) on 8c (1/4, 1/4, 1/4) and
    // (3/4, 3/4, 3/4): F = 4 (f_A + 2 cos(pi (h+k+l) / 2) f_X): 111 = 4 f_A, 200 = 222 = 4 (f_A - 2 f_X),
    // 220 = 400 = 4 (f_A + 2 f_X).
    for (const auto& [file, a_z, x_z, a] :
         {std::tuple{"CaF2.cif", CALCIUM, FLUORINE, 5.4626}, std::tuple{"BaF2.cif", BARIUM, FLUORINE, 6.2001},
          std::tuple{"CeO2.cif", CERIUM, OXYGEN, 5.4110}})
        for (const Hkl hkl : {Hkl{1, 1, 1}, Hkl{2, 0, 0}, Hkl{2, 2, 0}, Hkl{2, 2, 2}, Hkl{4, 0, 0}})
            cases.push_back({Library(file),
                             hkl,
                             {{a_z, 4.0}, {x_z, 4.0 * (std::pow(I, sum(hkl)) + std::pow(I, 3 * sum(hkl)))}},
                             CubicSpacing(a, hkl)});

    // fcc metals, F m -3 m, 4a: F = 4 f for h, k, l all even or all odd, 0 for mixed ones (100, 210).
    // bcc metals, I m -3 m, 2a: F = 2 f for h + k + l even, 0 for odd (100, 111).
    const auto unmixed = [](Hkl hkl) { return (hkl[0] - hkl[1]) % 2 == 0 && (hkl[1] - hkl[2]) % 2 == 0; };
    for (const auto& [file, z, a, bodyCentred] :
         {std::tuple{"Al.cif", ALUMINIUM, 4.0494, false}, std::tuple{"Cu.cif", COPPER, 3.6150, false},
          std::tuple{"Ni.cif", NICKEL, 3.5238, false}, std::tuple{"Au.cif", GOLD, 4.0786, false},
          std::tuple{"Pt.cif", PLATINUM, 3.9231, false}, std::tuple{"Fe.cif", IRON, 2.8664, true},
          std::tuple{"W.cif", TUNGSTEN, 3.1648, true}, std::tuple{"Mo.cif", MOLYBDENUM, 3.1472, true}})
        for (const Hkl hkl : {Hkl{1, 0, 0}, Hkl{1, 1, 0}, Hkl{1, 1, 1}, Hkl{2, 0, 0}, Hkl{2, 1, 0}, Hkl{2, 1, 1}}) {
            const double f = bodyCentred ? (sum(hkl) % 2 == 0 ? 2.0 : 0.0) : (unmixed(hkl) ? 4.0 : 0.0);
            cases.push_back({Library(file), hkl, {{z, f}}, CubicSpacing(a, hkl)});
        }

    // hcp beryllium, P 63/m m c, 2c (1/3, 2/3, 1/4) and (2/3, 1/3, 3/4): 001 is forbidden by the
    // screw axis, 100 = -f, 110 = 2 f, 002 = -2 f. The file writes 1/3 and 2/3 to seven decimals,
    // so the phases agree to about 1e-6.
    for (const Hkl hkl : {Hkl{0, 0, 1}, Hkl{1, 0, 0}, Hkl{0, 0, 2}, Hkl{1, 0, 1}, Hkl{1, 1, 0}, Hkl{1, 0, 2}})
        cases.push_back({Library("Be.cif"),
                         hkl,
                         {{BERYLLIUM, PhaseSum({{1.0 / 3, 2.0 / 3, 0.25}, {2.0 / 3, 1.0 / 3, 0.75}}, hkl)}},
                         HexagonalSpacing(2.2856, 3.5832, hkl),
                         1e-6});

    // Cubic perovskite, P m -3 m, Sr on 1a, Ti on 1b (1/2, 1/2, 1/2), O on 3c (0, 1/2, 1/2),
    // (1/2, 0, 1/2), (1/2, 1/2, 0): 100 = f_Sr - f_Ti - f_O, 110 = f_Sr + f_Ti - f_O,
    // 111 = f_Sr - f_Ti + 3 f_O, 200 = f_Sr + f_Ti + 3 f_O, and 210 = f_Sr - f_Ti - f_O like 100.
    for (const auto& [path, a] :
         {std::tuple{Fixture("perovskite_family.cif"), 3.9}, std::tuple{Library("SrTiO3.cif"), 3.905}})
        for (const auto& [hkl, ti, o] : {std::tuple{Hkl{1, 0, 0}, -1.0, -1.0}, std::tuple{Hkl{1, 1, 0}, 1.0, -1.0},
                                         std::tuple{Hkl{1, 1, 1}, -1.0, 3.0}, std::tuple{Hkl{2, 0, 0}, 1.0, 3.0},
                                         std::tuple{Hkl{2, 1, 0}, -1.0, -1.0}})
            cases.push_back({path, hkl, {{STRONTIUM, 1.0}, {TITANIUM, ti}, {OXYGEN, o}}, CubicSpacing(a, hkl)});

    // Wurtzite, P 63 m c, both atoms on 2b (1/3, 2/3, z), (2/3, 1/3, z + 1/2): Zn at z = 0, O at u.
    const double u = 0.38;
    for (const Hkl hkl : {Hkl{1, 0, 0}, Hkl{0, 0, 2}, Hkl{1, 0, 1}, Hkl{1, 0, 2}, Hkl{1, 1, 0}, Hkl{0, 0, 1}})
        cases.push_back({Fixture("wurtzite_family.cif"),
                         hkl,
                         {{ZINC, PhaseSum({{1.0 / 3, 2.0 / 3, 0}, {2.0 / 3, 1.0 / 3, 0.5}}, hkl)},
                          {OXYGEN, PhaseSum({{1.0 / 3, 2.0 / 3, u}, {2.0 / 3, 1.0 / 3, u + 0.5}}, hkl)}},
                         HexagonalSpacing(3.25, 5.2, hkl)});

    // The wurtzites of the library, GaN and AlN, P 63 m c, metal and N on 2b at z = 0 and z = u:
    // 0 0 1 and 0 0 3 are forbidden by the screw axis, 1 1 0 has every atom in phase, 1 0 0 has
    // each 2b pair at a third of a turn, and 0 0 2, 1 0 1 and 1 0 3 depend on u. The files write 1/3
    // and 2/3 to seven decimals, so the phases agree to about 1e-6.
    for (const auto& [file, metal, a, c, u] : {std::tuple{"GaN.cif", GALLIUM, 3.189, 5.185, 0.377},
                                               std::tuple{"AlN.cif", ALUMINIUM, 3.112, 4.982, 0.3821}})
        for (const Hkl hkl : {Hkl{1, 0, 0}, Hkl{0, 0, 1}, Hkl{0, 0, 2}, Hkl{1, 0, 1}, Hkl{1, 0, 2}, Hkl{1, 1, 0},
                              Hkl{1, 0, 3}, Hkl{0, 0, 4}})
            cases.push_back({Library(file),
                             hkl,
                             {{metal, PhaseSum({{1.0 / 3, 2.0 / 3, 0}, {2.0 / 3, 1.0 / 3, 0.5}}, hkl)},
                              {NITROGEN, PhaseSum({{1.0 / 3, 2.0 / 3, u}, {2.0 / 3, 1.0 / 3, u + 0.5}}, hkl)}},
                             HexagonalSpacing(a, c, hkl),
                             1e-6});

    // The SiC polytypes, P 63 m c, with the sites of 2a (0, 0, z), (0, 0, z + 1/2) and 2b
    // (1/3, 2/3, z), (2/3, 1/3, z + 1/2) at the ideal heights of their stacking: 4H (ABAC) with Si at
    // z = 0 (2a) and 1/4 (2b) and each C 3/16 above its Si; 6H (ABCACB) with Si at 0 (2a), 1/6 and
    // 5/6 (2b) and each C 1/8 above its Si. 0 0 l with l odd is forbidden; 0 0 4 (4H) and 0 0 6 (6H)
    // reflect from the layers in phase, 1 0 l tells the stackings apart.
    const auto sites = [](const std::vector<std::pair<bool, double>>& list) {
        std::vector<Position> all;
        for (const auto& [onAxis, z] : list) {
            if (onAxis) {
                all.push_back({0, 0, z});
                all.push_back({0, 0, z + 0.5});
            } else {
                all.push_back({1.0 / 3, 2.0 / 3, z});
                all.push_back({2.0 / 3, 1.0 / 3, z + 0.5});
            }
        }
        return all;
    };
    const std::vector<Position> silicon4H = sites({{true, 0}, {false, 0.25}});
    const std::vector<Position> carbon4H = sites({{true, 0.1875}, {false, 0.4375}});
    for (const Hkl hkl : {Hkl{0, 0, 1}, Hkl{0, 0, 2}, Hkl{0, 0, 4}, Hkl{1, 0, 0}, Hkl{1, 0, 1}, Hkl{1, 0, 2},
                          Hkl{1, 0, 4}, Hkl{1, 1, 0}})
        cases.push_back({Library("SiC-4H.cif"),
                         hkl,
                         {{SILICON, PhaseSum(silicon4H, hkl)}, {CARBON, PhaseSum(carbon4H, hkl)}},
                         HexagonalSpacing(3.08, 10.081, hkl),
                         1e-6});
    const std::vector<Position> silicon6H = sites({{true, 0}, {false, 1.0 / 6}, {false, 5.0 / 6}});
    const std::vector<Position> carbon6H = sites({{true, 0.125}, {false, 7.0 / 24}, {false, 23.0 / 24}});
    for (const Hkl hkl : {Hkl{0, 0, 3}, Hkl{0, 0, 6}, Hkl{1, 0, 1}, Hkl{1, 0, 2}, Hkl{1, 0, 3}, Hkl{1, 0, 5},
                          Hkl{1, 1, 0}, Hkl{1, 1, 6}})
        cases.push_back({Library("SiC-6H.cif"),
                         hkl,
                         {{SILICON, PhaseSum(silicon6H, hkl)}, {CARBON, PhaseSum(carbon6H, hkl)}},
                         HexagonalSpacing(3.0810, 15.1248, hkl),
                         1e-6});

    // Corundum, R -3 c in hexagonal axes: Al on 12c (0, 0, z), (0, 0, -z + 1/2), (0, 0, -z),
    // (0, 0, z + 1/2); O on 18e (x, 0, 1/4), (0, x, 1/4), (-x, -x, 1/4), (-x, 0, 3/4), (0, -x, 3/4),
    // (x, x, 3/4); each with the rhombohedral centring. 0 0 3 is forbidden by the c glide.
    const double zAl = 0.35216, xO = 0.30624;
    const std::vector<Position> aluminium =
        RhombohedralCentring({{0, 0, zAl}, {0, 0, -zAl + 0.5}, {0, 0, -zAl}, {0, 0, zAl + 0.5}});
    const std::vector<Position> corundumOxygen = RhombohedralCentring(
        {{xO, 0, 0.25}, {0, xO, 0.25}, {-xO, -xO, 0.25}, {-xO, 0, 0.75}, {0, -xO, 0.75}, {xO, xO, 0.75}});
    for (const Hkl hkl : {Hkl{0, 1, 2}, Hkl{1, 0, 4}, Hkl{1, 1, 0}, Hkl{1, 1, 3}, Hkl{0, 0, 6}, Hkl{0, 0, 3}})
        cases.push_back({Library("sapphire.cif"),
                         hkl,
                         {{ALUMINIUM, PhaseSum(aluminium, hkl)}, {OXYGEN, PhaseSum(corundumOxygen, hkl)}},
                         HexagonalSpacing(4.7602, 12.9933, hkl)});

    // KDP, KH2PO4 in I -4 2 d: P on 4a (0, 0, 0), K on 4b (0, 0, 1/2), O on 16e and the acid H on
    // 16e at half occupancy (disordered over the two sites of each hydrogen bond), from the
    // positions of the group's general position written out above. 1 0 1 is the analyser
    // reflection, 2 d = 10.18 A; 0 0 1 is forbidden by the body centring and 0 0 2 by the d glide.
    const double kdpA = 7.4521, kdpC = 6.974;
    const std::vector<Position> kdpPotassium = TetragonalI42dOrbit({0, 0, 0.5});
    const std::vector<Position> kdpPhosphorus = TetragonalI42dOrbit({0, 0, 0});
    const std::vector<Position> kdpOxygen = TetragonalI42dOrbit({0.14839, 0.08264, 0.12584});
    const std::vector<Position> kdpHydrogen = TetragonalI42dOrbit({0.14757, 0.22559, 0.12161});
    for (const Hkl hkl : {Hkl{1, 0, 1}, Hkl{2, 0, 0}, Hkl{1, 1, 2}, Hkl{2, 0, 2}, Hkl{0, 0, 1}, Hkl{0, 0, 2}})
        cases.push_back({Library("KDP.cif"),
                         hkl,
                         {{POTASSIUM, PhaseSum(kdpPotassium, hkl)},
                          {PHOSPHORUS, PhaseSum(kdpPhosphorus, hkl)},
                          {OXYGEN, PhaseSum(kdpOxygen, hkl)},
                          {HYDROGEN, 0.5 * PhaseSum(kdpHydrogen, hkl)}},
                         TetragonalSpacing(kdpA, kdpC, hkl)});

    // Calcite, R -3 c in hexagonal axes: Ca on 6b (0, 0, 0), (0, 0, 1/2); C on 6a (0, 0, 1/4),
    // (0, 0, 3/4); O on 18e as corundum's O; each with the rhombohedral centring. 0 0 3 is
    // forbidden, 1 0 4 is the strong cleavage reflection.
    const double xCalciteO = 0.25706;
    const std::vector<Position> calcium = RhombohedralCentring({{0, 0, 0}, {0, 0, 0.5}});
    const std::vector<Position> carbon = RhombohedralCentring({{0, 0, 0.25}, {0, 0, 0.75}});
    const std::vector<Position> calciteOxygen =
        RhombohedralCentring({{xCalciteO, 0, 0.25}, {0, xCalciteO, 0.25}, {-xCalciteO, -xCalciteO, 0.25},
                              {-xCalciteO, 0, 0.75}, {0, -xCalciteO, 0.75}, {xCalciteO, xCalciteO, 0.75}});
    for (const Hkl hkl : {Hkl{1, 0, 4}, Hkl{0, 0, 6}, Hkl{1, 1, 0}, Hkl{1, 1, 3}, Hkl{2, 0, 2}, Hkl{0, 0, 3}})
        cases.push_back({Library("calcite.cif"),
                         hkl,
                         {{CALCIUM, PhaseSum(calcium, hkl)},
                          {CARBON, PhaseSum(carbon, hkl)},
                          {OXYGEN, PhaseSum(calciteOxygen, hkl)}},
                         HexagonalSpacing(4.9896, 17.0610, hkl)});

    // alpha-Quartz, P 32 2 1: the six positions of 6c are (x, y, z), (-y, x - y, z + 2/3),
    // (-x + y, -x, z + 1/3), (y, x, -z), (x - y, -y, -z + 1/3), (-x, -x + y, -z + 2/3); Si on 3a
    // takes the first three with y = 0. The file gives z = 2/3 of 3a to six decimals, so the
    // positions are made from its numbers. 1 1 1 and -1 -1 -1 differ only through f''.
    const double xSi = 0.4697, zSi = 0.666667, x = 0.4135, y = 0.2669, z = 0.785767;
    const std::vector<Position> silicon = {{xSi, 0, zSi}, {0, xSi, zSi + 2.0 / 3}, {-xSi, -xSi, zSi + 1.0 / 3}};
    const std::vector<Position> quartzOxygen = {{x, y, z},  {-y, x - y, z + 2.0 / 3},  {-x + y, -x, z + 1.0 / 3},
                                                {y, x, -z}, {x - y, -y, -z + 1.0 / 3}, {-x, -x + y, -z + 2.0 / 3}};
    // The library file and the example CIF hold the same structure (the example with ionic type
    // symbols, which name the same elements).
    for (const std::string& path : {Example("quartz.cif"), Library("quartz.cif")})
        for (const Hkl hkl : {Hkl{1, 0, 0}, Hkl{1, 0, 1}, Hkl{1, 1, 1}, Hkl{-1, -1, -1}, Hkl{0, 0, 3}, Hkl{2, 0, 3}})
            cases.push_back({path,
                             hkl,
                             {{SILICON, PhaseSum(silicon, hkl)}, {OXYGEN, PhaseSum(quartzOxygen, hkl)}},
                             HexagonalSpacing(4.9160, 5.4054, hkl)});
    // Lithium niobate, R 3 c in hexagonal axes: Nb and Li on 6a, (0, 0, z) and (0, 0, z + 1/2); O on 18b,
    // (x, y, z), (-y, x - y, z), (-x + y, -x, z), (-y, -x, z + 1/2), (x, x - y, z + 1/2), (-x + y, y, z + 1/2);
    // each with the rhombohedral centring. The group has no centre of symmetry: 0 1 2 and 0 -1 -2 differ
    // through f'', and 0 0 3 is forbidden by the c glide.
    const double zLi = 0.2829, xLn = 0.0492, yLn = 0.3446, zLn = 0.0647;
    const std::vector<Position> niobium = RhombohedralCentring({{0, 0, 0}, {0, 0, 0.5}});
    const std::vector<Position> lithium = RhombohedralCentring({{0, 0, zLi}, {0, 0, zLi + 0.5}});
    const std::vector<Position> niobateOxygen = RhombohedralCentring(
        {{xLn, yLn, zLn}, {-yLn, xLn - yLn, zLn}, {-xLn + yLn, -xLn, zLn},
         {-yLn, -xLn, zLn + 0.5}, {xLn, xLn - yLn, zLn + 0.5}, {-xLn + yLn, yLn, zLn + 0.5}});
    for (const Hkl hkl : {Hkl{0, 1, 2}, Hkl{0, -1, -2}, Hkl{1, 0, 4}, Hkl{1, 1, 0}, Hkl{0, 0, 6}, Hkl{0, 0, 3}})
        cases.push_back({Library("LiNbO3.cif"),
                         hkl,
                         {{NIOBIUM, PhaseSum(niobium, hkl)},
                          {LITHIUM, PhaseSum(lithium, hkl)},
                          {OXYGEN, PhaseSum(niobateOxygen, hkl)}},
                         HexagonalSpacing(5.14829, 13.8631, hkl)});
    // Rutile, P 42/m n m: Ti on 2a (0, 0, 0), (1/2, 1/2, 1/2); O on 4f (x, x, 0), (-x, -x, 0),
    // (x + 1/2, -x + 1/2, 1/2), (-x + 1/2, x + 1/2, 1/2). 1 1 0 is the strong reflection; 1 0 0 and
    // 0 0 1 are forbidden by the n glide and the 42 screw axis.
    const double xRutile = 0.30479;
    const std::vector<Position> rutileTitanium = {{0, 0, 0}, {0.5, 0.5, 0.5}};
    const std::vector<Position> rutileOxygen = {{xRutile, xRutile, 0},
                                                {-xRutile, -xRutile, 0},
                                                {xRutile + 0.5, -xRutile + 0.5, 0.5},
                                                {-xRutile + 0.5, xRutile + 0.5, 0.5}};
    for (const Hkl hkl :
         {Hkl{1, 1, 0}, Hkl{1, 0, 1}, Hkl{2, 0, 0}, Hkl{1, 1, 1}, Hkl{2, 1, 1}, Hkl{1, 0, 0}, Hkl{0, 0, 1}})
        cases.push_back({Library("rutile.cif"),
                         hkl,
                         {{TITANIUM, PhaseSum(rutileTitanium, hkl)}, {OXYGEN, PhaseSum(rutileOxygen, hkl)}},
                         TetragonalSpacing(4.59373, 2.95812, hkl)});
    return cases;
}

class FamilyReflectionTest : public ::testing::TestWithParam<ReflectionCase> {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    static inline const ElementTables* tables = nullptr;
};

TEST_P(FamilyReflectionTest, MatchesTheStructureFactorWorkedOutByHand) {
    ASSERT_NE(tables, nullptr);
    const ReflectionCase& c = GetParam();
    RecordingReporter messages;
    const std::optional<CifStructure> cif = ReadCifFile(c.path, "", messages);
    ASSERT_TRUE(cif);
    EXPECT_TRUE(messages.Messages.empty()) << messages.Messages.front().Text;

    // Without any temperature factor: the atoms' own B's are dropped as well.
    StructureRecord record = cif->Record;
    ReplaceTemperatureFactors(record, 0);
    const CrystalStructure structure = StructureFromRecord(record);
    const auto [h, k, l] = c.hkl;
    const CellGeometry geometry = ComputeCellGeometry(structure.A, structure.B, structure.C, structure.Alpha,
                                                      structure.Beta, structure.Gamma, 0, 293.15, h, k, l);
    EXPECT_NEAR(geometry.Spacing, c.spacing, 1e-9 * c.spacing);

    StructureFactorInput input;
    input.Groups = structure.Groups;
    input.H = h, input.K = k, input.L = l;
    input.Spacing = geometry.Spacing;
    input.BraggAngle = ComputeBraggAngle(COPPER_K_ALPHA1_EV, geometry.Spacing);
    input.EnergyEv = COPPER_K_ALPHA1_EV;
    input.Temperature = 293.15;
    input.DebyeTemperature = 0;
    input.Volume = geometry.Volume;
    const std::optional<StructureFactorResult> result = ComputeStructureFactor(*tables, input, messages);
    ASSERT_TRUE(result);

    // Every element of the cell has its term, and no other.
    ASSERT_EQ(structure.Groups.size(), c.terms.size());
    Complex dispersive = 0, absorptive = 0;
    double scale = 0;  // the size of F if every atom scattered in phase
    for (const Term& term : c.terms) {
        const double f0 = ComputeFormFactor(*tables, term.Z, TWO_PI / geometry.Spacing, messages).value();
        const AnomalousFactors anomalous = ComputeAnomalousFactors(*tables, term.Z, COPPER_K_ALPHA1_EV, messages);
        const double fAbsorptive =
            anomalous.FDoublePrime + ComputeCrossSectionTerm(*tables, term.Z, COPPER_K_ALPHA1_EV);
        dispersive += term.Coefficient * (f0 + anomalous.FPrime);
        absorptive += term.Coefficient * fAbsorptive;
        for (const ElementGroup& group : structure.Groups)
            if (group.AtomicNumber == term.Z)
                scale += double(group.Sites.size()) * (std::abs(f0 + anomalous.FPrime) + std::abs(fAbsorptive));
    }
    ASSERT_GT(scale, 0) << "an element of the terms is missing from the cell";
    const double tolerance = c.tolerance * scale;
    EXPECT_NEAR(result->DispersiveSum.real(), dispersive.real(), tolerance);
    EXPECT_NEAR(result->DispersiveSum.imag(), dispersive.imag(), tolerance);
    EXPECT_NEAR(result->AbsorptiveSum.real(), absorptive.real(), tolerance);
    EXPECT_NEAR(result->AbsorptiveSum.imag(), absorptive.imag(), tolerance);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyReflectionTest, ::testing::ValuesIn(Cases()));

}  // namespace
}  // namespace velarix
