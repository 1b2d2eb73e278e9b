#pragma once
// Two-beam dynamical diffraction by a perfect crystal plate: the widths and lengths of one
// reflection and its rocking curves, from the three susceptibilities chi_0, chi_h and chi_-h.
//
// Conventions, the same in the help page "Rocking curve":
// - The susceptibilities come in as Velarix shows them: chi = -Gamma F with
//   F = sum (f0 + f' + i f'') exp(2 pi i h.x), so absorption makes Im chi negative. Inside,
//   every chi is replaced by its complex conjugate, which is the physicists' convention
//   (waves exp(i(k.r - wt)), Im chi_0 > 0 for absorption). Conjugating all fields changes no
//   intensity, so reflectivities and transmissions do not depend on the choice.
// - chi_h couples the incident beam into the reflected one, chi_-h the reflected beam back.
//   They differ for a crystal without a centre of symmetry (and with absorption even their
//   moduli differ); only the product chi_h chi_-h enters the widths.
// - The polarization factor C (1 for sigma, |cos 2 theta_B| for pi) multiplies the whole of
//   chi_h and chi_-h. The susceptibilities are therefore taken from the sigma calculation,
//   whose polarization factor is 1, and C is applied here, not only to the absorptive part.
// - alpha is the angle between the reflecting planes and the crystal surface. Bragg case:
//   the incident beam meets the surface at theta + alpha, gamma_0 = sin(theta + alpha), and at
//   the Bragg angle gamma_h = -sin(theta_B - alpha); Laue case: gamma_0 = cos(theta - alpha),
//   gamma_h = cos(theta_B + alpha) at the Bragg angle; b = gamma_0/gamma_h. The glancing angles
//   of the beams to the surface at the Bragg angle are asin(gamma_0) and asin|gamma_h|; the
//   theory takes them well above the critical angle sqrt|Re chi_0| of total external
//   reflection (|chi_0| << gamma^2).
// - The deviation from the Bragg condition is a(theta, E) = (|K_0 + h|^2 - k^2)/k^2
//   = (lambda/d)^2 - 2 (lambda/d) sin theta, zero at the Bragg angle theta_B of the kinematic
//   theory (the angle the main window shows); angle offsets are theta - theta_B at fixed energy
//   (positive: the incident beam turned towards the planes' normal), energy offsets E - E_B at
//   fixed angle theta_B. The susceptibilities are held at their values at E_B over an energy scan.
// - Every point of a curve is worked out exactly for its own beams (dynamical/point_beams.h):
//   gamma_0 of the incident beam at that angle, gamma_h of the beam the crystal reflects into
//   vacuum there, the polarization factor of the angle between the two, and a without any
//   expansion in theta - theta_B; so a scan over several degrees is the two-beam theory
//   throughout. The closed-form widths, shift and lengths are those of the reflection at its
//   Bragg angle (its direction cosines there); the peak, integrated reflectivity and FWHM of
//   ComputeDynamicalQuantities come from the curve of exact points.
// - The reduced angle is eta = (a_c - a)/(2 |C| sqrt|chi_h chi_-h| / sqrt|b|), with a_c the
//   deviation at the refraction-shifted centre; it grows with theta, and a thick Bragg crystal
//   without absorption reflects totally for |eta| <= 1.
// - Reflectivity is the ratio of the reflected to the incident power through the surface,
//   |D_h/D_0|^2 |gamma_h|/gamma_0 with the point's own beams; transmission |D_0(t)/D_0(0)|^2.

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dynamical/point_beams.h"

