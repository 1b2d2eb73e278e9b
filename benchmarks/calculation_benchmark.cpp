// One press of Calculate: the sample silicon at Cu K-alpha1, 293.15 K, sigma, 1 1 1, from
// the structure and the input texts to the fourteen field texts. Target: below 5 µs.

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "calculation/calculation.h"
#include "core/element_data_file.h"
#include "calculation/prepared_calculation.h"
#include "structure/sample_structure.h"
#include "structure/structure_file.h"
#include "cli/velarix_calc.h"

namespace velarix {
namespace {

struct Sample {
    Sample() {
        RecordingReporter messages;
        tables = LoadElementData(VELARIX_BIN_DIR, messages);
        const auto record = ParseStructureText(SampleStructureText());
        if (!tables || !record) std::abort();
        structure = StructureFromRecord(*record);
    }
    std::unique_ptr<ElementTables> tables;
    CrystalStructure structure;
};

const Sample& TheSample() {
    static const Sample sample;
    return sample;
}

void BM_CalculateSample111(benchmark::State& state) {
    const Sample& sample = TheSample();
    SilentReporter silent;
    const CalculationInput input{&sample.structure, "8.04798794", "293.15", 1, 1, 1, 0};
    for (auto _ : state) {
        CalculationResult result = RunCalculation(*sample.tables, input, silent);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CalculateSample111);

// What each further reflection of a table costs once the calculation is prepared.
void BM_PreparedReflection220(benchmark::State& state) {
    const Sample& sample = TheSample();
    SilentReporter silent;
    PreparedCalculation prepared(*sample.tables, &sample.structure, "8.04798794", "293.15", 0, silent);
    for (auto _ : state) {
        ReflectionResult result = prepared.Evaluate(2, 2, 0, silent);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PreparedReflection220);

}  // namespace
}  // namespace velarix

BENCHMARK_MAIN();
