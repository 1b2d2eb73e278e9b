#include "requests/reflectivity_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/number_format.h"
#include "core/physical_constants.h"
#include "layers/fringe_thickness.h"
#include "layers/optics_request.h"
#include "requests/fit_request.h"

namespace velarix {
namespace {

// A wavelength of the file that differs from the one in use by more than this (relative) is warned about.
constexpr double WAVELENGTH_TOLERANCE = 1e-4;
constexpr double THICKNESS_SPAN = 0.5;  // relative
constexpr double DENSITY_SPAN = 0.2;    // relative
constexpr double MIN_ROUGHNESS_BOUND_NM = 3;
// The fringes are read above this multiple of the largest critical q of the stack.
constexpr double FRINGES_ABOVE_CRITICAL = 1.5;

// q (1/Å) at the critical angle of a medium: 4 pi sin(sqrt(2 delta)) / lambda.
double CriticalQ(const OpticalConstants& optics, double wavelength) {
    return 4 * std::numbers::pi * std::sin(std::sqrt(2 * std::max(optics.Delta, 0.0))) / wavelength;
}

}  // namespace

std::unique_ptr<ReflectivityFit> ReflectivityFit::Prepare(const ElementTables& tables,
                                                          const StackDescription& description,
                                                          const CompositionStack& stack, double energyKev,
                                                          const AnomalousChoice& anomalous, const MeasuredScan& scan,
                                                          const ReflectivityFitSettings& settings, Reporter& messages,
                                                          std::string* problem) {
    auto refuse = [&](std::string why) -> std::unique_ptr<ReflectivityFit> {
        *problem = std::move(why);
        return nullptr;
    };
    std::unique_ptr<ReflectivityFit> fit(new ReflectivityFit);
    fit->description_ = description;
    fit->stack_ = stack;
    fit->energyKev_ = energyKev;
    fit->sampleLengthMm_ = settings.SampleLengthMm;
    fit->beamWidthMm_ = settings.BeamWidthMm;
    fit->seed_ = settings.Seed;
    fit->global_ = settings.Global;

    if (scan.Axis == ScanAxis::Offset)
        return refuse("a reflectivity fit takes a scan against 2theta or omega in degrees, not offsets in arcsec");
    fit->axis_ = scan.Axis == ScanAxis::Omega ? ReflectivityAxis::Omega : ReflectivityAxis::TwoTheta;
    const double wavelength = HC_KEV_ANGSTROM / energyKev;
    if (scan.WavelengthAngstrom > 0 &&
        std::abs(scan.WavelengthAngstrom - wavelength) > WAVELENGTH_TOLERANCE * wavelength)
        messages.Warn("the scan was measured at " + FormatNumber(scan.WavelengthAngstrom) +
                      " A, the curve is worked out at " + FormatNumber(wavelength) + " A");
    if (!(settings.ResolutionDegrees >= 0 && settings.ResolutionDegrees <= MAX_REFLECTIVITY_RESOLUTION_DEGREES))
        return refuse("the resolution is a width from 0 to " + FormatNumber(MAX_REFLECTIVITY_RESOLUTION_DEGREES) +
                      " degrees");

    std::string why;
    for (const MaterialComposition& material : stack.Materials) {
        std::optional<OpticalConstants> optics =
            ComputeOpticalConstants(tables, material, energyKev, anomalous, messages, &why);
        if (!optics) return refuse(why);
        fit->optics_.push_back(*optics);
    }

    fit->data_ = {scan.X, scan.Intensity, scan.Errors};
    if (!settings.Range.empty()) {
        const std::optional<std::pair<double, double>> range = ReadFitRange(settings.Range, "degrees", problem);
        if (!range) return nullptr;
        fit->objective_.RangeMin = range->first;
        fit->objective_.RangeMax = range->second;
    }
    if (settings.PoissonWeighted && scan.Errors.empty())
        return refuse("Poisson weights need the points' errors, and the scan has none");
    fit->objective_.PoissonWeighted = settings.PoissonWeighted;
    if (FitObjective(fit->data_, {}, fit->objective_).PointCount() == 0)
        return refuse("the fit range holds none of the scan's points");

    // The shared parameters, scale from the curve of the file's stack.
    auto& p = fit->parameters_;
    p = SharedFitParameters(scan.Intensity, 1, 0, REFLECTIVITY_ZERO_SPAN_DEGREES, settings.ResolutionDegrees,
                            MIN_REFLECTIVITY_RESOLUTION_SPAN_DEGREES, MAX_REFLECTIVITY_RESOLUTION_DEGREES);
    {
        std::vector<double> values;
        for (const FitParameter& q : p) values.push_back(q.Value);
        values[SCALE_PARAMETER] = 1;
        values[BACKGROUND_PARAMETER] = 0;
        std::vector<double> curve;
        fit->Curve(values, scan.X, curve);
        double simulated = 0;
        for (const double r : curve)
            if (std::isfinite(r)) simulated = std::max(simulated, r);
        p = SharedFitParameters(scan.Intensity, simulated, 0, REFLECTIVITY_ZERO_SPAN_DEGREES,
                                settings.ResolutionDegrees, MIN_REFLECTIVITY_RESOLUTION_SPAN_DEGREES,
                                MAX_REFLECTIVITY_RESOLUTION_DEGREES);
    }
    if (std::string fixProblem = FixSharedParameters(p, settings.Fix); !fixProblem.empty())
        return refuse(std::move(fixProblem));

    // The thickness the fringes show, above the largest critical angle, inside the films' medium.
    if (!stack.Films.empty()) {
        double qcFilms = 0, qcAll = CriticalQ(fit->optics_[0], wavelength);
        for (const CompositionFilm& film : stack.Films) {
            const double qc = CriticalQ(fit->optics_[film.Material], wavelength);
            qcFilms = std::max(qcFilms, qc);
            qcAll = std::max(qcAll, qc);
        }
        std::vector<double> q, intensity;
        for (std::size_t i = 0; i < scan.X.size(); ++i) {
            if (scan.X[i] < fit->objective_.RangeMin || scan.X[i] > fit->objective_.RangeMax) continue;
            q.push_back(4 * std::numbers::pi * std::sin(OmegaOfAxisValue(fit->axis_, scan.X[i], wavelength)) /
                        wavelength);
            intensity.push_back(scan.Intensity[i]);
        }
        if (const std::optional<FringeThickness> fringe = EstimateFringeThickness(
                q, intensity, p[BACKGROUND_PARAMETER].Value, CriticalQ(fit->optics_[0], wavelength),
                stack.Films.size() == 1 ? qcFilms : 0,
                FRINGES_ABOVE_CRITICAL * qcAll))
            fit->fringe_ = fringe->ThicknessNm;
    }

    for (const std::string& text : settings.Vary) {
        const std::optional<VarySpec> spec = ReadVarySpec(text, problem);
        if (!spec) return nullptr;
        std::size_t index = p.size();
        if (const std::optional<std::size_t> shared = SharedParameterIndex(p, spec->Name)) {
            index = *shared;
        } else {
            const std::optional<LayerParameterName> named = ReadLayerParameterName(spec->Name);
            const std::string property = named ? named->Property : std::string();
            if (!named || (property != "thickness" && property != "density" && property != "roughness"))
                return refuse("\"" + spec->Name +
                              "\" is no parameter: scale, background, zero, resolution, or L.thickness, "
                              "L.density, L.roughness with L a film's row (0 the substrate)");
            Binding binding;
            binding.Property = property == "thickness" ? Binding::What::Thickness
                               : property == "density" ? Binding::What::Density
                                                       : Binding::What::Roughness;
            const std::string row = std::to_string(named->Row);
            double start = 0;
            if (named->Row == 0) {
                if (binding.Property == Binding::What::Thickness)
                    return refuse("\"" + spec->Name + "\": the substrate has no thickness");
                binding.Substrate = true;
                binding.Density = stack.Materials[0].DensityGcm3;
                start = binding.Property == Binding::What::Density ? binding.Density : stack.SubstrateRoughnessNm;
            } else {
                const std::optional<NamedLayer> layer = LayerOfRow(description, named->Row);
                if (!layer) return refuse("\"" + spec->Name + "\": the stack has no film " + row);
                binding.Group = layer->Group;
                binding.Layer = layer->Layer;
                // The films written out from this entry: each period of its group.
                std::size_t first = 0;
                for (std::size_t g = 0; g < layer->Group; ++g)
                    first += description.Groups[g].Layers.size() * static_cast<std::size_t>(description.Groups[g].Repeat);
                const StackGroupEntry& group = description.Groups[layer->Group];
                for (int period = 0; period < group.Repeat; ++period)
                    binding.Films.push_back(first + static_cast<std::size_t>(period) * group.Layers.size() + layer->Layer);
                const CompositionFilm& film = stack.Films.at(binding.Films.front());
                binding.Density = stack.Materials[film.Material].DensityGcm3;
                start = binding.Property == Binding::What::Thickness ? film.ThicknessNm
                        : binding.Property == Binding::What::Density ? binding.Density
                                                                      : film.RoughnessNm;
            }
            for (std::size_t i = 0; i < fit->bindings_.size(); ++i) {
                const Binding& other = fit->bindings_[i];
                if (other.Property == binding.Property && other.Substrate == binding.Substrate &&
                    (binding.Substrate || (other.Group == binding.Group && other.Layer == binding.Layer)))
                    return refuse("\"" + spec->Name + "\" and \"" + p[FIRST_LAYER_PARAMETER + i].Name +
                                  "\" name the same value (one film of a repeat block)");
            }
            FitParameter parameter{spec->Name, start, true, 0, 0};
            switch (binding.Property) {
            case Binding::What::Thickness:
                if (!spec->Min && stack.Films.size() == 1 && fit->fringe_) parameter.Value = *fit->fringe_;
                if (!(parameter.Value > 0) && !spec->Min)
                    return refuse("\"" + spec->Name + "\": a film of no thickness needs its bounds (NAME=MIN:MAX)");
                parameter.Min = parameter.Value * (1 - THICKNESS_SPAN);
                parameter.Max = parameter.Value * (1 + THICKNESS_SPAN);
                if (spec->Min && *spec->Min < 0) return refuse("\"" + text + "\": a thickness is not negative");
                break;
            case Binding::What::Density:
                parameter.Min = parameter.Value * (1 - DENSITY_SPAN);
                parameter.Max = parameter.Value * (1 + DENSITY_SPAN);
                if (spec->Min && !(*spec->Min > 0)) return refuse("\"" + text + "\": a density is positive");
                break;
            case Binding::What::Roughness:
                parameter.Max = std::max(MIN_ROUGHNESS_BOUND_NM, 2 * parameter.Value);
                if (spec->Min && *spec->Min < 0) return refuse("\"" + text + "\": a roughness is not negative");
                break;
            }
            p.push_back(parameter);
            fit->bindings_.push_back(std::move(binding));
            index = p.size() - 1;
        }
        if (std::string boundsProblem = VaryParameter(p, index, *spec, text, MAX_REFLECTIVITY_RESOLUTION_DEGREES);
            !boundsProblem.empty())
            return refuse(std::move(boundsProblem));
    }
    return fit;
}

ReflectingStack ReflectivityFit::StackFor(std::span<const double> values) const {
    ReflectingStack reflecting = ReflectingStackOf(stack_, optics_);
    auto scaled = [](OpticalConstants& optics, double ratio) {
        optics.Delta *= ratio;
        optics.Beta *= ratio;
    };
    for (std::size_t i = 0; i < bindings_.size() && FIRST_LAYER_PARAMETER + i < values.size(); ++i) {
        const Binding& binding = bindings_[i];
        const double value = values[FIRST_LAYER_PARAMETER + i];
        if (binding.Substrate) {
            if (binding.Property == Binding::What::Density) scaled(reflecting.Substrate, value / binding.Density);
            else reflecting.SubstrateRoughnessNm = value;
            continue;
        }
        for (const std::size_t f : binding.Films) {
            ReflectingFilm& film = reflecting.Films[f];
            switch (binding.Property) {
            case Binding::What::Thickness: film.ThicknessNm = value; break;
            case Binding::What::Density: scaled(film.Optics, value / binding.Density); break;
            case Binding::What::Roughness: film.RoughnessNm = value; break;
            }
        }
    }
    return reflecting;
}

bool ReflectivityFit::Curve(std::span<const double> values, std::span<const double> x,
                            std::vector<double>& curve) const {
    if (values.size() != parameters_.size()) return false;
    const SpecularReflectivity model(StackFor(values), energyKev_);
    ReflectivityInstrument instrument;
    instrument.ResolutionDegrees = values[RESOLUTION_PARAMETER];
    instrument.SampleLengthMm = sampleLengthMm_;
    instrument.BeamWidthMm = beamWidthMm_;
    instrument.Scale = values[SCALE_PARAMETER];
    instrument.Background = values[BACKGROUND_PARAMETER];
    // The beam below the surface sees the same reflection as above it.
    std::vector<double> shifted(x.begin(), x.end());
    for (double& value : shifted) value = std::abs(value - values[ZERO_PARAMETER]);
    curve = ComputeReflectivityCurve(model, axis_, shifted, instrument);
    return true;
}

StackDescription ReflectivityFit::FittedStack(std::span<const double> values) const {
    StackDescription description = description_;
    for (std::size_t i = 0; i < bindings_.size() && FIRST_LAYER_PARAMETER + i < values.size(); ++i) {
        const Binding& binding = bindings_[i];
        const double value = values[FIRST_LAYER_PARAMETER + i];
        if (binding.Substrate) {
            if (binding.Property == Binding::What::Roughness) description.SubstrateRoughnessNm = value;
            else if (description.SubstrateIsAmorphous()) description.SubstrateDensityGcm3 = value;
            continue;
        }
        StackLayerEntry& entry = description.Groups[binding.Group].Layers[binding.Layer];
        switch (binding.Property) {
        case Binding::What::Thickness: entry.ThicknessNm = value; break;
        case Binding::What::Density:
            if (entry.IsAmorphous()) entry.DensityGcm3 = value;
            break;
        case Binding::What::Roughness: entry.RoughnessNm = value; break;
        }
    }
    return description;
}

FitOptions ReflectivityFit::DefaultOptions() const {
    FitOptions options;
    options.Seed = seed_;
    options.Global = global_;
    return options;
}

FitResult ReflectivityFit::Run(const FitOptions& options) const {
    const FitObjective objective(
        data_,
        [this](std::span<const double> values, std::span<const double> x, std::vector<double>& curve) {
            return Curve(values, x, curve);
        },
        objective_);
    if (!options.Global) return RunLeastSquaresFit(objective, parameters_, options);
    // The start (from the fringes, or the user's) is refined first: among the many minima of
    // a fringed curve the global search may settle in another valley than the start's.
    FitOptions local = options;
    local.Global = false;
    const FitResult first = RunLeastSquaresFit(objective, parameters_, local);
    if (first.Cancelled || !first.Problem.empty()) return first;
    FitResult result = RunLeastSquaresFit(objective, first.Parameters, options);
    result.Evaluations += first.Evaluations;
    result.Seconds += first.Seconds;
    return result;
}

}  // namespace velarix
