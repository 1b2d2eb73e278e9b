#pragma once
// The program's files and in-memory file texts are single-byte Windows-1252 (Å = 0xC5,
// ° = 0xB0). These two conversions are used only where text meets the user interface.

#include <string>
#include <string_view>

namespace velarix {

std::string Windows1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 code become '?'.
std::string Utf8ToWindows1252(std::string_view utf8);

}  // namespace velarix
