#pragma once
// The Python module's measured scans and fits: read_scan and fit_stack of velarix._core. The
// module's own services (its element tables, data folder and refusal) are lent to them.

#include <pybind11/pybind11.h>

#include "python/module_services.h"

namespace velarix::python {

void BindMeasuredScans(pybind11::module_& m, ModuleServices services);

}  // namespace velarix::python
