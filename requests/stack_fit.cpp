#include "requests/stack_fit.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "layers/instrument_resolution.h"
#include "layers/stack_materials.h"
#include "layers/stack_scan.h"
#include "requests/monochromator.h"

namespace velarix {
namespace {

constexpr double ZERO_SPAN_ARCSEC = 200;
constexpr double MIN_RESOLUTION_SPAN_ARCSEC = 100;
// A wavelength of the file that differs from the one in use by more than this (relative) is warned about.
constexpr double WAVELENGTH_TOLERANCE = 1e-4;

}  // namespace

std::unique_ptr<StackFit> StackFit::Prepare(const ElementTables& tables, const StackSource& source,
                                            const StackReflection& reflection, const MeasuredScan& scan,
                                            const StackFitSettings& settings, Reporter& messages,
                                            std::string* problem) {
    auto refuse = [&](std::string why) -> std::unique_ptr<StackFit> {
        *problem = std::move(why);
        return nullptr;
    };
    std::unique_ptr<StackFit> fit(new StackFit);
    fit->tables_ = &tables;
    fit->description_ = source.Description;
    fit->reflection_ = reflection;
    fit->seed_ = settings.Seed;
    fit->global_ = settings.Global;

    // Every material of the stack looked up once; the fit resolves the stack again and again
    // from these alone.
    auto known = std::make_shared<std::map<std::string, EpitaxialMaterial>>();
    auto remember = [&](const std::string& name) -> bool {
        if (name.empty() || known->count(name)) return true;
        std::string why;
        std::optional<EpitaxialMaterial> material = source.Lookup(name, &why);
        if (!material) return false;
        known->emplace(name, std::move(*material));
        return true;
    };
    remember(fit->description_.Substrate);
    for (const StackGroupEntry& group : fit->description_.Groups)
        for (const StackLayerEntry& layer : group.Layers) {
            remember(layer.Material.First);
            remember(layer.Material.Second);
        }
    fit->lookup_ = [known, all = source.Lookup](const std::string& name, std::string* why) {
        if (auto found = known->find(name); found != known->end()) return std::optional(found->second);
        return all ? all(name, why) : std::optional<EpitaxialMaterial>();
    };

    const Monochromator* monochromator = FindMonochromator(settings.Monochromator);
    if (monochromator == nullptr)
        return refuse("the monochromator is " + MonochromatorKeywords() + ", not \"" + settings.Monochromator + "\"");
    const double wavelength = HC_KEV_ANGSTROM / reflection.EnergyKev;
    if (monochromator->SpacingAngstrom > 0) {
        fit->piWeight_ = PiWeight(*monochromator, wavelength);
        if (!fit->piWeight_)
            return refuse("the monochromator " + std::string(monochromator->Label) + " does not reflect " +
                          FormatNumber(wavelength) + " A");
    }
    fit->reflection_.Polarization = StackPolarization::Unpolarized;
    if (scan.WavelengthAngstrom > 0 &&
        std::abs(scan.WavelengthAngstrom - wavelength) > WAVELENGTH_TOLERANCE * wavelength)
        messages.Warn("the scan was measured at " + FormatNumber(scan.WavelengthAngstrom) +
                      " A, the curve is worked out at " + FormatNumber(wavelength) + " A");
    if (!IsStackResolution(settings.ResolutionArcsec, OffsetUnit::Arcsecond))
        return refuse("the resolution is a width from 0 to " + FormatNumber(MAX_RESOLUTION_ARCSEC) + " arcsec");

    // The stack as the file gives it, for the substrate's angles and the starts.
    std::string why;
    const std::optional<LayerStack> stack = ResolveStack(fit->description_, fit->lookup_, &why);
    if (!stack) return refuse(why);
    std::optional<PreparedStack> prepared = PrepareStack(tables, *stack, fit->reflection_, messages, &why);
    if (!prepared) return refuse(why);

    fit->scan_ = AlignScan(scan, prepared->Substrate, settings.OffsetScan);
    const AlignedScan& aligned = fit->scan_;
    fit->data_ = {aligned.Offsets, aligned.Intensity, aligned.Errors};
    if (!settings.Range.empty()) {
        const std::optional<std::pair<double, double>> range = ReadFitRange(settings.Range, "arcsec", problem);
        if (!range) return nullptr;
        fit->objective_.RangeMin = range->first;
        fit->objective_.RangeMax = range->second;
    }
    if (settings.PoissonWeighted && aligned.Errors.empty())
        return refuse("Poisson weights need the points' errors, and the scan has none");
    fit->objective_.PoissonWeighted = settings.PoissonWeighted;

    // Starts of the globals from the points and the stack's curve.
    const double peak = aligned.Kind == StackScanKind::Omega ? prepared->Substrate.PeakOmega
                                                             : prepared->Substrate.PeakOmegaTwoTheta;
    const double zero = AutomaticZero(aligned, peak);
    std::vector<double> shifted(aligned.Offsets);
    for (double& offset : shifted) offset -= zero;
    const std::vector<double> reflectivity = ComputeStackCurve(*prepared, aligned.Kind, shifted);
    double simulated = 0;
    for (const double r : reflectivity) simulated = std::max(simulated, r);
    auto& p = fit->parameters_;
    p = SharedFitParameters(aligned.Intensity, simulated, zero, ZERO_SPAN_ARCSEC, settings.ResolutionArcsec,
                            MIN_RESOLUTION_SPAN_ARCSEC, MAX_RESOLUTION_ARCSEC);
    if (std::string fixProblem = FixSharedParameters(p, settings.Fix); !fixProblem.empty())
        return refuse(std::move(fixProblem));

    for (const std::string& text : settings.Vary) {
        const std::optional<VarySpec> spec = ReadVarySpec(text, problem);
        if (!spec) return nullptr;
        std::size_t index = p.size();
        if (const std::optional<std::size_t> global = SharedParameterIndex(p, spec->Name)) {
            index = *global;
        } else {
            const std::optional<LayerParameterName> named = ReadLayerParameterName(spec->Name);
            const std::string property = named ? named->Property : std::string();
            const bool known = property == "thickness" || property == "x" || property == "relaxation";
            const long long rowNumber = named ? named->Row : 0;
            if (rowNumber < 1 || !known)
                return refuse("\"" + spec->Name +
                              "\" is no parameter: scale, background, zero, resolution, or L.thickness, L.x, "
                              "L.relaxation with L a layer's row");
            const std::optional<NamedLayer> layer = LayerOfRow(fit->description_, rowNumber);
            if (!layer) return refuse("\"" + spec->Name + "\": the stack has no layer " + std::to_string(rowNumber));
            const StackLayerEntry& entry = fit->description_.Groups[layer->Group].Layers[layer->Layer];
            LayerBinding binding{property == "thickness" ? LayerBinding::What::Thickness
                                 : property == "x"       ? LayerBinding::What::X
                                                         : LayerBinding::What::Relaxation,
                                 layer->Group, layer->Layer};
            for (std::size_t i = 0; i < fit->layers_.size(); ++i) {
                const LayerBinding& other = fit->layers_[i];
                if (other.Property == binding.Property && other.Group == binding.Group && other.Layer == binding.Layer)
                    return refuse("\"" + spec->Name + "\" and \"" + p[FIRST_LAYER_PARAMETER + i].Name +
                                  "\" name the same value (one layer of a repeat block)");
            }
            if (binding.Property == LayerBinding::What::X && !entry.Material.IsAlloy())
                return refuse("\"" + spec->Name + "\": layer " + std::to_string(rowNumber) + " (" +
                              MaterialText(entry.Material) + ") is no alloy A:B:x");
            FitParameter parameter;
            parameter.Name = spec->Name;
            switch (binding.Property) {
            case LayerBinding::What::Thickness:
                parameter = {spec->Name, entry.ThicknessNm, true, entry.ThicknessNm * 0.5, entry.ThicknessNm * 1.5};
                if (spec->Min && *spec->Min < 0) return refuse("\"" + text + "\": a thickness is not negative");
                break;
            case LayerBinding::What::X:
                parameter = {spec->Name, entry.Material.X, true, 0, 1};
                if (spec->Min && (*spec->Min < 0 || *spec->Max > 1))
                    return refuse("\"" + text + "\": x lies within 0..1");
                break;
            case LayerBinding::What::Relaxation:
                parameter = {spec->Name, entry.Relaxation, true, 0, 1};
                if (spec->Min && (*spec->Min < 0 || *spec->Max > 1))
                    return refuse("\"" + text + "\": the relaxation lies within 0..1");
                break;
            }
            if (binding.Property == LayerBinding::What::Thickness && !(entry.ThicknessNm > 0) && !spec->Min)
                return refuse("\"" + spec->Name + "\": a layer of no thickness needs its bounds (NAME=MIN:MAX)");
            p.push_back(parameter);
            fit->layers_.push_back(binding);
            index = p.size() - 1;
        }
        if (std::string boundsProblem = VaryParameter(p, index, *spec, text, MAX_RESOLUTION_ARCSEC);
            !boundsProblem.empty())
            return refuse(std::move(boundsProblem));
    }
    const FitObjective objective(fit->data_, {}, fit->objective_);
    if (objective.PointCount() == 0) return refuse("the fit range holds none of the scan's points");
    return fit;
}

double FitEnergyKev(const MeasuredScan& scan, double defaultKev) {
    if (!(scan.WavelengthAngstrom > 0)) return defaultKev;
    // Through the tidied text, as the programs' energy boxes and options read an energy.
    return ParseNumber(FormatNumber(HC_KEV_ANGSTROM / scan.WavelengthAngstrom).c_str());
}

bool StackFit::Prepared(std::span<const double> values) const {
    const std::vector<double> layerValues(values.begin() + FIRST_LAYER_PARAMETER, values.end());
    if (prepared_ && layerValues == preparedFor_) return true;
    StackDescription description = FittedStack(values);
    std::string why;
    const std::optional<LayerStack> stack = ResolveStack(description, lookup_, &why);
    if (!stack) return false;
    // Strains and susceptibilities do not depend on the thicknesses: where only thicknesses
    // changed (the fitter's steps along them), the prepared layers just take their new ones.
    bool onlyThicknesses = prepared_ && preparedFor_.size() == layerValues.size();
    for (std::size_t i = 0; onlyThicknesses && i < layerValues.size(); ++i)
        onlyThicknesses = layerValues[i] == preparedFor_[i] || layers_[i].Property == LayerBinding::What::Thickness;
    if (onlyThicknesses) {
        const std::vector<const StackLayer*> layers = ExpandLayers(*stack);
        onlyThicknesses = layers.size() == prepared_->Layers.size();
        for (std::size_t i = 0; onlyThicknesses && i < layers.size(); ++i)
            onlyThicknesses = layers[i]->ThicknessNm >= 0;
        if (onlyThicknesses) {
            for (std::size_t i = 0; i < layers.size(); ++i) prepared_->Layers[i].ThicknessNm = layers[i]->ThicknessNm;
            preparedFor_ = layerValues;
            return true;
        }
    }
    SilentReporter quiet;
    prepared_ = PrepareStack(*tables_, *stack, reflection_, quiet, &why);
    preparedFor_ = layerValues;
    return prepared_.has_value();
}

bool StackFit::Curve(std::span<const double> values, std::span<const double> offsets,
                     std::vector<double>& curve) const {
    if (values.size() != parameters_.size() || !Prepared(values)) return false;
    const double zero = values[ZERO_PARAMETER];
    std::vector<double> shifted(offsets.begin(), offsets.end());
    for (double& offset : shifted) offset -= zero;
    std::vector<double> reflectivity;
    if (!piWeight_) {
        prepared_->Reflection.Polarization = StackPolarization::Unpolarized;
        reflectivity = ComputeStackCurve(*prepared_, scan_.Kind, shifted);
    } else {
        prepared_->Reflection.Polarization = StackPolarization::Sigma;
        reflectivity = ComputeStackCurve(*prepared_, scan_.Kind, shifted);
        prepared_->Reflection.Polarization = StackPolarization::Pi;
        const std::vector<double> pi = ComputeStackCurve(*prepared_, scan_.Kind, shifted);
        const double k = *piWeight_;
        for (std::size_t i = 0; i < reflectivity.size(); ++i) reflectivity[i] = (reflectivity[i] + k * pi[i]) / (1 + k);
    }
    const double resolution = values[RESOLUTION_PARAMETER];
    if (resolution > 0) reflectivity = ConvolveWithGaussian(shifted, reflectivity, resolution);
    curve.resize(reflectivity.size());
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = values[SCALE_PARAMETER] * reflectivity[i] + values[BACKGROUND_PARAMETER];
    return true;
}

StackDescription StackFit::FittedStack(std::span<const double> values) const {
    StackDescription description = description_;
    for (std::size_t i = 0; i < layers_.size() && FIRST_LAYER_PARAMETER + i < values.size(); ++i) {
        const LayerBinding& binding = layers_[i];
        StackLayerEntry& entry = description.Groups[binding.Group].Layers[binding.Layer];
        const double value = values[FIRST_LAYER_PARAMETER + i];
        switch (binding.Property) {
        case LayerBinding::What::Thickness: entry.ThicknessNm = value; break;
        case LayerBinding::What::X: entry.Material.X = value; break;
        case LayerBinding::What::Relaxation: entry.Relaxation = value; break;
        }
    }
    return description;
}

FitOptions StackFit::DefaultOptions() const {
    FitOptions options;
    options.Seed = seed_;
    options.Global = global_;
    return options;
}

FitResult StackFit::Run(const FitOptions& options) const {
    const FitObjective objective(
        data_,
        [this](std::span<const double> values, std::span<const double> x, std::vector<double>& curve) {
            return Curve(values, x, curve);
        },
        objective_);
    return RunLeastSquaresFit(objective, parameters_, options);
}

}  // namespace velarix
