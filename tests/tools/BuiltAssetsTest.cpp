// The program folder the asset builder wrote: every manifest entry in its pack or file with the frames and
// sizes the manifest gives, the pictures fit for the engine, the sounds and voices audible, the settings
// readable, and the same bytes on every build.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <zlib.h>

#include "engine/core/NameKey.h"
#include "engine/image/CResourcePack.h"
#include "engine/image/ImageRecord.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/sound/MidiOutRecorder.h"
#include "engine/sound/MidiStreamPlayer.h"
#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/ContactSheet.h"
#include "tools/assets/ExternalTool.h"

namespace {

using builtassets::ProgramFolder;
using builtassets::TheManifest;

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The built packs, loaded once into one resource module as the client loads them.
class BuiltPacks {
public:
    static BuiltPacks& Get()
    {
        static BuiltPacks packs;
        return packs;
    }
    ResourceModule resources;
    int opened = 0;

    // The bytes of an entry of the manifest's pack; empty when missing.
    std::vector<uint8_t> Bytes(const ManifestEntry& e)
    {
        const std::string name = Utf8ToGbk(Manifest::ResourceName(e));
        ResourceEntry* entry = resources.ReadEntry(MakeNameKey(name.c_str()));
        if (!entry || !entry->data) return {};
        return std::vector<uint8_t>(entry->data, entry->data + entry->size);
    }

private:
    BuiltPacks() { opened = builtassets::LoadBuiltPacks(&resources); }
};

struct Decoded {
    ImageRecord record{};
    ~Decoded() { FreeImageRecord(&record); }
};

bool Decode(const std::vector<uint8_t>& bytes, Decoded* out)
{
    return !bytes.empty() && DecodePpsImage(bytes.data(), static_cast<uint32_t>(bytes.size()), &out->record) != 0;
}

uint32_t PixelAt(const ImageRecord& r, int frame, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(r.pixels)[(static_cast<size_t>(frame) * r.height + y) * r.width + x];
}

uint32_t Alpha(const ImageRecord& r, uint32_t p)
{
    return (r.flags & IMAGE_FLAG_ALPHA) ? p >> 24 : 255;
}

struct Wav {
    int rate = 0;
    std::vector<int16_t> samples;
};

// A plain PCM WAV as the builder writes it; false for anything else.
bool ReadWav(const std::vector<uint8_t>& b, Wav* out)
{
    auto u32 = [&](size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    };
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 36, b.begin() + 40) != "data")
        return false;
    if ((b[22] | b[23] << 8) != 1 || (b[34] | b[35] << 8) != 16) return false;
    out->rate = static_cast<int>(u32(24));
    const uint32_t bytes = u32(40);
    if (bytes > b.size() - 44) return false;
    for (size_t i = 44; i + 1 < 44 + bytes; i += 2)
        out->samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
    return true;
}

double Rms(const Wav& w)
{
    double sum = 0;
    for (int16_t s : w.samples)
        sum += static_cast<double>(s) * s;
    return w.samples.empty() ? 0 : std::sqrt(sum / w.samples.size()) / 32768.0;
}

TEST(BuiltAssetsTest, EveryPackOpensWithTheEnginesReader)
{
    for (const std::string& pack : builtassets::Packs()) {
        const std::string path = Utf8ToGbk(ProgramFolder() + "/" + pack);
        CResourcePack reader(path.c_str());
        EXPECT_TRUE(reader.IsOpen()) << pack;
        EXPECT_GT(reader.GetEntryCount(), 0u) << pack;
    }
    EXPECT_EQ(BuiltPacks::Get().opened, static_cast<int>(builtassets::Packs().size()));
}

