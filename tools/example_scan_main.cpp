// velarix-example-scan STACK OUT.xrdml: the example's "measured" scan, made by Velarix from a
// stack and counted with Poisson noise, written as an XRDML omega-2theta scan of the 0 0 4
// reflection at Cu K-alpha1 behind a Ge 220 x4 monochromator.
//
// The measured sample is the stack with its first layer 8 % thicker and 6 % richer in its
// second component than the file says (as a grown wafer differs from its recipe), 3e5 counts
// per second of reflectivity 1, 1.5 counts per second of background, the goniometer's zero
// 25 arcsec off, counted 1 s a point from -3000 to +1000 arcsec in steps of 2. The noise comes
// from std::mt19937_64 seeded with 2026, so the file is the same at every run on one platform.

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "base/file_replace.h"
#include "base/module_directory.h"
#include "base/reporter.h"
#include "core/element_data_file.h"
#include "core/physical_constants.h"
#include "layers/stack_loading.h"
#include "measured/xrdml_writer.h"
#include "requests/stack_fit.h"

namespace {

class PrintingReporter final : public velarix::Reporter {
public:
    void Report(const velarix::Message& message) override { std::fprintf(stderr, "%s\n", message.Text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace velarix;
    if (argc != 3) {
        std::fprintf(stderr, "usage: velarix-example-scan STACK OUT.xrdml\n");
        return 2;
    }
    constexpr double WAVELENGTH = 1.540598;
    constexpr double START = -3000, STOP = 1000, STEP = 2;
    PrintingReporter messages;
    const std::string programFolder = ModuleDirectory();
    const std::unique_ptr<ElementTables> tables = LoadElementData(programFolder, messages);
    if (!tables) return 1;
    std::string problem;
    std::optional<StackSource> source = OpenStackSource(argv[1], programFolder, std::nullopt, messages, &problem);
    if (!source) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    StackLayerEntry& layer = source->Description.Groups.at(0).Layers.at(0);
    layer.ThicknessNm *= 1.08;
    layer.Material.X *= 1.06;

    StackReflection reflection;
    reflection.H = 0, reflection.K = 0, reflection.L = 4;
    reflection.EnergyKev = HC_KEV_ANGSTROM / WAVELENGTH;
    MeasuredScan offsets;
    offsets.Axis = ScanAxis::Offset;
    offsets.AxisUnit = "arcsec";
    for (double x = START; x <= STOP + STEP / 2; x += STEP) offsets.X.push_back(x);
    offsets.Intensity.assign(offsets.X.size(), 1.0);
    StackFitSettings settings;
    settings.Monochromator = "ge220x4";
    const std::unique_ptr<StackFit> truth =
        StackFit::Prepare(*tables, *source, reflection, offsets, settings, messages, &problem);
    if (!truth) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    std::vector<double> values;
    for (const FitParameter& p : truth->Parameters()) values.push_back(p.Value);
    values[SCALE_PARAMETER] = 3e5;
    values[BACKGROUND_PARAMETER] = 1.5;
    values[ZERO_PARAMETER] = 25;
    std::vector<double> curve;
    if (!truth->Curve(values, offsets.X, curve)) return 1;

    // The substrate's Bragg angle, for the goniometer's positions (a symmetric reflection:
    // omega = 2theta / 2).
    const std::optional<LayerStack> stack = LoadStackFile(argv[1], programFolder, std::nullopt, messages, &problem);
    if (!stack) return 1;
    const std::optional<PreparedStack> prepared = PrepareStack(*tables, *stack, reflection, messages, &problem);
    if (!prepared) return 1;
    const double thetaB = prepared->Substrate.BraggAngle * 180 / PI;

    XrdmlScanRecord record;
    record.WavelengthAngstrom = WAVELENGTH;
    record.OmegaStart = thetaB + START / 3600;
    record.OmegaEnd = thetaB + STOP / 3600;
    record.TwoThetaStart = 2 * record.OmegaStart;
    record.TwoThetaEnd = 2 * record.OmegaEnd;
    std::mt19937_64 random(2026);
    for (const double m : curve) record.Counts.push_back(std::poisson_distribution<long>(m)(random));
    if (ReplaceFileContents(argv[2], XrdmlText(record)) != FileWriteResult::Written) {
        std::fprintf(stderr, "%s: could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
