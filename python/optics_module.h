#pragma once
// The reflectivity and transmission functions of velarix._core, kept apart from the rest of the
// module, with the services it lends them.

#include <pybind11/pybind11.h>

#include "python/module_services.h"

namespace velarix::python {

// _core.reflectivity and _core.transmission.
void RegisterOptics(pybind11::module_& module, ModuleServices support);

}  // namespace velarix::python