// Each picture decodes with the frames and size the manifest gives; buttons have a shape to hit and four
// looks; animations carry their delays; nothing opaque is the colour key a canvas would punch out.
TEST(BuiltAssetsTest, EveryPictureIsInItsPackWithItsFramesAndSize)
{
    int checked = 0;
    for (const ManifestEntry& e : TheManifest().GetEntries()) {
        if (e.kind != AssetKind::Image || !e.InPack()) continue;
        SCOPED_TRACE(e.name);
        Decoded image;
        ASSERT_TRUE(Decode(BuiltPacks::Get().Bytes(e), &image));
        const ImageRecord& r = image.record;
        EXPECT_EQ(r.width, e.width);
        EXPECT_EQ(r.height, e.height);
        EXPECT_EQ(r.frameCount, e.frames);
        EXPECT_FALSE(r.flags & IMAGE_FLAG_PALETTED);
        const uint32_t delay = static_cast<uint32_t>(e.IntSetting("delay", 0));
        if (delay) {
            ASSERT_TRUE(r.flags & IMAGE_FLAG_FRAME_DELAYS);
            for (int f = 0; f < r.frameCount; ++f)
                EXPECT_EQ(r.frameDelays[f], delay);
        } else {
            EXPECT_FALSE(r.flags & IMAGE_FLAG_FRAME_DELAYS);
        }
        size_t visible = 0, keyed = 0;
        for (int f = 0; f < r.frameCount; ++f)
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x) {
                    const uint32_t p = PixelAt(r, f, x, y);
                    if (Alpha(r, p) > 0) ++visible;
                    if (Alpha(r, p) == 255 && (p & 0xFFFFFF) == 0xFF00FF) ++keyed;
                }
        EXPECT_EQ(keyed, 0u);
        EXPECT_GT(visible, 0u) << "a picture with nothing to see";
        if (e.style == "button" || e.style == "iconbutton" || e.style == "suitbutton") {
            EXPECT_EQ(e.frames, 4);
            // The middle is solid, so a click there hits; hover, press and the disabled look differ.
            EXPECT_EQ(Alpha(r, PixelAt(r, 0, r.width / 2, r.height / 2)), 255u);
            std::set<std::vector<uint32_t>> looks;
            for (int f = 0; f < 4; ++f) {
                const uint32_t* first =
                    reinterpret_cast<const uint32_t*>(r.pixels) + static_cast<size_t>(f) * r.width * r.height;
                looks.insert(std::vector<uint32_t>(first, first + r.width * r.height));
            }
            EXPECT_EQ(looks.size(), 4u);
        }
        ++checked;
    }
    EXPECT_GT(checked, 250);
}

// The client crops the 15 x 28 and 12 x 28 top-left corners of the smallest cards to show a card's rank and
// suit: the corner must carry ink of the suit's colour and no two cards may look alike there.
TEST(BuiltAssetsTest, CardCornersNameEveryCardWhereTheClientCropsThem)
{
    const ManifestEntry* e = TheManifest().Find(GbkToUtf8("牌正面50x68"));
    ASSERT_NE(e, nullptr);
    Decoded image;
    ASSERT_TRUE(Decode(BuiltPacks::Get().Bytes(*e), &image));
    const ImageRecord& r = image.record;
    ASSERT_EQ(r.frameCount, 54);
    for (int cropW : {15, 12}) {
        std::set<std::vector<uint32_t>> corners;
        for (int card = 0; card < 54; ++card) {
            const int suit = card / 13;
            const bool red = suit == 0 || suit == 2 || card == 53;
            int ink = 0, wrongInk = 0;
            std::vector<uint32_t> corner;
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < cropW; ++x) {
                    const uint32_t p = PixelAt(r, card, x, y);
                    corner.push_back(p);
                    if (Alpha(r, p) < 128) continue;
                    const int R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
                    const bool isRed = R > 140 && G < 110 && B < 110;
                    const bool isBlack = R < 90 && G < 90 && B < 90;
                    if (red ? isRed : isBlack) ++ink;
                    if (red ? isBlack : isRed) ++wrongInk;
                }
            EXPECT_GE(ink, 30) << "card " << card << " in the " << cropW << "-pixel corner";
            EXPECT_EQ(wrongInk, 0) << "card " << card;
            corners.insert(corner);
        }
        EXPECT_EQ(corners.size(), 54u) << cropW << "-pixel corners";
    }
}

TEST(BuiltAssetsTest, EverySizeClassHoldsTheWholeDeckAndItsBack)
{
    for (const char* size : {"50x68", "71x96", "82x110", "98x132"}) {
        SCOPED_TRACE(size);
        const ManifestEntry* face = TheManifest().Find(GbkToUtf8("牌正面") + size);
        const ManifestEntry* back = TheManifest().Find(GbkToUtf8("牌背面") + size);
        ASSERT_TRUE(face && back);
        Decoded faces, backs;
        ASSERT_TRUE(Decode(BuiltPacks::Get().Bytes(*face), &faces));
        ASSERT_TRUE(Decode(BuiltPacks::Get().Bytes(*back), &backs));
        EXPECT_EQ(faces.record.frameCount, 54);
        EXPECT_EQ(backs.record.width, faces.record.width);
        EXPECT_EQ(backs.record.height, faces.record.height);
        // Rounded corners: the very corner pixel is clear, the middle is solid.
        EXPECT_EQ(Alpha(faces.record, PixelAt(faces.record, 0, 0, 0)), 0u);
        EXPECT_EQ(Alpha(faces.record, PixelAt(faces.record, 0, faces.record.width / 2, faces.record.height / 2)), 255u);
    }
}

