#pragma once
// The layer-stack file: commented text, one item a line, from the substrate up.
//
//   # text after '#' (or '!') is a comment
//   substrate GaAs surface 0 0 1      # a library name or a structure file; surface optional
//   layer GaAs:InAs:0.2 50            # A:B:x is A(1-x)B(x); thickness in nm; pseudomorphic
//   layer AlAs 20 relaxation 0.5      # relaxation 0 (pseudomorphic) .. 1 (relaxed)
//   repeat 10                         # the layers up to 'end', 10 times
//   layer GaAs 5
//   layer AlAs 5
//   end
//   film SiO2 2.2 3.5 roughness 0.4   # amorphous: formula, density g/cm3, thickness nm
//
// For reflectivity, films may be amorphous, given by a formula (fractional amounts allowed:
// Co0.5Fe0.5) and a density, and every interface may be rough: "roughness S" (rms, nm) after
// a layer or film gives that of its upper interface, after the substrate that of its surface.
// An amorphous substrate is written "substrate amorphous FORMULA DENSITY [roughness S]".
// Only reflectivity sees roughness; the diffraction of a stack refuses amorphous films and
// substrates.
//
// Keywords are case-insensitive; commas count as blanks. A material is a name of the crystal
// library or the path of a .struct or .cif file (relative to the stack file's folder); only a
// CIF with Velarix's own items gives elastic constants, without them a structure file serves
// as the substrate or an unstrained layer. The surface is h k l of the wafer's outward normal, 0 0 1 when not given; a hexagonal
// (0001) may be written 0 0 0 1. Repeat groups do not nest.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_replace.h"
#include "layers/biaxial_strain.h"

namespace velarix {

// A plain material (Second empty) or the alloy First(1-X) Second(X).
struct MaterialChoice {
    std::string First, Second;
    double X = 0;
    bool IsAlloy() const { return !Second.empty(); }
};

// "GaAs" or "GaAs:InAs:0.2", as the file and the window write it.
std::string MaterialText(const MaterialChoice& material);

struct StackLayerEntry {
    MaterialChoice Material;  // for an amorphous film, First holds its formula
    double ThicknessNm = 0;
    double Relaxation = 0;
    double DensityGcm3 = 0;  // above 0: an amorphous film ("film" line)
    double RoughnessNm = 0;  // rms, of the upper interface
    bool IsAmorphous() const { return DensityGcm3 > 0; }
    int Line = 0;  // where the file has it; 0 when not read from a file
};

struct StackGroupEntry {
    bool Repeated = false;  // written as repeat ... end, even for a count of 1
    int Repeat = 1;
    std::vector<StackLayerEntry> Layers;
    int Line = 0;
};

struct StackDescription {
    std::string Substrate;  // for an amorphous substrate, its formula
    SurfaceIndices Surface = {0, 0, 1};
    int SubstrateLine = 0;
    double SubstrateDensityGcm3 = 0;  // above 0: an amorphous substrate
    double SubstrateRoughnessNm = 0;  // rms, of its surface
    bool SubstrateIsAmorphous() const { return SubstrateDensityGcm3 > 0; }
    std::vector<StackGroupEntry> Groups;
};

inline constexpr int MAX_REPEAT = 100000;
// The thickest layer: 10^9 nm (1 mm), as a crystal plate is at most 10^6 µm thick. Beyond it
// the thickness in Å would lose its meaning (1e308 nm overflows) long before any stack needs it.
inline constexpr double MAX_LAYER_THICKNESS_NM = 1e9;
// The most layers a stack may hold with its repeats written out: each costs its own strain and
// susceptibilities (about a kilobyte) and its share of every point of the curve.
inline constexpr long long MAX_STACK_LAYERS = 1'000'000;

// The reader's refusals, shared by every place a stack is typed or read.
std::string LayerThicknessProblem(std::string_view thickness);
std::string StackLayerCountProblem();
inline constexpr double MAX_ROUGHNESS_NM = 1000;

struct StackReadResult {
    std::optional<StackDescription> Stack;
    std::string Problem;  // "line N: ..." or the file's failure, when Stack is empty
};

// Control characters of the text (ESC, NUL, ...) become blanks before it is read, so that no
// name or message carries one to a terminal or a window.
StackReadResult ParseStackText(std::string_view text);
StackReadResult ReadStackFile(const std::string& path);

std::string StackText(const StackDescription& stack);
// Through the safe replacement of base/file_replace.h: an existing file is never left half written.
// systemError, when given, receives the system's reason of a failure (an errno value), 0 after
// success; SystemErrorText gives its words.
FileWriteResult WriteStackFile(const std::string& path, const StackDescription& stack, int* systemError = nullptr);

}  // namespace velarix
