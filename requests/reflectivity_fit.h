#pragma once
// The fit of a film stack's specular reflectivity to a measured scan, as velarix-calc fit
// --reflectivity, the Python module's fit_reflectivity and a window ask for it: which values
// vary and within which bounds, the range of the points, the instrument, all read and checked
// here once, with the messages (the parts every fit shares in requests/fit_request.h).
//
// The measured axis is 2theta or omega in degrees (a scan file's axis; a specular scan has
// 2theta = 2 omega). Parameters, in the table's order:
//   scale        the intensity (counts per second) of reflectivity 1; start: the strongest
//                measured point over the strongest simulated one; bounds start/10 .. start*10
//   background   counts per second added to every point; start: the mean of the weakest tenth
//                of the points; bounds 0 .. ten times the start (the strongest point / 1e4 at least)
//   zero         degrees of the measured axis, the shift of the axis: the curve at x - zero lies
//                under the point at x; start 0; bounds -+ 0.05
//   resolution   the Gaussian FWHM in degrees of omega; start as asked; bounds 0 .. 3 x start
//                (0.05 at least)
//   L.thickness  nm, L the film's row (from 1, from the substrate up, repeats written out as
//                velarix-calc dynamical --layers lists them); bounds start -+ 50 %
//   L.density    g/cm^3, of a film (L >= 1) or the substrate (L = 0): the composition kept, its
//                delta and beta scale with the density; bounds start -+ 20 %
//   L.roughness  nm, rms of the film's upper interface or (L = 0) the substrate's surface;
//                bounds 0 .. max(3 nm, 2 x start)
// A film of a repeat block is one for all periods: any of its rows names it, and a fit changes
// every period alike. By default scale, background and zero vary, the films' values stay.
//
// The curve is scale * (R * footprint, convolved with the resolution) + background, R the
// stack's reflectivity (layers/specular_reflectivity.h) at x - zero.
//
// The fit refines the start locally first, then searches globally from there and refines
// again (every fit's two stages, fitting/least_squares_fit.h): a fringed curve has many minima,
// and a good start (from the fringes) is not left for another valley.
//
// A start from the fringes: the Fourier transform of the measured points above the critical
// angle (layers/fringe_thickness.h) estimates the thickness of a film. With one film, whose
// thickness is varied without bounds given, that estimate is the start (bounds -+ 50 % around
// it); in every case the estimate is reported (FringeThicknessNm).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "core/element_tables.h"
#include "fitting/least_squares_fit.h"
#include "layers/reflectivity_stack.h"
#include "measured/measured_scan.h"

namespace velarix {

inline constexpr double REFLECTIVITY_ZERO_SPAN_DEGREES = 0.05;
inline constexpr double MIN_REFLECTIVITY_RESOLUTION_SPAN_DEGREES = 0.05;

struct ReflectivityFitSettings {
    std::vector<std::string> Vary;  // "NAME" (default bounds) or "NAME=MIN:MAX"
    std::vector<std::string> Fix;   // names that vary by default and are to stay
    std::string Range;              // "A:B", degrees of the measured axis; empty: all
    double ResolutionDegrees = 0;   // the start of resolution
    double SampleLengthMm = 0;      // footprint; either 0: none
    double BeamWidthMm = 0;
    bool PoissonWeighted = false;
    unsigned Seed = 1;
    bool Global = true;
};

class ReflectivityFit {
public:
    // Nothing, with the reason in *problem, for a parameter name or bounds that do not fit the
    // stack, a scan on another axis, a range without points, or optics that cannot be worked
    // out. The stack as LoadCompositionStack gives it, with the description it was read from.
    static std::unique_ptr<ReflectivityFit> Prepare(const ElementTables& tables, const StackDescription& description,
                                                    const CompositionStack& stack, double energyKev,
                                                    const AnomalousChoice& anomalous, const MeasuredScan& scan,
                                                    const ReflectivityFitSettings& settings, Reporter& messages,
                                                    std::string* problem);

    const std::vector<FitParameter>& Parameters() const { return parameters_; }
    ReflectivityAxis Axis() const { return axis_; }
    // The measured points (degrees of the axis, rising) and their intensity.
    const FitData& Data() const { return data_; }
    std::optional<double> FringeThicknessNm() const { return fringe_; }

    // The fit on the caller's thread (options.Progress, options.Cancel as for every fit). Run and
    // Curve may be called from several threads at once.
    FitResult Run(const FitOptions& options) const;
    FitOptions DefaultOptions() const;

    // The curve for parameter values (in Parameters()' order) at x (degrees of the axis).
    bool Curve(std::span<const double> values, std::span<const double> x, std::vector<double>& curve) const;

    // The stack file's description with the films' values given (densities of amorphous films
    // and substrates; a crystal's density is its cell's and stays).
    StackDescription FittedStack(std::span<const double> values) const;

private:
    struct Binding {
        enum class What { Thickness, Density, Roughness } Property = What::Thickness;
        bool Substrate = false;
        std::size_t Group = 0, Layer = 0;  // of a film: its entry in the file
        std::vector<std::size_t> Films;    // of a film: every period of it written out
        double Density = 0;                // the material's own, for the scaling of delta and beta
    };
    ReflectivityFit() = default;
    ReflectingStack StackFor(std::span<const double> values) const;

    StackDescription description_;
    CompositionStack stack_;
    std::vector<OpticalConstants> optics_;  // of each material at its own density
    double energyKev_ = 0;
    ReflectivityAxis axis_ = ReflectivityAxis::TwoTheta;
    double sampleLengthMm_ = 0, beamWidthMm_ = 0;
    std::vector<FitParameter> parameters_;
    std::vector<Binding> bindings_;  // for parameters_[FIRST_LAYER_PARAMETER + i]
    FitData data_;
    ObjectiveOptions objective_;
    std::optional<double> fringe_;
    unsigned seed_ = 1;
    bool global_ = true;
};

}  // namespace velarix
