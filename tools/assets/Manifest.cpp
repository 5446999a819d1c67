/*
 * Reads the manifest text line by line into entries, checking each column before the entry is
 * kept. Load only fetches the bytes and leaves the work to Parse, which stops at the first bad
 * line and drops everything gathered so far, so callers never see half a list. The checks rest on
 * small readers that refuse bad text instead of guessing. Settings stay as text in the entry and
 * are turned into numbers or lists only when asked for.
 */
#include "tools/assets/Manifest.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // std::getline gives no last part when the text ends in the separator, so it is added here.
    // "a,b," gives "a", "b" and "", which keeps the column count right when the last column is
    // empty. Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

bool ReadKind(const std::string& text, AssetKind* out)
{
    static const std::map<std::string, AssetKind> kinds = {{"image", AssetKind::Image}, {"sound", AssetKind::Sound},
                                                           {"voice", AssetKind::Voice}, {"music", AssetKind::Music},
                                                           {"text", AssetKind::Text},   {"file", AssetKind::File}};
    auto it = kinds.find(text);
    if (it == kinds.end()) return false;
    *out = it->second;
    return true;
}

bool ReadNumber(const std::string& text, int low, int high, int* out)
{
    // Only digits pass, so signs, spaces and trailing letters are refused. The limit of five
    // digits keeps std::stoi from overflowing, so it cannot throw here.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int value = std::stoi(text);
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

bool ReadSize(const std::string& text, int* w, int* h)
{
    // A dash leaves both values untouched, which for a new entry means 0 by 0.
    if (text == "-") return true;
    // Splitting at the first x is enough: "64x32x8" leaves "32x8" for the height, and the digit
    // check refuses it.
    const size_t x = text.find('x');
    return x != std::string::npos && ReadNumber(text.substr(0, x), 1, 4096, w) &&
           ReadNumber(text.substr(x + 1), 1, 4096, h);
}

} // namespace

bool ManifestEntry::InPack() const
{
    // The length test asks for at least one character before the extension.
    return target.size() > 4 && target.compare(target.size() - 4, 4, ".kwr") == 0;
}

std::string ManifestEntry::Setting(const std::string& key, const std::string& fallback) const
{
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
}

int ManifestEntry::IntSetting(const std::string& key, int fallback) const
{
    const std::string text = Setting(key);
    int value = 0;
    // A missing setting reads as empty text, which is no number, so missing, malformed and too
    // large values all give the fallback.
    return ReadNumber(text, 0, 99999, &value) ? value : fallback;
}

std::vector<std::string> ManifestEntry::ListSetting(const std::string& key) const
{
    const std::string text = Setting(key);
    return text.empty() ? std::vector<std::string>{} : Split(text, ',');
}

bool Manifest::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    // When the file cannot be opened, the entries of an earlier load are kept; a parse error
    // clears them.
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

bool Manifest::Parse(const std::string& text, std::string* error)
{
    m_entries.clear();
    std::set<std::string> seen;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Every refusal goes through here, so the message carries the current line number and the list
    // ends up empty.
    auto fail = [&](const std::string& why) {
        if (error) *error = "manifest line " + std::to_string(number) + ": " + why;
        m_entries.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary mode, so a CRLF line still has its carriage return, which
        // would otherwise end up in the last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines have already been counted, so reported numbers match the file.
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> cols = Split(line, '\t');
        if (cols.size() != 7) return fail("7 tab-separated columns expected, found " + std::to_string(cols.size()));
        ManifestEntry entry;
        entry.line = number;
        entry.name = cols[0];
        if (entry.name.empty()) return fail("empty name");
        if (!ReadKind(cols[1], &entry.kind)) return fail("unknown kind \"" + cols[1] + "\"");
        if (!ReadNumber(cols[2], 1, 1024, &entry.frames)) return fail("bad frame count \"" + cols[2] + "\"");
        if (!ReadSize(cols[3], &entry.width, &entry.height)) return fail("bad size \"" + cols[3] + "\"");
        entry.target = cols[4];
        // Targets stay inside the program folder.
        if (entry.target.empty() || entry.target[0] == '/' || entry.target.find("..") != std::string::npos)
            return fail("bad target \"" + entry.target + "\"");
        entry.loader = cols[5];
        // Words are parted by single spaces. Two spaces in a row, or one at the end, make an empty
        // word, which is refused below as a setting without '='.
        const std::vector<std::string> words = Split(cols[6], ' ');
        if (words.empty() || words[0].empty()) return fail("no style");
        entry.style = words[0];
        for (size_t i = 1; i < words.size(); ++i) {
            const size_t eq = words[i].find('=');
            if (eq == std::string::npos || eq == 0) return fail("setting without '=': \"" + words[i] + "\"");
            // Only the first '=' divides, so "a=b=c" gives key "a" and value "b=c". A repeated key
            // keeps its last value.
            entry.settings[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        }
        if (entry.kind == AssetKind::Image && (entry.width == 0 || entry.height == 0))
            return fail("an image needs its size");
        // Equal answers are the two wrong cases: a file aimed at a pack, or another kind aimed at
        // a loose file.
        if (entry.InPack() == (entry.kind == AssetKind::File))
            return fail(entry.kind == AssetKind::File ? "a file cannot go into a pack" : "this kind goes into a pack");
        // The resource module keeps one entry a name whichever pack it comes from, and a file one path.
        if (!seen.insert(entry.InPack() ? ResourceName(entry) : entry.target).second)
            return fail("\"" + entry.name + "\" twice");
        m_entries.push_back(std::move(entry));
    }
    return true;
}

const ManifestEntry* Manifest::Find(const std::string& name) const
{
    // A name shared by several kinds gives the first in file order. The pointer refers into the
    // list, so it must not be used after another Load or Parse.
    for (const ManifestEntry& entry : m_entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::string Manifest::ResourceName(const ManifestEntry& entry)
{
    switch (entry.kind) {
    case AssetKind::Image:
        return entry.name + ".imge";
    case AssetKind::Sound:
    case AssetKind::Voice:
    case AssetKind::Music:
        return entry.name + ".sound";
    case AssetKind::Text:
        return entry.name + ".text";
    // Loose files keep their plain name, without an added extension.
    case AssetKind::File:
        break;
    }
    return entry.name;
}