TEST(BuiltAssetsTest, SoundsAndVoicesAreAudibleAndShort)
{
    int voices = 0;
    for (const ManifestEntry& e : TheManifest().GetEntries()) {
        const bool pack = e.kind == AssetKind::Sound || e.kind == AssetKind::Voice;
        const bool file = e.kind == AssetKind::File && e.style == "synth";
        if (!pack && !file) continue;
        SCOPED_TRACE(e.name);
        Wav wav;
        ASSERT_TRUE(ReadWav(pack ? BuiltPacks::Get().Bytes(e) : ReadBytes(ProgramFolder() + "/" + e.target), &wav));
        const double seconds = static_cast<double>(wav.samples.size()) / wav.rate;
        EXPECT_GT(Rms(wav), 0.02);
        if (e.kind == AssetKind::Voice) {
            // A spoken call: a syllable or a few, never a clipped stub or a long ramble.
            EXPECT_GE(seconds, 0.2);
            EXPECT_LE(seconds, 2.5);
            ++voices;
        } else {
            EXPECT_GE(seconds, 0.015);
            EXPECT_LE(seconds, 3.0);
        }
    }
    EXPECT_EQ(voices, 2 * (5 * 13 + 9));
}

TEST(BuiltAssetsTest, TheTuneIsAMidiFileTheEnginePlays)
{
    const ManifestEntry* e = TheManifest().Find("default");
    ASSERT_NE(e, nullptr);
    std::vector<uint8_t> bytes = BuiltPacks::Get().Bytes(*e);
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
    MidiOutRecorder recorder;
    MidiStreamPlayer player(&recorder, MidiPacing::Immediate);
    EXPECT_TRUE(player.Load(std::move(bytes), nullptr));
}

// Every face of the index has its chat animation and its grid picture, and its name is the four bytes the
// chat reads after "#".
TEST(BuiltAssetsTest, TheFaceIndexNamesFacesThatExist)
{
    const ManifestEntry* e = TheManifest().Find(GbkToUtf8("表情索引"));
    ASSERT_NE(e, nullptr);
    const std::vector<uint8_t> bytes = BuiltPacks::Get().Bytes(*e);
    const std::string text(bytes.begin(), bytes.end());
    size_t start = 0, faces = 0;
    while (start < text.size()) {
        const size_t bar = text.find('|', start);
        const std::string item = text.substr(start, bar - start);
        start = bar == std::string::npos ? text.size() : bar + 1;
        const std::string name = item.substr(0, item.find('='));
        EXPECT_EQ(name.size(), 4u) << GbkToUtf8(item);
        EXPECT_NE(TheManifest().Find(GbkToUtf8("kwf" + name)), nullptr) << GbkToUtf8(name);
        EXPECT_NE(TheManifest().Find(GbkToUtf8("kwfs" + name)), nullptr) << GbkToUtf8(name);
        ++faces;
    }
    EXPECT_GE(faces, 10u);
}

TEST(BuiltAssetsTest, SettingsFilesGiveTheDefaults)
{
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        int value;
    };
    const Case cases[] = {
        {"Vesk.ini", "GAMESET", "SortType", 9},
        {"Vesk.ini", "GAMESET", "Music", 0},
        {"Vesk.ini", "GAMESET", "AdvertACSencond", 10},
        {"Vesk.ini", "GAMESET", "AdvertACMaxCount", 3},
        {"Vesk.ini", "Test", "IsMatch", 0},
        {"platform/GameHall.ini", "PROXY", "Need", 0},
        {"platform/GameHall.ini", "PROXY", "Port", 1080},
        {"platform/users/0.dat", "FIXDEPOSIT", "Fix5", 30000},
    };
    for (const Case& c : cases) {
        const std::string path = ProgramFolder() + "/" + c.file;
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt(c.section, c.key, -1, path.c_str())), c.value)
            << c.file << " " << c.key;
    }
    char text[64] = {};
    const std::string skin = ProgramFolder() + "/skins/skin.ini";
    GetPrivateProfileString("CommColors", "WaitBarfg", "", text, sizeof(text), skin.c_str());
    EXPECT_STREQ(text, "46 70 26");
    GetPrivateProfileString("BitmapResource", "CommDlgBK", "", text, sizeof(text), skin.c_str());
    const std::vector<uint8_t> bmp = ReadBytes(ProgramFolder() + "/skins/" + text);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
}

