#pragma once
// The rocking curve of a layer stack: the two-beam dynamical theory of dynamical/two_beam.h
// for each layer at its strained cell, the reflected amplitude carried from the substrate up.
//
// Conventions (those of dynamical/two_beam.h, and the help page "Layer stacks"):
// - Each layer's chi_0, chi_h and chi_-h are those of the Calculate action for its strained cell
//   at the crystal temperature, f' and f'' from the source chosen (sigma calculation,
//   conjugated inside so Im chi_0 > 0); the polarization factor C = 1 (sigma) or
//   |cos 2 theta| (pi), 2 theta the angle between the point's incident and reflected beams,
//   multiplies chi_h and chi_-h; unpolarized is the mean of the two reflectivities.
// - The surface indices give the outward normal n of the wafer; h k l must point out of it
//   (h.n > 0). phi is the angle between the reflecting planes and the surface, for each layer
//   from its strained cell. Low incidence: the incident beam meets the surface at theta_B - phi
//   (alpha = -phi in dynamical/two_beam.h); high incidence: at theta_B + phi (alpha = +phi).
// - Every point is worked out for its own beams (dynamical/point_beams.h): each layer sees the
//   incident beam with the deviation a of its own planes, the beam's gamma_0 and the gamma_h of
//   the beam its reciprocal vector reflects into vacuum there, without expansion in the
//   distance from any Bragg angle; each layer refracts both beams with its own chi_0.
// - The scan offset Delta is the change of the incidence angle omega from the substrate's
//   omega_B = theta_B + alpha, in arcsec. In an omega scan a layer meets its planes at
//   theta = theta_B,sub + Delta - (alpha_layer - alpha_sub), so the tilt of its planes moves its
//   peak; in an omega-2theta scan the scan runs along the reciprocal-lattice vector (as with an
//   analyser), the planes' tilt is not seen and the layer's planes are met at
//   theta_B,sub + Delta: its reciprocal vector is taken to differ from the substrate's only
//   along the normal, by what gives it that deviation, so that every layer shares the
//   substrate's incident and reflected beams. For symmetric reflections the two are the same.
// - The substrate is a thick crystal; in each layer the ratio X = D_h/D_0 obeys
//   dX/dz = i k/(2 G_0 G_h) (G_0 C chi_h - P X - G_h C chi_-h X^2) (G of dynamical/point_beams.h),
//   P = 2 G_0 G_h delta (to first order gamma_0 a + chi_0 (gamma_h - gamma_0)), z the
//   depth (the Takagi-Taupin equations of a homogeneous layer), solved exactly over its
//   thickness from the value below it. The reflectivity is |X|^2 |gamma_h|/gamma_0 at the top,
//   with the point's beams above the top surface: the incident beam and the beam the top layer
//   reflects into vacuum (the substrate's, when there are no layers). A bare substrate is so the
//   thick plate of dynamical/two_beam.h at every point. Where the incident beam misses the
//   surface or a reflected beam cannot leave it, the reflectivity is 0.

#include <atomic>
#include <complex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "core/anomalous_source.h"
#include "core/element_tables.h"
#include "core/physical_constants.h"
#include "dynamical/two_beam.h"
#include "layers/layer_stack.h"
#include "layers/offset_unit.h"

namespace velarix {

enum class StackScanKind { Omega, OmegaTwoTheta };
enum class Incidence { Low, High };
enum class StackPolarization { Sigma, Pi, Unpolarized };

struct StackReflection {
    int H = 0, K = 0, L = 4;
    double EnergyKev = 0;
    double Temperature = 293.15;  // K
    StackPolarization Polarization = StackPolarization::Unpolarized;
    Incidence Side = Incidence::Low;
    AnomalousChoice Anomalous;  // where f' and f'' come from (Cromer-Liberman by default)
};


// What one layer (or the substrate) looks like to the reflection.
struct LayerReflection {
    std::string Name;
    std::string LatticeLaw;          // of an alloy's lattice constant (EpitaxialMaterial); empty otherwise
    double ThicknessNm = 0;          // 0 for the substrate
    double Relaxation = 0;
    StrainedCell Strain;
    double Spacing = 0;              // d of h k l in the strained cell, Å
    double BraggAngle = 0;           // radians
    double PlaneTilt = 0;            // phi, radians
    double Asymmetry = 0;            // alpha = -phi (low incidence) or +phi (high), radians
    // The centre of its reflection (refraction included) on the scan's axis, arcsec from the
    // substrate's Bragg angle, in an omega and in an omega-2theta scan. The substrate's own is
    // its refraction shift; a layer's peak offset from the substrate's is the difference.
    double PeakOmega = 0;
    double PeakOmegaTwoTheta = 0;
    TwoBeamCase Sigma, Pi;           // thick-crystal cases at its Bragg angle
};

struct PreparedStack {
    StackReflection Reflection;
    LayerReflection Substrate;
    std::vector<LayerReflection> Layers;  // repeats written out, from the substrate up
    // The distinct layers and each written-out layer's one among them: the curve works out each
    // distinct layer's coupling once per point.
    std::vector<std::size_t> Kinds;
    std::vector<std::size_t> KindOf;
};

// Strains, susceptibilities and geometry of every layer; nothing, with the reason in *problem,
// when a layer cannot be strained, the reflection does not diffract or a beam misses the surface.
// The calculation's own warnings go to messages.
// cancel, when given and set, stops the work between two layers (nothing, no problem given).
std::optional<PreparedStack> PrepareStack(const ElementTables& tables, const LayerStack& stack,
                                          const StackReflection& reflection, Reporter& messages,
                                          std::string* problem, const std::atomic<bool>* cancel = nullptr);

// The reflectivity at each offset (arcsec) of the scan. A long curve is shared among up to
// threads threads (0: one per core); every point comes out the same however it is shared.
std::vector<double> ComputeStackCurve(const PreparedStack& stack, StackScanKind kind,
                                      std::span<const double> offsetsArcsec, unsigned threads = 0);

// X at the top of a layer of thickness t (Å) from X at its bottom, at the deviation a of the
// layer's case (its geometry and susceptibilities; its own thickness is not used).
std::complex<double> CarryThroughLayer(const TwoBeamCase& layer, const Deviation& deviation, double thicknessAngstrom,
                                       std::complex<double> below);

// A default scan: the substrate and every layer peak, with ten substrate Darwin widths (at
// least 100 arcsec) either side, its ends whole numbers of the unit; about 2001 points.
struct StackScanRange {
    double Start = 0, Stop = 0, Step = 0;  // in the unit asked for
};
StackScanRange DefaultStackRange(const PreparedStack& stack, StackScanKind kind,
                                 OffsetUnit unit = OffsetUnit::Arcsecond);

}  // namespace velarix
