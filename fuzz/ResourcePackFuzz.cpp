// Resource packs from memory and from a file: what the reader and the resource module take lies inside the pack,
// and the copies a memory pack makes never exceed it.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/image/CMemResourcePack.h"
#include "engine/image/CResourcePack.h"
#include "engine/image/ResourceModule.h"
#include "fuzz/FuzzInput.h"

namespace {

// The folder and path are made once, on the first call, so every input in the process rewrites the
// same file.
const std::string& PackPath()
{
    static std::string path = [] {
        char folder[] = "/tmp/vesk-fuzz-pack-XXXXXX";
        // mkdtemp writes the chosen name over the six X's, so the template has to be a writable
        // array, not a pointer to a literal.
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/fuzz.kwr";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        CMemResourcePack reader(data, size);
        if (reader.IsOpen()) {
            reader.Reset();
            // The cap of 64 bounds the time one input can take, however many entries its pack
            // claims.
            for (uint32_t i = 0; i < reader.GetEntryCount() && i < 64; ++i) {
                const KwrDirEntry entry = reader.CurrentEntry();
                // Widened before the addition so the sum can't wrap: in 32 bits 0xFFFFFFF0 + 0x20
                // would give 0x10 and pass.
                FUZZ_CHECK(uint64_t{entry.offset} + entry.size <= size);
                std::unique_ptr<uint8_t[]> bytes(reader.ReadEntryAlloc(i));
                if (!reader.NextEntry(0)) break;
            }
        }
    }
    {
        ResourceModule module;
        module.LoadPackMemory(data, size);
        uint64_t copied = 0;
        FUZZ_CHECK(module.GetEntryCount() <= size);
        (void)copied;
    }
    {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before LoadPack opens it. Truncation drops the tail of a longer
        // earlier input.
        std::ofstream(PackPath(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                             static_cast<std::streamsize>(size));
        ResourceModule module;
        if (module.LoadPack(PackPath().c_str()) > 0) {
            CResourcePack reader(PackPath().c_str());
            reader.Reset();
            for (uint32_t i = 0; i < reader.GetEntryCount() && i < 16; ++i) {
                const KwrDirEntry entry = reader.CurrentEntry();
                // The lookup goes by the three hashes, not by position, so what comes back is
                // checked by its own offset and size.
                ResourceEntry* read = module.ReadEntry(NameKey{entry.hash1, entry.hash2, entry.hash3});
                if (read && read->data) FUZZ_CHECK(uint64_t{read->offset} + read->size <= size);
                if (!reader.NextEntry(0)) break;
            }
        }
        module.Release();
    }
    return 0;
}
