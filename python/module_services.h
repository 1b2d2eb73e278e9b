#pragma once
// What the core of velarix._core lends the parts of the module kept in files of their own
// (measured scans and fits, reflectivity and transmission): its element tables, its choice of
// f' and f'', its refusal (the Refused exception), the folder the data and the crystal library
// are found from, and its way of handing a message to Python.

#include <functional>
#include <memory>
#include <string>

#include "core/anomalous_source.h"
#include "core/chantler_tables.h"
#include "core/element_tables.h"

namespace velarix::python {

struct ModuleServices {
    std::function<std::shared_ptr<const ElementTables>()> Tables;  // held for as long as a call uses them
    std::function<std::string()> DataFolder;
    // The choice of f' and f''; held keeps the Chantler tables it points to.
    std::function<AnomalousChoice(const std::string& keyword, std::shared_ptr<const ChantlerTables>& held)> Anomalous;
    std::function<void(const std::string& problem)> Refuse;  // throws the module's refusal
    // A message as the module hands it to Python (without velarix-calc's name).
    std::function<std::string(const std::string& message)> Trim;
};

}  // namespace velarix::python
