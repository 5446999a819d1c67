/*
 * Turns a manifest into files in two phases. First a group of threads takes entry numbers from a
 * shared counter, and Make fills one result slot per entry by drawing, synthesising, running an
 * external tool or copying. Then a single thread walks the entries in manifest order, writes the
 * loose files and gathers the packed ones in one writer per pack. No target is written before
 * every entry has been made. Failure travels upwards as false with a message.
 */
#include "tools/assets/AssetBuilder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/image/ResourceModule.h"
#include "platform/base/CodePage.h"
#include "tools/assets/ArtPainter.h"
#include "tools/assets/AssetPainter.h"
#include "tools/assets/CardPainter.h"
#include "tools/assets/ExternalTool.h"
#include "tools/assets/FrameStrip.h"
#include "tools/assets/SoundSynth.h"
#include "tools/packwriter/PackWriter.h"

#include <cairo.h>

namespace {

// Makes each prefix of the path in turn, as mkdir creates one level at a time: "a/b/c" gives "a",
// "a/b" and "a/b/c". An empty path makes nothing and succeeds.
bool MakeFolders(const std::string& path)
{
    // Starting at 1 steps over a leading slash, so the empty prefix of an absolute path is never
    // passed to mkdir.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        // Levels that exist already are normal, because many targets share a folder.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // A path with no slash lies in the current folder and needs no folder made.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !MakeFolders(path.substr(0, slash))) return false;
    // Written beside and renamed, so that a reader never sees half a file.
    const std::string temp = path + ".part";
    {
        // The inner block closes the stream, and so flushes its buffer, before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Only a file that cannot be opened gives false; an empty one succeeds with no bytes. Earlier
// contents of out are replaced.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The result keeps its dot and its case, so "a/b.png" gives ".png", while ".PNG" would match none
// of the formats in MakeImage.
std::string Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? "" : path.substr(dot);
}

// The 16-bit samples of a WAV stream. espeak-ng writes placeholder sizes when it writes to a pipe, so the
// data chunk is taken to the end of the bytes.
bool ReadWavSamples(const std::vector<uint8_t>& wav, std::vector<float>* samples, int* rate)
{
    // 44 bytes is the usual WAV header: 12 for RIFF, 24 for the format chunk and 8 for the data
    // chunk's head.
    if (wav.size() < 44 || std::string(wav.begin(), wav.begin() + 4) != "RIFF") return false;
    // The chunks begin after "RIFF", the total size and "WAVE", four bytes each.
    size_t at = 12;
    *rate = 22050;
    while (at + 8 <= wav.size()) {
        const std::string tag(wav.begin() + at, wav.begin() + at + 4);
        // The top byte is widened to unsigned first, since shifting a value of 0x80 or more by 24
        // would overflow an int.
        const uint32_t size =
            wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<uint32_t>(wav[at + 7]) << 24;
        // The sample rate lies 4 bytes into the chunk's body, hence 12 from its tag. It must come
        // before the data chunk, which ends the search; otherwise the default rate stays.
        if (tag == "fmt " && at + 16 <= wav.size()) {
            *rate = static_cast<int>(wav[at + 12] | wav[at + 13] << 8 | wav[at + 14] << 16);
        } else if (tag == "data") {
            // Each pair of bytes is one little-endian sample, scaled to -1 up to just under 1:
            // 16384 becomes 0.5. An odd last byte is dropped.
            for (size_t i = at + 8; i + 1 < wav.size(); i += 2)
                samples->push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8) / 32768.0f);
            return true;
        }
        // A chunk to be skipped cannot be larger than the whole stream, so such a size ends the
        // search.
        if (size > wav.size()) return false;
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Cuts the silence around speech, keeping a short breath at both ends.
void TrimSilence(std::vector<float>* samples, int rate)
{
    // Two per cent of full scale, about 655 in 16-bit samples.
    const float threshold = 0.02f;
    size_t first = 0, last = samples->size();
    while (first < last && std::abs((*samples)[first]) < threshold)
        ++first;
    while (last > first && std::abs((*samples)[last - 1]) < threshold)
        --last;
    // A fiftieth of a second, 441 samples at 22050 per second.
    const size_t margin = static_cast<size_t>(rate / 50);
    // The comparison comes first because the indices are unsigned and would wrap below zero. If
    // every sample is silent, both indices meet at the end and only the last margin of samples is
    // kept.
    first = first > margin ? first - margin : 0;
    last = std::min(samples->size(), last + margin);
    *samples =
        std::vector<float>(samples->begin() + static_cast<long>(first), samples->begin() + static_cast<long>(last));
}

// The numbers follow the order of the list from 1: the names a and b give "a=1|b=2|". Reordering
// the setting therefore renumbers the faces.
std::string FaceIndex(const ManifestEntry& entry)
{
    std::string text;
    int number = 1;
    for (const std::string& name : entry.ListSetting("names"))
        text += name + "=" + std::to_string(number++) + "|";
    return text;
}

} // namespace

// Draws under the lock and encodes after it. A pack entry gets the pack's picture format whatever
// its target's extension; a loose file's format follows the extension.
bool AssetBuilder::MakeImage(const ManifestEntry& entry, AssetBytes* out, std::string* error) const
{
    FrameStrip strip(entry.width, entry.height, entry.frames);
    strip.SetDelay(static_cast<uint32_t>(entry.IntSetting("delay", 0)));
    // "caps=n": a stretched picture keeps n pixels at each end and stretches the rest.
    if (const int caps = entry.IntSetting("caps", 0); caps > 0) {
        // The hot spot carries the cap as an offset from the rounded-up middle: width 21 and caps
        // 5 give 5 - 11 = -6. Adding the middle back yields the cap again.
        if (entry.Setting("dir") == "vert")
            strip.SetHotSpot(0, caps - (entry.height + 1) / 2);
        else
            strip.SetHotSpot(caps - (entry.width + 1) / 2, 0);
    }
    const CardPainter cards(entry.Setting("small"), entry.Setting("big"));
    const std::string& style = entry.style;
    // cairo's shared font caches are not safe for text drawn by several threads at once: pictures are drawn
    // one at a time and encoded in parallel.
    static std::mutex drawing;
    // A unique_lock can be released early, before the encoding, and still lets go by itself on the
    // failing return below.
    std::unique_lock<std::mutex> lock(drawing);
    if (style == "cards" || style == "cardback" || style == "corner" || style == "rank") {
        for (int f = 0; f < entry.frames; ++f) {
            cairo_t* cr = strip.OpenFrame(f);
            AssetPainter painter(cr);
            // The frame number selects the picture: faces and corners count from 0, rank glyphs
            // from 1, and the back is the same in each frame.
            if (style == "cards")
                cards.DrawFace(painter, f, entry.width, entry.height);
            else if (style == "cardback")
                cards.DrawBack(painter, entry.width, entry.height);
            else if (style == "corner")
                cards.DrawCorner(painter, f, entry.width, entry.height);
            else
                cards.DrawRankGlyph(painter, f + 1, entry.width, entry.height, entry.Setting("color") == "light");
            // Each OpenFrame hands over a context that has to be released here before the next
            // frame.
            cairo_destroy(cr);
        }
    } else if (!ArtPainter().Draw(entry, strip, error)) {
        return false;
    }
    lock.unlock();
    const std::string ext = Extension(entry.target);
    if (entry.InPack()) {
        out->data = strip.EncodePps();
        out->kind = TypeHash(".pps");
    } else if (ext == ".png") {
        out->data = strip.EncodePng();
    } else if (ext == ".ico") {
        out->data = strip.EncodeIco();
    } else if (ext == ".bmp") {
        out->data = strip.EncodeBmp();
    } else {
        if (error) *error = "no picture format for " + entry.target;
        return false;
    }
    if (out->data.empty() && error) *error = "the picture could not be encoded";
    return !out->data.empty();
}

// Runs the speech tool, decodes its WAV output, trims it and encodes it anew. Any voice setting
// other than "female" gives the lower call.
bool AssetBuilder::MakeVoice(const ManifestEntry& entry, AssetBytes* out, std::string* error) const
{
    const bool female = entry.Setting("voice") == "female";
    // Spoken from the pinyin (syllables joined by '-', tones as digits): espeak-ng's Mandarin dictionary lacks
    // many of the characters and would spell them out.
    std::string pinyin = entry.Setting("pinyin");
    // "ni3-hao3" becomes "ni3 hao3", two separate syllables.
    std::replace(pinyin.begin(), pinyin.end(), '-', ' ');
    if (pinyin.empty()) {
        if (error) *error = "a voice needs its pinyin";
        return false;
    }
    // The female call is a higher variant of the same voice.
    const std::vector<std::string> argv = {
        "espeak-ng", "--stdout", "-v",  female ? "cmn-latn-pinyin+f3" : "cmn-latn-pinyin",
        "-s",        "150",      "-p",  female ? "70" : "40",
        "-a",        "160",      pinyin};
    std::vector<uint8_t> wav;
    if (!ExternalTool::Run(argv, &wav, error)) return false;
    std::vector<float> samples;
    int rate = 0;
    // A zero rate is refused as well, since the trimming margin and the new encoding both depend
    // on it.
    if (!ReadWavSamples(wav, &samples, &rate) || rate <= 0) {
        if (error) *error = "espeak-ng gave no sound for \"" + pinyin + "\"";
        return false;
    }
    TrimSilence(&samples, rate);
    out->data = SoundSynth::EncodeWav(samples, rate);
    out->kind = TypeHash(".wav");
    return true;
}

// abc2midi writes to a named file, so the tune passes through a temporary one. That file lies in
// the output folder, which must exist already; Build makes it before any entry.
bool AssetBuilder::MakeTune(const ManifestEntry& entry, AssetBytes* out, std::string* error) const
{
    const std::string abc = m_strSourceDir + "/tunes/" + entry.Setting("abc");
    std::string temp = m_strOutDir + "/.tune-XXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable buffer with its own terminating
    // zero.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = "cannot make a temporary file in " + m_strOutDir;
        return false;
    }
    // Only the name is needed. The file itself stays, which keeps another thread from being given
    // the same name.
    close(fd);
    temp = name.data();
    const bool ran = ExternalTool::Run({"abc2midi", abc, "-o", temp}, nullptr, error);
    const bool read = ran && ReadFile(temp, &out->data);
    // Removed before the results are looked at, so the failing returns below leave no temporary
    // file behind.
    unlink(temp.c_str());
    if (!ran) return false;
    // A MIDI file opens with a 14-byte header chunk: the tag "MThd", a 4-byte length and 6 bytes
    // of data.
    if (!read || out->data.size() < 14 || std::string(out->data.begin(), out->data.begin() + 4) != "MThd") {
        if (error) *error = "abc2midi wrote no MIDI file for " + abc;
        return false;
    }
    out->kind = TypeHash(".mid");
    return true;
}