namespace velarix {

enum class DiffractionGeometry { Bragg, Laue };
enum class ScanKind { Angle, Energy };  // offsets in µrad, or in meV

inline constexpr std::string_view MISSED_SURFACE_MESSAGE =
    "The asymmetry angle makes the incident or the reflected beam miss the crystal surface.";
inline constexpr std::string_view LAUE_NEEDS_THICKNESS_MESSAGE = "The Laue geometry needs a crystal thickness.";
// A plate is at least a few unit cells thick (thinner, its curve would spread over whole
// radians, where the deviation a is no longer small), and at most a metre (beyond, the phases
// k t overflow; a Bragg plate is the thick crystal long before).
inline constexpr double MIN_THICKNESS_UM = 1e-3;
inline constexpr double MAX_THICKNESS_UM = 1e6;
inline constexpr std::string_view BAD_THICKNESS_MESSAGE =
    "The crystal thickness must be a number of micrometres from 0.001 to 1000000.";
// Near the critical angle of total external reflection the beams are bent and partly reflected
// by the surface itself, which the two-beam theory leaves out: below it a plate is refused,
// within this many critical angles its numbers come with a warning.
inline constexpr double GRAZING_WARNING_FACTOR = 5;
inline constexpr std::string_view FORWARD_BEAM_MESSAGE = "0 0 0 is the forward beam, not a reflection.";

struct Susceptibilities {
    std::complex<double> Chi0, ChiH, ChiMinusH;  // as Velarix shows them, Im chi <= 0 for absorption
};

struct CrystalPlate {
    DiffractionGeometry Geometry = DiffractionGeometry::Bragg;
    double AsymmetryDegrees = 0;           // alpha
    std::optional<double> ThicknessUm;     // none: a thick (semi-infinite) Bragg crystal
};

struct TwoBeamInput {
    Susceptibilities Chi;
    double BraggAngle = 0;  // radians, kinematic
    double EnergyEv = 0;
    int Polarization = 0;   // 0 sigma, 1 pi
    CrystalPlate Plate;
};

// One reflection in one geometry and polarization, ready for curves.
struct TwoBeamCase {
    DiffractionGeometry Geometry = DiffractionGeometry::Bragg;
    bool Thick = true;               // Bragg without a thickness
    double ThicknessAngstrom = 0;
    double BraggAngle = 0;           // radians
    double EnergyEv = 0;
    double Gamma0 = 0, GammaH = 0;   // direction cosines; GammaH < 0 in the Bragg case
    // Glancing angles (radians) of the incident and the reflected beam to the surface,
    // asin(gamma_0) and asin|gamma_h|, and the critical angle sqrt|Re chi_0|.
    double IncidenceAngle = 0, ExitAngle = 0, CriticalAngle = 0;
    double PolarizationFactor = 1;   // C at the Bragg angle
    int Polarization = 0;            // 0 sigma, 1 pi
    double Asymmetry = 0;            // alpha, radians
    std::complex<double> Chi0;       // physicists' convention, Im > 0 for absorption
    std::complex<double> ChiH, ChiMinusH;   // the same, without the polarization factor
    std::complex<double> CouplingH;         // C chi_h
    std::complex<double> CouplingMinusH;    // C chi_-h
    double CouplingModulus = 0;      // |C| sqrt|chi_h chi_-h|
    double CentreDeviation = 0;      // a at the refraction-shifted centre (exact refraction)

    double B() const { return Gamma0 / GammaH; }
    bool Coupled() const { return CouplingModulus > 0; }
};

// Empty, with the reason in *problem, when the asymmetry angle makes a beam miss the
// surface or meet it within the critical angle, when a Laue crystal has no thickness or a
// thickness is not from MIN_THICKNESS_UM to MAX_THICKNESS_UM.
std::optional<TwoBeamCase> PrepareTwoBeam(const TwoBeamInput& input, std::string* problem);

// A warning when the incident or the reflected beam meets the surface within
// GRAZING_WARNING_FACTOR critical angles; empty otherwise.
std::string GrazingWarning(const TwoBeamCase& c);

// One point of a curve: the deviation a there, the wave number 2 pi/lambda (1/Å) and the
// point's own beams. Without beams (as {a, k}) a point is taken with the case's direction
// cosines and polarization factor at the Bragg angle, the usual linear theory in a, which the
// numbers of one reflection use.
struct Deviation {
    double A = 0;
    double WaveNumber = 0;
    std::optional<PointBeams> Beams;

