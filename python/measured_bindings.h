#pragma once
// The Python module's measured scans and fits: read_scan and fit_stack of velarix._core. The
// module's own services (its element tables, data folder and refusal) are lent to them.

#include <functional>
#include <string>

#include <pybind11/pybind11.h>

#include "core/anomalous_source.h"
#include "core/element_tables.h"

namespace velarix::python {

struct ModuleServices {
    std::function<const ElementTables&()> Tables;
    std::function<std::string()> DataFolder;
    std::function<AnomalousChoice(const std::string&)> Anomalous;
    std::function<void(const std::string&)> Refuse;  // throws the module's refusal
};

void BindMeasuredScans(pybind11::module_& m, ModuleServices services);

}  // namespace velarix::python