// Styles other than "copy" and "synth" are taken as pictures, so a misspelt style fails in
// MakeImage. Copying and synthesis leave out->kind as it was.
bool AssetBuilder::MakeFile(const ManifestEntry& entry, AssetBytes* out, std::string* error) const
{
    if (entry.style == "copy") {
        const std::string source = m_strSourceDir + "/files/" + entry.target;
        if (!ReadFile(source, &out->data)) {
            if (error) *error = "cannot read " + source;
            return false;
        }
        return true;
    }
    if (entry.style == "synth") {
        out->data = SoundSynth::Make(entry.Setting("recipe"));
        if (out->data.empty() && error) *error = "no sound recipe \"" + entry.Setting("recipe") + "\"";
        return !out->data.empty();
    }
    return MakeImage(entry, out, error);
}

// Several threads run this at once on one builder; it only reads the builder's fields, and each
// call needs an AssetBytes of its own.
bool AssetBuilder::Make(const ManifestEntry& entry, AssetBytes* out, std::string* error) const
{
    switch (entry.kind) {
    case AssetKind::Image:
        return MakeImage(entry, out, error);
    case AssetKind::Sound:
        out->data = SoundSynth::Make(entry.Setting("recipe"));
        out->kind = TypeHash(".wav");
        if (out->data.empty() && error) *error = "no sound recipe \"" + entry.Setting("recipe") + "\"";
        return !out->data.empty();
    case AssetKind::Voice:
        return MakeVoice(entry, out, error);
    case AssetKind::Music:
        return MakeTune(entry, out, error);
    case AssetKind::Text: {
        // The client reads its text resources as GBK.
        bool lossless = false;
        // A name with a character outside GBK fails the entry instead of going out altered.
        const std::string text = Utf8ToGbk(FaceIndex(entry), &lossless);
        if (!lossless) {
            if (error) *error = "the face index does not fit GBK";
            return false;
        }
        out->data.assign(text.begin(), text.end());
        out->kind = TypeHash(".txt");
        return true;
    }
    case AssetKind::File:
        return MakeFile(entry, out, error);
    }
    return false;
}

