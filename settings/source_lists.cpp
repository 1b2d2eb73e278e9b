#include "settings/source_lists.h"

namespace velarix {

// Wavelengths in Å with six decimals; energies in keV with eight significant digits.
const std::array<std::string_view, SOURCE_LINE_COUNT> WAVELENGTH_ITEMS = {
    "0.559408 (Ag-Ka1)", "0.563798 (Ag-Ka2)", "0.497069 (Ag-Kb1)", "0.497685 (Ag-Kb2)",
    "0.709300 (Mo-Ka1)", "0.713590 (Mo-Ka2)", "0.632288 (Mo-Kb1)", "0.632860 (Mo-Kb2)",
    "1.254054 (Ge-Ka1)", "1.258011 (Ge-Ka2)", "1.057300 (Ge-Kb1)", "1.057830 (Ge-Kb2)",
    "1.435155 (Zn-Ka1)", "1.439000 (Zn-Ka2)", "1.295250 (Zn-Kb1)",
    "1.540562 (Cu-Ka1)", "1.544398 (Cu-Ka2)", "1.392218 (Cu-Kb1)",
    "1.657910 (Ni-Ka1)", "1.661747 (Ni-Ka2)", "1.500135 (Ni-Kb1)",
    "1.788965 (Co-Ka1)", "1.792850 (Co-Ka2)", "1.620790 (Co-Kb1)",
    "1.936042 (Fe-Ka1)", "1.939980 (Fe-Ka2)", "1.756610 (Fe-Kb1)",
    "2.289700 (Cr-Ka1)", "2.293606 (Cr-Ka2)", "2.084870 (Cr-Kb1)",
};

const std::array<std::string_view, SOURCE_LINE_COUNT> ENERGY_ITEMS = {
    "22.163493 (Ag-Ka1)", "21.990898 (Ag-Ka2)", "24.943065 (Ag-Kb1)", "24.912192 (Ag-Kb2)",
    "17.479803 (Mo-Ka1)", "17.374717 (Mo-Ka2)", "19.608824 (Mo-Kb1)", "19.591101 (Mo-Kb2)",
    "9.8866751 (Ge-Ka1)", "9.8555771 (Ge-Ka2)", "11.726496 (Ge-Kb1)", "11.720621 (Ge-Kb2)",
    "8.6390839 (Zn-Ka1)", "8.6160003 (Zn-Ka2)", "9.5722250 (Zn-Kb1)",
    "8.0479879 (Cu-Ka1)", "8.0279982 (Cu-Ka2)", "8.9055194 (Cu-Kb1)",
    "7.4783459 (Ni-Ka1)", "7.4610783 (Ni-Ka2)", "8.2648724 (Ni-Kb1)",
    "6.9305014 (Co-Ka1)", "6.9154834 (Co-Ka2)", "7.6496180 (Co-Kb1)",
    "6.4040059 (Fe-Ka1)", "6.3910063 (Fe-Ka2)", "7.0581543 (Fe-Kb1)",
    "5.4148685 (Cr-Ka1)", "5.4056470 (Cr-Ka2)", "5.9468573 (Cr-Kb1)",
};

// The first item is the lowest temperature the temperature box accepts.
const std::array<std::string_view, TEMPERATURE_ITEM_COUNT> TEMPERATURE_ITEMS = {
    "1e-006 (min tmp.)", "273.15 (0\xB0" "C)", "293.15 (20\xB0" "C)", "298.15 (25\xB0" "C)",
    "300", "373.15 (100\xB0" "C)", "1273.15 (1000\xB0" "C)",
};

}  // namespace velarix
