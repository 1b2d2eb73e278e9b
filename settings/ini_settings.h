#pragma once
// Velarix.INI: the starting wavelength, energy and temperature, the three drop-down lists
// and the input mode. List items are Windows-1252 display texts ("293.15 (20°C)", ° = 0xB0).

#include <string>
#include <string_view>
#include <vector>

#include "reporter.h"

namespace velarix {

inline constexpr std::string_view SETTINGS_FILE_NAME = "Velarix.INI";

struct IniSettings {
    double InitialWavelength = 0;  // Å
    std::vector<std::string> WavelengthList;
    double InitialEnergy = 0;      // keV
    std::vector<std::string> EnergyList;
    double InitialTemperature = 0;  // K
    std::vector<std::string> TemperatureList;
    int InputMode = 0;  // 0 = wavelength is the input, 1 = energy
};

// Reads moduleDirectory + "/Velarix.INI"; a missing file is written with the defaults, an
// unreadable one is reported and the defaults are used. False only when even the defaults
// cannot be built (message reported).
bool LoadSettings(const std::string& moduleDirectory, IniSettings& settings, Reporter& reporter);

// The built-in values; the input mode is not touched.
bool BuildDefaultSettings(IniSettings& settings, Reporter& reporter);

// The 80-line default file text (LF line ends, ° as 0xB0).
std::string DefaultSettingsText();
// Writes DefaultSettingsText() safely; reports "Failed to create file \"Velarix.INI\" !" on failure.
void WriteDefaultSettingsFile(const std::string& moduleDirectory, Reporter& reporter);

}  // namespace velarix
