#pragma once
// The rows of a reflection table or scan as the Python module hands them over: kept as
// results, each column turned into a numpy array only when it is asked for, so that a call for
// a few reflections does not pay for the thirty arrays of a whole table it does not read.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "calculation/prepared_calculation.h"
#include "calculation/reflection_table.h"

namespace velarix::python {

// Whether velarix-calc would print a number in the cell (not empty, " N/A", "No diffraction!"
// or "Only for hkl = 000").
bool HasNumber(const ReflectionResult& r, int field);

struct ReflectionRows {
    std::vector<MillerIndices> Hkl;
    std::vector<ReflectionResult> Results;
    std::optional<std::vector<int>> Multiplicity;  // for unique lists
    std::string ScannedName;                       // "energy" or "temperature" for a scan
    std::vector<double> Scanned;
    std::vector<std::string> Warnings;
};

// velarix._core.ReflectionRows: names() in column order; column(name): h, k, l, F, chi,
// multiplicity and the scanned value as arrays, the result fields as (values, mask) with the
// mask true where velarix-calc shows no number; None for a name that is no column.
void RegisterReflectionRows(pybind11::module_& m);

}  // namespace velarix::python
