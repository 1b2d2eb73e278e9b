#pragma once
// The fit of a layer stack to a measured scan, as velarix-calc fit, the Python module's
// fit_stack and a window ask for it: which values vary and within which bounds, the range of
// the points, the instrument, all read and checked here once, with the messages.
//
// Parameters, in the table's order:
//   scale        the intensity (counts per second) of reflectivity 1; start: the strongest
//                measured point over the strongest simulated one; bounds start/10 .. start*10
//   background   counts per second added to every point; start: the mean of the weakest tenth
//                of the points; bounds 0 .. ten times the start (the strongest point / 1e4 at least)
//   zero         arcsec, the shift of the measured axis (the curve at offset - zero lies under the
//                point at offset); start: the strongest point on the substrate's peak; bounds
//                start -+ 200
//   resolution   the Gaussian FWHM of the instrument, arcsec; start as asked; bounds 0 .. 3 x start
//                (100 arcsec at least)
//   L.thickness  nm, L the layer's row as velarix-calc dynamical --layers lists it (repeats
//                written out, from the substrate up); bounds start -+ 50 %
//   L.x          the composition x of an alloy layer A:B:x; bounds 0 .. 1
//   L.relaxation 0 (pseudomorphic) .. 1 (relaxed); bounds 0 .. 1
// A layer of a repeat block is one for all periods: any of its rows names it, and a fit
// changes every period alike. By default scale, background and zero vary, the others stay.
//
// The points lie on the stack's offset axis as requests/scan_alignment.h lays them. The curve
// is scale * R + background, R the stack's reflectivity at offset - zero, convolved with the
// resolution, for the beam the monochromator leaves (requests/monochromator.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "core/element_tables.h"
#include "fitting/least_squares_fit.h"
#include "layers/stack_loading.h"
#include "measured/measured_scan.h"
#include "requests/fit_request.h"
#include "requests/scan_alignment.h"

namespace velarix {

struct StackFitSettings {
    std::vector<std::string> Vary;   // "NAME" (default bounds) or "NAME=MIN:MAX"
    std::vector<std::string> Fix;    // names that vary by default and are to stay
    std::string Range;               // "A:B", arcsec offsets of the measured points; empty: all
    std::string Monochromator = "none";
    double ResolutionArcsec = 0;     // the start of resolution
    StackScanKind OffsetScan = StackScanKind::OmegaTwoTheta;  // for a file of offsets
    bool PoissonWeighted = false;
    unsigned Seed = 1;
    bool Global = true;
};

class StackFit {
public:
    // Nothing, with the reason in *problem, for a parameter name or bounds that do not fit the
    // stack, a range without points, or a stack that cannot be worked out. tables must outlive
    // the fit. Warnings (a wavelength other than the file's) go to messages.
    static std::unique_ptr<StackFit> Prepare(const ElementTables& tables, const StackSource& source,
                                             const StackReflection& reflection, const MeasuredScan& scan,
                                             const StackFitSettings& settings, Reporter& messages,
                                             std::string* problem);

    // The start values and bounds, fixed and varied: the table a window shows.
    const std::vector<FitParameter>& Parameters() const { return parameters_; }
    const AlignedScan& Scan() const { return scan_; }

    // The fit, on the caller's thread (a window's worker: options.Progress reports the best
    // values so far, options.Cancel stops it); options.Seed and Global are those of the settings
    // unless changed. One StackFit serves one thread at a time: Run and Curve share the stack
    // prepared last, so a window that draws while a fit runs draws with a StackFit of its own.
    FitResult Run(const FitOptions& options) const;
    FitOptions DefaultOptions() const;

    // The curve for parameter values (in Parameters()' order) at offsets (arcsec, rising):
    // false when the stack cannot be worked out for them.
    bool Curve(std::span<const double> values, std::span<const double> offsets, std::vector<double>& curve) const;

    // The stack file's description with the layer values given.
    StackDescription FittedStack(std::span<const double> values) const;

private:
    struct LayerBinding {
        enum class What { Thickness, X, Relaxation } Property;
        std::size_t Group = 0, Layer = 0;
    };
    StackFit() = default;
    bool Prepared(std::span<const double> values) const;

    const ElementTables* tables_ = nullptr;
    StackDescription description_;
    MaterialLookup lookup_;
    StackReflection reflection_;
    std::optional<double> piWeight_;  // none: unpolarized beam
    std::vector<FitParameter> parameters_;
    std::vector<LayerBinding> layers_;  // for parameters_[FIRST_LAYER_PARAMETER + i]
    AlignedScan scan_;
    FitData data_;
    ObjectiveOptions objective_;
    unsigned seed_ = 1;
    bool global_ = true;
    // The stack prepared for the layer values last asked for: a fit of scale, background, zero
    // and resolution prepares it once.
    mutable std::vector<double> preparedFor_;
    mutable std::optional<PreparedStack> prepared_;
};

// The photon energy of a fit where none is asked for: that of the scan's wavelength (as its
// tidied text reads, the way velarix-calc and the windows read an energy), else the default one.
double FitEnergyKev(const MeasuredScan& scan, double defaultKev);

}  // namespace velarix
