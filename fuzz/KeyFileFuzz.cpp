// The key file's text: a key is taken only from a whole, well-formed setting, and an error never shows key bytes.
#include <string>

#include "fuzz/FuzzInput.h"
#include "net/ZebKeyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CZebKeyFile keys;
    std::string error;
    if (keys.Parse(text, "keys.ini", error)) {
        FUZZ_CHECK(keys.HasPacketKey() && keys.GetPacketKey());
    } else {
        FUZZ_CHECK(!keys.HasPacketKey() && !keys.HasHallKey() && !error.empty());
        FUZZ_CHECK(error.find('\0') == std::string::npos);
    }
    return 0;
}
