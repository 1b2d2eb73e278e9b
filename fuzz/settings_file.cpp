// Any bytes through the settings-file reader: it must not crash, and what it accepts must
// keep the reader's promises (no negative starting value, a mode of 0 or 1, items that are
// cleaned, non-empty lines).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_settings.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void RequireCleanItems(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        Require(!item.empty());
        Require(item.find_first_of("!#,\t\n") == std::string::npos);
        Require(item.front() != ' ');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::optional<IniSettings> settings =
        ParseSettingsText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!settings) return 0;
    Require(settings->InitialWavelength >= 0 && settings->InitialEnergy >= 0 && settings->InitialTemperature >= 0);
    Require(settings->InputMode == 0 || settings->InputMode == 1);
    RequireCleanItems(settings->WavelengthList);
    RequireCleanItems(settings->EnergyList);
    RequireCleanItems(settings->TemperatureList);
    return 0;
}
