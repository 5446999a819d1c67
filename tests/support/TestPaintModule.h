/*
 * Tests fill a table of encoded files, and LoadImage finds the one whose name gives the requested
 * key, decodes it and registers the result under that key. The drawing overrides do nothing, while
 * copying and freeing records go to the engine's free functions.
 */
#pragma once
// A paint module for cache and decoder tests: images come from files given by name instead of the resource
// module, and nothing is drawn.

#include <map>
#include <string>
#include <vector>

#include "engine/core/NameKey.h"
#include "engine/paint/PaintModule.h"

namespace testimages {

class TestPaintModule : public PaintModule {
public:
    // keyText: the image name followed by ".imge"; extension with its dot.
    void AddFile(const std::string& keyText, const std::vector<uint8_t>& bytes, const std::string& extension)
    {
        // Adding a name again replaces its bytes and extension.
        m_files[keyText] = {bytes, extension};
    }
    // Only later loads are affected; an image already registered is not touched here.
    void RemoveFile(const std::string& keyText) { m_files.erase(keyText); }
    int m_nLoads = 0;

    void SetViewSize(uint32_t, uint32_t) override {}
    void RenderFrame(DrawBatch*) override {}
    void DrawRecord(struct DrawRecord*, CImageRefBase*) override {}
    BOOL LoadImage(const NameKey& key) override
    {
        for (auto& [name, file] : m_files) {
            if (!(MakeNameKey(name.c_str()) == key)) continue;
            // Counted before decoding, so a failed decode counts too, but a key without a file
            // doesn't.
            ++m_nLoads;
            ImageRecord record{};
            if (!DecodeImage(file.first.data(), static_cast<uint32_t>(file.first.size()),
                             NameHash(file.second.c_str()), &record))
                return FALSE;
            // Set after decoding, so these values replace whatever the decoder left there.
            record.imageId = 0;
            record.framesPerRow = 1;
            record.registeredAt = 0;
            RegisterImage(key.rs, key.js, key.h31, &record);
            return TRUE;
        }
        return FALSE;
    }
    void DrawToBackground(const ImageRefState*, int32_t, int32_t, int32_t, int32_t, double) override {}
    uint32_t FillBackground(COLORREF) override { return 0; }
    void GetBackgroundSurface(BackgroundSurface* out) override { *out = BackgroundSurface{}; }
    // The free function takes the source first, the reverse of this override.
    void CopyImageRecord(ImageRecord* destination, const ImageRecord* source) override
    {
        ::CopyImageRecord(source, destination, true);
    }
    // Without the leading :: this would call itself without end.
    void FreeImageRecord(ImageRecord* record) override { ::FreeImageRecord(record); }
    void DrawImage(struct DrawRecord*, CImageRefBase*) override {}

private:
    std::map<std::string, std::pair<std::vector<uint8_t>, std::string>> m_files;
};

}  // namespace testimages
