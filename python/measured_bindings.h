#pragma once
// The Python module's measured scans and fits: read_scan and fit_stack of velarix._core. The
// module's own services (its element tables, data folder and refusal) are lent to them.

#include <functional>
#include <memory>
#include <string>

#include <pybind11/pybind11.h>

#include "core/anomalous_source.h"
#include "core/chantler_tables.h"
#include "core/element_tables.h"

namespace velarix::python {

struct ModuleServices {
    std::function<std::shared_ptr<const ElementTables>()> Tables;  // held for as long as a call uses them
    std::function<std::string()> DataFolder;
    // The choice of f' and f''; held keeps the Chantler tables it points to.
    std::function<AnomalousChoice(const std::string&, std::shared_ptr<const ChantlerTables>& held)> Anomalous;
    std::function<void(const std::string&)> Refuse;  // throws the module's refusal
};

void BindMeasuredScans(pybind11::module_& m, ModuleServices services);

}  // namespace velarix::python
