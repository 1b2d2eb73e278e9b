// ParseElementData on arbitrary bytes: it must refuse or accept without reading or writing
// outside its input and its tables, and a table it accepts must serialize back to the
// bytes it consumed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/element_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto tables = velarix::ParseElementData({data, size});
    if (!tables) return 0;
    const std::string bytes = velarix::SerializeElementData(*tables);
    if (bytes.size() > size || std::memcmp(bytes.data(), data, bytes.size()) != 0) std::abort();
    return 0;
}