bool AssetBuilder::Build(const Manifest& manifest, std::string* error) const
{
    const std::vector<ManifestEntry>& entries = manifest.GetEntries();
    if (!MakeFolders(m_strOutDir)) {
        if (error) *error = "cannot make " + m_strOutDir;
        return false;
    }
    // Sized before the threads start, so the vectors never reallocate and each thread writes to
    // its own elements without a lock.
    std::vector<AssetBytes> made(entries.size());
    std::vector<std::string> failures(entries.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment gives each index to exactly one thread, and a slow entry does not
        // hold up the others.
        for (size_t i = next++; i < entries.size(); i = next++) {
            std::string why;
            if (!Make(entries[i], &made[i], &why))
                failures[i] = "\"" + entries[i].name + "\" (line " + std::to_string(entries[i].line) + "): " + why;
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may report 0, so at least one job is ensured.
    const int jobs = std::max(1, m_nJobs);
    // The calling thread works too: 4 jobs start 3 threads.
    for (int t = 1; t < jobs; ++t)
        threads.emplace_back(work);
    work();
    // The results may be read only after every thread has ended.
    for (std::thread& t : threads)
        t.join();
    // The first failure in manifest order is reported, so the message does not depend on which
    // thread finished first.
    for (const std::string& f : failures)
        if (!f.empty()) {
            if (error) *error = f;
            return false;
        }

    // Packs in the order they first appear, their entries in manifest order.
    std::vector<std::string> packOrder;
    // The map sorts by target name, so packOrder keeps the order of first appearance separately.
    std::map<std::string, std::unique_ptr<PackWriter>> packs;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ManifestEntry& e = entries[i];
        if (!e.InPack()) {
            if (!WriteFile(m_strOutDir + "/" + e.target, made[i].data)) {
                if (error) *error = "cannot write " + m_strOutDir + "/" + e.target;
                return false;
            }
            continue;
        }
        // The first use of a target inserts an empty pointer; the reference lets the new writer be
        // stored in that same slot.
        auto& writer = packs[e.target];
        if (!writer) {
            writer = std::make_unique<PackWriter>();
            packOrder.push_back(e.target);
        }
        bool lossless = false;
        const std::string name = Utf8ToGbk(Manifest::ResourceName(e), &lossless);
        // The bytes stay in made, which is declared before the writers and therefore outlives
        // them.
        if (!lossless || !writer->AddEntry(name.c_str(), made[i].kind, made[i].data.data(), made[i].data.size())) {
            if (error) *error = "\"" + e.name + "\" cannot go into " + e.target;
            return false;
        }
    }
    // Packs can be built only now, as a later entry may still belong to the first pack. The loose
    // files are already on disk if one of these writes fails.
    for (const std::string& target : packOrder)
        if (!WriteFile(m_strOutDir + "/" + target, packs[target]->Build())) {
            if (error) *error = "cannot write " + m_strOutDir + "/" + target;
            return false;
        }
    return true;
}