// The skin's header colours are drawn on header strips of the packs: the text must read on them, as the contrast
// ratio of the web's guidelines has it (4.5 for small text), against the strip's mean colour.
TEST(BuiltAssetsTest, HeaderTextReadsOnItsHeaderStrip)
{
    auto luminance = [](int R, int G, int B) {
        auto lin = [](int c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(R) + 0.7152 * lin(G) + 0.0722 * lin(B);
    };
    const std::string skin = ProgramFolder() + "/skins/skin.ini";
    const struct {
        const char* key;
        const char* strip;
    } cases[] = {{"AdvHeader", "bitHistoryTitle"}, {"PlayerViewHeader", "SystemUserListBar"}};
    for (const auto& c : cases) {
        char text[64] = {};
        GetPrivateProfileString("CommColors", c.key, "", text, sizeof(text), skin.c_str());
        int R = 0, G = 0, B = 0;
        ASSERT_EQ(std::sscanf(text, "%d %d %d", &R, &G, &B), 3) << c.key;
        const ManifestEntry* e = TheManifest().Find(c.strip);
        ASSERT_NE(e, nullptr) << c.strip;
        Decoded image;
        ASSERT_TRUE(Decode(BuiltPacks::Get().Bytes(*e), &image));
        const ImageRecord& r = image.record;
        double sum[3] = {};
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const uint32_t p = PixelAt(r, 0, x, y);
                sum[0] += (p >> 16) & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += p & 0xFF;
            }
        const double n = static_cast<double>(r.width) * r.height;
        const double a = luminance(R, G, B);
        const double b = luminance(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << c.key << " " << text << " on " << c.strip;
    }
}

// The advert bar's second tab names what its sheet sums, as the sheet's own header does (总银子 in silver rooms,
// else 总积分): 银子 or 积分, never 存款, which is the safe box's.
TEST(BuiltAssetsTest, TheScoreSheetsTabNamesWhatItsSheetSums)
{
    const ManifestEntry* silver = TheManifest().Find("btnDepositTab");
    const ManifestEntry* score = TheManifest().Find("btnScoreTab");
    ASSERT_TRUE(silver && score);
    EXPECT_EQ(silver->Setting("text"), GbkToUtf8("银子"));
    EXPECT_EQ(score->Setting("text"), GbkToUtf8("积分"));
}

TEST(BuiltAssetsTest, EveryLooseFileIsWritten)
{
    for (const ManifestEntry& e : TheManifest().GetEntries()) {
        if (e.InPack()) continue;
        const std::vector<uint8_t> bytes = ReadBytes(ProgramFolder() + "/" + e.target);
        EXPECT_FALSE(bytes.empty()) << e.target;
        // The sizes each format's header gives.
        const std::string ext = e.target.substr(e.target.rfind('.'));
        auto be32 = [&](size_t at) {
            return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
        };
        auto le32 = [&](size_t at) {
            return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
        };
        int w = 0, h = 0;
        if (ext == ".png" && bytes.size() > 24) {
            w = be32(16);
            h = be32(20);
        } else if (ext == ".bmp" && bytes.size() > 26) {
            w = le32(18);
            h = le32(22);
        } else if (ext == ".ico" && bytes.size() > 8) {
            w = bytes[6];
            h = bytes[7];
        } else {
            continue;
        }
        EXPECT_EQ(w, e.width) << e.target;
        EXPECT_EQ(h, e.height) << e.target;
    }
}

// The same manifest and sources give the same bytes: a second build into a fresh folder matches the first.
TEST(BuiltAssetsTest, TwoBuildsGiveTheSameBytes)
{
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(ExternalTool::Run({VESK_ASSET_BUILDER, "--manifest", VESK_ASSET_MANIFEST, "--source", VESK_ASSET_SOURCE,
                                   "--out", folder.Path(), "--jobs", "3"},
                                  nullptr, &error))
        << error;
    std::set<std::string> targets;
    for (const ManifestEntry& e : TheManifest().GetEntries())
        targets.insert(e.target);
    for (const std::string& target : targets) {
        const std::vector<uint8_t> a = ReadBytes(ProgramFolder() + "/" + target);
        const std::vector<uint8_t> b = ReadBytes(folder.File(target));
        const uLong ha = crc32(0, a.data(), static_cast<uInt>(a.size()));
        const uLong hb = crc32(0, b.data(), static_cast<uInt>(b.size()));
        EXPECT_EQ(ha, hb) << target;
        EXPECT_FALSE(a.empty()) << target;
    }
}

// A page with every picture, scaled and labelled, for a reviewer to see them all at once.
TEST(BuiltAssetsTest, AContactSheetShowsEveryPicture)
{
    ContactSheet sheet;
    size_t pictures = 0;
    for (const ManifestEntry& e : TheManifest().GetEntries()) {
        if (e.kind != AssetKind::Image || !e.InPack()) continue;
        ++pictures;
        Decoded image;
        if (Decode(BuiltPacks::Get().Bytes(e), &image)) sheet.Add(e.name, image.record);
    }
    EXPECT_EQ(sheet.GetCount(), pictures);
    const std::string path = std::string(VESK_ARTIFACT_DIR) + "/assets-contact-sheet.png";
    EXPECT_TRUE(sheet.Write(path)) << path;
}

} // namespace
