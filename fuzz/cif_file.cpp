// Any bytes through the CIF reader. Beyond not crashing or hanging: every structure it
// gives must lie within what a .struct file holds, and must read back from the .struct text;
// every description keeps its numbers within the ranges it promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "structure/cif_file.h"
#include "structure/structure_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool InRange(double value, double low, double high) { return value >= low && value <= high; }

void Check(const velarix::CifReadResult& read) {
    using namespace velarix;
    Require(read.Structure.has_value() == read.Problem.empty());
    if (!read.Structure) return;
    const StructureRecord& record = read.Structure->Record;
    Require(!record.CrystalName.empty());
    Require(!record.Atoms.empty() && record.Atoms.size() <= MAX_CIF_ATOMS);
    for (const double length : {record.A, record.B, record.C}) Require(InRange(length, 0.0001, 5000));
    for (const double angle : {record.Alpha, record.Beta, record.Gamma}) Require(InRange(angle, 0.0001, 179.9999));
    for (const AtomSite& atom : record.Atoms) {
        Require(atom.AtomicNumber >= 1 && atom.AtomicNumber <= 92);
        for (const double coordinate : {atom.X, atom.Y, atom.Z}) Require(coordinate >= 0 && coordinate < 1);
        Require(atom.Occupancy > 0 && atom.Occupancy <= 1);
        Require(InRange(atom.DisplacementB, 0, MAX_CIF_DISPLACEMENT_B));
        Require(atom.DisplacementB == 0 ? atom.DisplacementTemperature == 0
                                        : InRange(atom.DisplacementTemperature, 1e-300, MAX_DISPLACEMENT_TEMPERATURE));
    }
    const std::optional<StructureRecord> again = ParseStructureText(FormatStructureText(record));
    Require(again.has_value() && again->Atoms.size() == record.Atoms.size());
    Require(InRange(record.DebyeTemperature, 0, MAX_CIF_DEBYE_TEMPERATURE));
    Require(InRange(record.ExpansionCoefficient, -MAX_CIF_THERMAL_EXPANSION, MAX_CIF_THERMAL_EXPANSION));
}

void Check(const velarix::CifDescribeResult& described) {
    using namespace velarix;
    Require(described.Description.has_value() == described.Problem.empty());
    if (!described.Description) return;
    const CifDescription& d = *described.Description;
    if (d.DebyeTemperature) Require(InRange(*d.DebyeTemperature, 0, MAX_CIF_DEBYE_TEMPERATURE));
    if (d.ThermalExpansion)
        Require(InRange(*d.ThermalExpansion, -MAX_CIF_THERMAL_EXPANSION, MAX_CIF_THERMAL_EXPANSION));
    for (const std::string* text : {&d.Formula, &d.SpaceGroup, &d.Reference, &d.Name})
        Require(text->find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    CifFile file;
    if (file.LoadText(std::string_view(reinterpret_cast<const char*>(data), size)) != CifFile::LoadResult::Loaded) {
        Require(!file.Problem().empty());
        return 0;
    }
    Check(file.Read());
    Check(file.Describe());
    // A few named blocks too: the lookup by name and the reading of later blocks.
    int tried = 0;
    for (const std::string& name : file.StructureBlocks()) {
        if (++tried > 3) break;
        Check(file.Read(name));
    }
    return 0;
}
