/*
 * Turns a packed picture into lists of opaque pixels and looks for them on a screenshot. Load must
 * succeed first: it decodes the picture and fills, for each frame, a sparse sample list and a
 * dense list of the middle. Find then slides the frame over the screenshot with three tests of
 * rising cost: one anchor pixel, the sparse samples, the dense middle. FindAny repeats that for
 * several frames.
 */
#include "tests/client/PictureFinder.h"

#include <cstdlib>
#include <memory>

#include "engine/core/NameKey.h"
#include "engine/image/ImageRecord.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "platform/base/CodePage.h"
#include "tests/support/BuiltAssets.h"

namespace {

ResourceModule& Packs()
{
    // The module is made on the first call, shared by all finders and never deleted, so the packs
    // are read once per process.
    static ResourceModule* resources = [] {
        auto* r = new ResourceModule();
        builtassets::LoadBuiltPacks(r);
        return r;
    }();
    return *resources;
}

// Each channel may differ by up to 10 either way: 0x10 matches 0x1A but not 0x1B. The top byte is
// ignored, so alpha plays no part.
inline bool Near(uint32_t a, uint32_t b)
{
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr >= -10 && dr <= 10 && dg >= -10 && dg <= 10 && db >= -10 && db <= 10;
}

} // namespace

bool PictureFinder::Load(const std::string& strName)
{
    m_strName = strName;
    // Names come as the client writes them, GBK; the manifest holds UTF-8.
    const std::string strUtf8 = GbkToUtf8(strName);
    const ManifestEntry* pEntry = nullptr;
    // The loop doesn't stop at a match: of several entries with the same name, the last one wins.
    for (const ManifestEntry& e : builtassets::TheManifest().GetEntries())
        if (e.name == strUtf8 && e.kind == AssetKind::Image && e.InPack()) pEntry = &e;
    if (!pEntry) return false;
    const std::string key = Utf8ToGbk(Manifest::ResourceName(*pEntry));
    ResourceEntry* entry = Packs().ReadEntry(MakeNameKey(key.c_str()));
    if (!entry || !entry->data) return false;
    ImageRecord record{};
    if (!DecodePpsImage(entry->data, entry->size, &record)) return false;
    m_nWidth = record.width;
    m_nHeight = record.height;
    // Both lists get a slot for every frame, even one that yields no pixels, so that a frame
    // number stays a valid index.
    m_frames.assign(record.frameCount, {});
    m_middles.assign(record.frameCount, {});
    for (int f = 0; f < record.frameCount; ++f) {
        ImageRecord frame = CutImageFrame(record, static_cast<uint32_t>(f));
        if (!frame.pixels) continue;
        const auto* px = reinterpret_cast<const uint32_t*>(frame.pixels);
        const bool bAlpha = (frame.flags & IMAGE_FLAG_ALPHA) != 0;
        // Opaque pixels on a grid over the inner part, the middle one first: the anchor of the search.
        std::vector<Sample>& samples = m_frames[static_cast<size_t>(f)];
        auto opaque = [&](int x, int y) {
            const uint32_t p = px[static_cast<size_t>(y) * frame.width + x];
            return !bAlpha || (p >> 24) == 255;
        };
        const int cx = frame.width / 2, cy = frame.height / 2;
        // Rows are tried from the centre outwards, over the middle half of the width, until one
        // opaque pixel is found. If there is none, the first opaque grid point below becomes the
        // anchor.
        for (int dy = 0; dy < frame.height / 2 && samples.empty(); ++dy)
            for (int y : {cy + dy, cy - dy})
                for (int x = cx - frame.width / 4; x <= cx + frame.width / 4 && samples.empty(); ++x)
                    if (y >= 0 && y < frame.height && opaque(x, y))
                        samples.push_back({x, y, px[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFF});
        // The grid points lie at eighths of each side, 49 at most: an 80 pixel wide frame is
        // sampled at x = 10, 20 and so on to 70.
        for (int gy = 1; gy < 8; ++gy)
            for (int gx = 1; gx < 8; ++gx) {
                const int x = frame.width * gx / 8, y = frame.height * gy / 8;
                if (opaque(x, y)) samples.push_back({x, y, px[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFF});
            }
        std::vector<Sample>& middle = m_middles[static_cast<size_t>(f)];
        for (int y = frame.height / 4; y < frame.height * 3 / 4; ++y)
            for (int x = frame.width / 4; x < frame.width * 3 / 4; ++x)
                if (opaque(x, y)) middle.push_back({x, y, px[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFF});
        // The samples are copies, so the frame's pixels can go here; px must not be used after
        // this.
        FreeImageRecord(&frame);
    }
    FreeImageRecord(&record);
    return !m_frames.empty() && !m_frames[0].empty();
}

std::optional<ScreenPoint> PictureFinder::Find(const ScreenShot& shot, int nFrame, int x0, int y0, int x1,
                                               int y1) const
{
    if (nFrame < 0 || static_cast<size_t>(nFrame) >= m_frames.size()) return std::nullopt;
    const std::vector<Sample>& samples = m_frames[static_cast<size_t>(nFrame)];
    if (samples.size() < 4) return std::nullopt;
    if (x1 < 0) x1 = shot.width;
    if (y1 < 0) y1 = shot.height;
    const Sample& anchor = samples[0];
    // These are the last top left corners at which the whole picture still fits: 80 pixels on a
    // 1024 wide screen end at 944. A picture larger than the area gives a negative end and no
    // search.
    const int xEnd = std::min(x1, shot.width) - m_nWidth, yEnd = std::min(y1, shot.height) - m_nHeight;
    for (int y = std::max(y0, 0); y <= yEnd; ++y) {
        // Most places fail at the anchor: that test runs along a row without the bounds of At.
        const uint32_t* row = shot.rgb.data() + static_cast<size_t>(y + anchor.y) * shot.width + anchor.x;
        for (int x = std::max(x0, 0); x <= xEnd; ++x) {
            if (!Near(row[x], anchor.rgb)) continue;
            size_t nGood = 0;
            for (const Sample& s : samples)
                nGood += Near(shot.At(x + s.x, y + s.y), s.rgb);
            // A few samples may lie under text drawn over the picture, or under the pointer.
            if (nGood * 10 < samples.size() * 9) continue;
            // The middle must match nearly whole: there the text tells one button from another.
            const std::vector<Sample>& middle = m_middles[static_cast<size_t>(nFrame)];
            size_t nBad = 0;
            for (const Sample& s : middle)
                nBad += !Near(shot.At(x + s.x, y + s.y), s.rgb);
            // At most one pixel in 50 may differ, so a middle of 1000 pixels allows 20. The result
            // is the centre in screenshot coordinates, ready to be clicked.
            if (nBad * 50 <= middle.size()) return ScreenPoint{x + m_nWidth / 2, y + m_nHeight / 2};
        }
    }
    return std::nullopt;
}

std::optional<ScreenPoint> PictureFinder::FindAny(const ScreenShot& shot, std::initializer_list<int> frames) const
{
    // The order of the list decides: an earlier frame found anywhere on the screenshot wins over a
    // later one nearer the top.
    for (int f : frames)
        if (auto at = Find(shot, f)) return at;
    return std::nullopt;
}
