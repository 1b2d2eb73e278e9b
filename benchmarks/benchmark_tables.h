#pragma once
// The element tables the benchmarks calculate with: the build's Velarix.Data, read once. A
// build without it has nothing to measure, so the benchmark stops there.

#include <cstdlib>
#include <memory>

#include "base/reporter.h"
#include "core/element_data_file.h"

namespace velarix {

inline const ElementTables& BenchmarkTables() {
    static const std::unique_ptr<ElementTables> tables = [] {
        SilentReporter silent;
        return LoadElementData(VELARIX_BIN_DIR, silent);
    }();
    if (!tables) std::abort();
    return *tables;
}

}  // namespace velarix