    Deviation() = default;
    Deviation(double a, double waveNumber, std::optional<PointBeams> beams = std::nullopt)
        : A(a), WaveNumber(waveNumber), Beams(beams) {}
};
Deviation AngleDeviation(const TwoBeamCase& c, double offsetRadians);
Deviation EnergyDeviation(const TwoBeamCase& c, double offsetEv);

// What the two-beam equations take at one point: the vacuum direction cosines, the weights
// G_0, G_h of the dispersion equation and P = 2 G_0 G_h delta (dynamical/point_beams.h;
// without beams gamma_0, gamma_h and gamma_0 a + chi_0 (gamma_h - gamma_0)), the couplings
// C chi_h and C chi_-h and the forward beam's refraction x_0* - gamma_0.
struct PointCoupling {
    double Gamma0 = 0, GammaH = 0;
    std::complex<double> G0, GH;
    std::complex<double> P, CouplingH, CouplingMinusH, Refraction;
};
PointCoupling CouplingAtPoint(const TwoBeamCase& c, const Deviation& deviation);

struct CurvePoint {
    double Reflectivity = 0;
    double Transmission = 0;  // 0 for a thick Bragg crystal
};
CurvePoint EvaluateTwoBeam(const TwoBeamCase& c, const Deviation& deviation);

// D_h/D_0 at the surface of a thick Bragg crystal (the wavefield that dies out with depth), in
// the physicists' convention; its squared modulus over |b| is the reflectivity. 0 without coupling.
std::complex<double> ThickBraggAmplitude(const TwoBeamCase& c, const Deviation& deviation);

// The numbers of one reflection. Widths are those of the curve without absorption; the
// last three come from the curve with absorption. Infinite lengths (no coupling, no
// absorption) are +inf; the FWHM is NaN when the curve has no peak.
struct DynamicalQuantities {
    double ShiftMicroradians = 0;         // centre minus theta_B
    double DarwinWidthMicroradians = 0;   // full width of total reflection, incidence angle
    double DarwinWidthArcseconds = 0;
    double DarwinWidthEnergyEv = 0;       // the same width in photon energy at fixed angle
    double ExtinctionLengthUm = 0;        // lambda sqrt(gamma_0 |gamma_h|) / (pi |C| sqrt|chi_h chi_-h|)
    double AbsorptionDepthUm = 0;         // gamma_0 |gamma_h| / (mu_0 (gamma_0 + |gamma_h|))
    double PeakReflectivity = 0;
    double IntegratedReflectivityMicroradians = 0;
    double FwhmMicroradians = 0;          // width of the central peak at half its height
};
DynamicalQuantities ComputeDynamicalQuantities(const TwoBeamCase& c);

// The refraction-shifted centre and the Darwin width of a scan, in its own unit (µrad or meV).
double ScanCentre(const TwoBeamCase& c, ScanKind kind);
double ScanDarwinWidth(const TwoBeamCase& c, ScanKind kind);

// The default scan: five Darwin widths either side of the centre, 1001 points.
inline constexpr int DEFAULT_SCAN_POINTS = 1001;
inline constexpr double DEFAULT_SCAN_HALF_WIDTHS = 5;  // Darwin widths
struct ScanRange {
    double Start = 0, Stop = 0, Step = 0;
};
// Near backscattering the range stops at theta = 90 degrees; see ScanOffsetProblem.
ScanRange DefaultScanRange(const TwoBeamCase& c, ScanKind kind);

// Offsets from start to stop (in the scan's unit) must keep the glancing angle theta_B + offset
// above 0 and at most 90 degrees, or the photon energy E_B + offset above 0: beyond, the
// deviation a repeats itself (whole turns of the angle) or means nothing. Both ends must also
// let the incident beam enter the surface and the reflected one leave it (the glancing angles
// of both change monotonically along a scan, so the points between do too). Empty when they
// do, else why not.
std::string ScanOffsetProblem(const TwoBeamCase& c, ScanKind kind, double start, double stop);

// One point per offset, in the scan's unit.
std::vector<CurvePoint> ComputeRockingCurve(const TwoBeamCase& c, ScanKind kind, std::span<const double> offsets);

}  // namespace velarix
