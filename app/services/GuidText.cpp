#include "app/services/GuidText.h"

#include "platform/base/MachineId.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int GUID_BYTES = 16;
constexpr int TEXT_BYTES = 32;

void GuidBytes(const UUID& uuid, unsigned char* out)
{
    // The usual text order of a GUID: the first three fields most significant byte first.
    out[0] = static_cast<unsigned char>(uuid.Data1 >> 24);
    out[1] = static_cast<unsigned char>(uuid.Data1 >> 16);
    out[2] = static_cast<unsigned char>(uuid.Data1 >> 8);
    out[3] = static_cast<unsigned char>(uuid.Data1);
    out[4] = static_cast<unsigned char>(uuid.Data2 >> 8);
    out[5] = static_cast<unsigned char>(uuid.Data2);
    out[6] = static_cast<unsigned char>(uuid.Data3 >> 8);
    out[7] = static_cast<unsigned char>(uuid.Data3);
    std::memcpy(out + 8, uuid.Data4, sizeof(uuid.Data4));
}

} // namespace

int NewGuidText(char* text)
{
    if (!text || text[0] != '\0') return 0;
    // Bytes a local-only GUID could not fill stay zero rather than whatever the stack held.
    unsigned char bytes[TEXT_BYTES] = {};
    for (int offset = 0; offset < TEXT_BYTES; offset += GUID_BYTES) {
        UUID uuid{};
        if (UuidCreate(&uuid) != RPC_S_OK) break;
        GuidBytes(uuid, bytes + offset);
    }
    char hex[TEXT_BYTES * 2 + 1];
    for (int i = 0; i < TEXT_BYTES; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    std::memcpy(text, hex, GUID_TEXT_CHARS);
    text[GUID_TEXT_CHARS] = '\0';
    return 1;
}
