#include "python/reflection_columns.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <complex>
#include <cstring>

namespace py = pybind11;

namespace velarix::python {
namespace {

// The column names of velarix-calc's reflection table after h k l, in field order.
constexpr std::array<const char*, RESULT_FIELD_COUNT> FIELD_NAMES = {
    "d", "theta", "ReF", "ImF", "absF", "phaseF", "ReChi", "ImChi", "absChiR", "phaseChiR",
    "absChiI", "phaseChiI", "mu", "density"};

// An array of n values, value(i) each.
template <class T, class Value>
py::array_t<T> MakeArray(std::size_t n, const Value& value) {
    py::array_t<T> a(static_cast<py::ssize_t>(n));
    T* out = a.mutable_data();
    for (std::size_t i = 0; i < n; ++i) out[i] = value(i);
    return a;
}

std::vector<std::string> Names(const ReflectionRows& rows) {
    std::vector<std::string> names = {"h", "k", "l"};
    for (const char* name : FIELD_NAMES) names.emplace_back(name);
    names.emplace_back("F");
    names.emplace_back("chi");
    if (rows.Multiplicity) names.emplace_back("multiplicity");
    if (!rows.ScannedName.empty()) names.push_back(rows.ScannedName);
    return names;
}

py::object Column(const ReflectionRows& rows, const std::string& name) {
    const std::size_t n = rows.Results.size();
    for (int axis = 0; axis < 3; ++axis)
        if (name == (axis == 0 ? "h" : axis == 1 ? "k" : "l"))
            return MakeArray<int>(n, [&](std::size_t i) { return rows.Hkl[i][axis]; });
    for (int field = 0; field < RESULT_FIELD_COUNT; ++field) {
        if (name != FIELD_NAMES[field]) continue;
        // A cell without a number holds 0 under its mask.
        py::array_t<double> values = MakeArray<double>(n, [&](std::size_t i) {
            return HasNumber(rows.Results[i], field) ? rows.Results[i].Values[field] : 0.0;
        });
        py::array_t<bool> mask = MakeArray<bool>(n, [&](std::size_t i) { return !HasNumber(rows.Results[i], field); });
        return py::make_tuple(values, mask);
    }
    const auto complexColumn = [&](int real, int imaginary) {
        return MakeArray<std::complex<double>>(n, [&](std::size_t i) {
            return std::complex<double>(rows.Results[i].Values[real], rows.Results[i].Values[imaginary]);
        });
    };
    if (name == "F") return complexColumn(REAL_F_FIELD, IMAG_F_FIELD);
    if (name == "chi") return complexColumn(REAL_CHI_FIELD, IMAG_CHI_FIELD);
    if (name == "multiplicity" && rows.Multiplicity)
        return MakeArray<int>(n, [&](std::size_t i) { return (*rows.Multiplicity)[i]; });
    if (!rows.ScannedName.empty() && name == rows.ScannedName)
        return MakeArray<double>(rows.Scanned.size(), [&](std::size_t i) { return rows.Scanned[i]; });
    return py::none();
}

}  // namespace

bool HasNumber(const ReflectionResult& r, int field) {
    if (field >= r.WrittenFields) return false;
    if (field == SPACING_FIELD) return r.Values[SPACING_FIELD] > 0;
    if (field == BRAGG_ANGLE_FIELD) return r.Outcome != CalculationOutcome::NoDiffraction;
    if (field == ABSORPTION_FIELD) return r.ForwardScattering;
    return true;
}

void RegisterReflectionRows(py::module_& m) {
    py::class_<ReflectionRows>(m, "ReflectionRows")
        .def("names", &Names)
        .def("column", &Column, py::arg("name"))
        .def("__len__", [](const ReflectionRows& rows) { return rows.Results.size(); })
        .def_readonly("warnings", &ReflectionRows::Warnings);
}

}  // namespace velarix::python
