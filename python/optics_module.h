#pragma once
// The reflectivity and transmission functions of velarix._core, kept apart from the rest of the
// module; it lends them its element tables, its choice of f' and f'', its refusal (the
// Refused exception) and the folder the data and the crystal library are found from.

#include <functional>
#include <memory>
#include <string>

#include <pybind11/pybind11.h>

#include "core/anomalous_source.h"
#include "core/chantler_tables.h"
#include "core/element_tables.h"

namespace velarix::python {

struct OpticsModuleSupport {
    std::function<std::shared_ptr<const ElementTables>()> Tables;  // held for as long as a call uses them
    // held keeps the Chantler tables the choice points to.
    std::function<AnomalousChoice(const std::string& keyword, std::shared_ptr<const ChantlerTables>& held)> Anomalous;
    std::function<void(const std::string& problem)> Refuse;  // throws
    std::function<std::string()> DataFolder;
    // A message as the module hands it to Python (without velarix-calc's name).
    std::function<std::string(const std::string& message)> Trim;
};

// _core.reflectivity and _core.transmission.
void RegisterOptics(pybind11::module_& module, OpticsModuleSupport support);

}  // namespace velarix::python
