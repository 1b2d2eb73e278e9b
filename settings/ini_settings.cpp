// Placeholder until the settings file reader lands: built-in values only.
#include "ini_settings.h"

namespace velarix {

bool LoadSettings(const std::string&, IniSettings& settings, Reporter& reporter) {
    return BuildDefaultSettings(settings, reporter);
}

bool BuildDefaultSettings(IniSettings& settings, Reporter&) {
    settings.InitialWavelength = 1.540562;
    settings.InitialEnergy = 8.0479879;
    settings.InitialTemperature = 293.15;
    settings.WavelengthList = {"1.540562 (Cu-Ka1)"};
    settings.EnergyList = {"8.0479879 (Cu-Ka1)"};
    settings.TemperatureList = {"293.15 (20\xB0" "C)"};
    return true;
}

}  // namespace velarix
