#pragma once
// A stack file read for reflectivity: each medium's atoms and density, and from them, at one
// photon energy, the refractive indices the Parratt recursion takes. Crystalline layers and
// substrates (names of the crystal library, structure files, alloys A:B:x) give the atoms and
// density of their cell at 293.15 K, unstrained; amorphous films and substrates their formula
// and density. Repeat groups are written out.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "core/anomalous_source.h"
#include "core/element_tables.h"
#include "layers/material_composition.h"
#include "layers/specular_reflectivity.h"
#include "layers/stack_file.h"
#include "layers/stack_materials.h"

namespace velarix {

// The films of one stack, repeats written out; the Parratt recursion costs each of them at every point.
inline constexpr std::size_t MAX_REFLECTIVITY_FILMS = 100000;

struct CompositionFilm {
    std::size_t Material = 0;  // index into CompositionStack::Materials
    double ThicknessNm = 0;
    double RoughnessNm = 0;
};

struct CompositionStack {
    std::vector<std::string> Names;                // each material as the stack writes it
    std::vector<MaterialComposition> Materials;    // each material once; the substrate first
    double SubstrateRoughnessNm = 0;
    std::vector<CompositionFilm> Films;            // from the substrate up
};

// Nothing, with "line N: ..." in *problem, for a material that cannot be found or mixed, or
// more than MAX_REFLECTIVITY_FILMS films.
std::optional<CompositionStack> ResolveCompositionStack(const ElementTables& tables,
                                                        const StackDescription& description,
                                                        const MaterialLookup& lookup, std::string* problem);

// The stack's indices at the photon energy (keV); nothing, with the reason, where a factor is
// not known there.
std::optional<ReflectingStack> OpticsOfStack(const ElementTables& tables, const CompositionStack& stack,
                                             double energyKev, const AnomalousChoice& anomalous, Reporter& reporter,
                                             std::string* problem);

// The stack with each of its materials' indices (optics[i] of stack.Materials[i]).
ReflectingStack ReflectingStackOf(const CompositionStack& stack, const std::vector<OpticalConstants>& optics);

// A stack file read and resolved as velarix-calc and the Python module take it (library names
// found from the program's folder, structure files relative to the stack file's folder); the
// file's description into *description where asked.
std::optional<CompositionStack> LoadCompositionStack(const ElementTables& tables, const std::string& path,
                                                     const std::filesystem::path& programFolder,
                                                     Reporter& messages, std::string* problem,
                                                     StackDescription* description = nullptr);

}  // namespace velarix
