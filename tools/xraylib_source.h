#pragma once
// The few xraylib quantities the builder needs, in the units the tables use. xraylib's own
// header defines macros such as PI, so it stays inside xraylib_source.cpp.

namespace velarix::databuild {

inline constexpr const char* XRAYLIB_SOURCE = "xraylib (libxrl)";

// Barns per atom from cm^2/g: Avogadro's number in 1/(mol * barn) * cm^2, i.e. 10^-24 * N_A.
inline constexpr double AVOGADRO_CM2_PER_BARN_MOL = 0.602214076;

// Every function throws DataSourceError naming xraylib when the library reports an error
// or gives no finite value.
double XrlAtomicWeight(int z);               // g/mol, the weight xraylib's cm^2/g are made with
double XrlKEdgeEnergy(int z);                // keV
double XrlPhotoCrossSection(int z, double energyKev);       // cm^2/g, CS_Photo
double XrlTotalPhotoCrossSection(int z, double energyKev);  // cm^2/g, CS_Photo_Total
double XrlComptonCrossSection(int z, double energyKev);     // cm^2/g, CS_Compt
double XrlRayleighCrossSection(int z, double energyKev);    // cm^2/g, CS_Rayl

// cm^2/g of element z to barns per atom.
double BarnsPerAtom(int z, double cm2PerGram);

}  // namespace velarix::databuild
