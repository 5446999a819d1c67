#pragma once
// A tag of rich text markup, read in place: the bytes between a '<' and the first '>' after it, or a '#' code.
// Keys are found by a plain byte search anywhere in the tag, values end at the first ';' after their key.
//
// Many tags of one text can share one '>' (a run of '<' before it, each shown as text when nothing in it acts),
// so a tag is never copied and its searches go through the text's RichTextScan, which remembers what it found:
// each byte of the text is searched at most once for each needle, and reading markup stays linear in its length.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/CString.h"

// Bytes of the markup character at text, of which available bytes are left: a byte of 0x81 or more takes the byte
// after it when there is one, every other byte is one character. The reader and whatever escapes text for it count
// characters this way; a lead byte with nothing after it is a character cut off by the end.
size_t RichTextCharSize(const char* text, size_t available);

class RichTextScan {
public:
    static constexpr size_t NONE = static_cast<size_t>(-1);

    RichTextScan(const char* text, size_t length) : m_pText(text), m_nLength(length) {}
    RichTextScan(const RichTextScan&) = delete;
    RichTextScan& operator=(const RichTextScan&) = delete;

    const char* GetText() const { return m_pText; }
    size_t GetLength() const { return m_nLength; }
    // Where needle first occurs at or after from, or NONE. Asked again and again with the same key as the reader
    // moves on, so the answer known last for a key is at hand without a search.
    size_t Next(const char* needle, size_t needleLength, size_t from)
    {
        const Needle* n = Known(needle, needleLength);
        if (n && n->lastFrom <= from && from <= n->lastHit) return n->lastHit;
        return NextSearched(needle, needleLength, from);
    }
    // The bytes [begin, end) of the text with a NUL after them, valid while the scan lives. Copies that end at the
    // same place share their bytes, so a run of tags whose values share an end copies that value once.
    const char* Copy(size_t begin, size_t end);
    // Bytes looked at by the searches so far.
    size_t GetSearchedBytes() const { return m_nSearched; }

private:
    // Every position in [from, hit] has its first occurrence at hit; the spans of one needle never overlap. The
    // reader asks each key from a few places that each move forward (the start of a tag, the start of a value),
    // so a few spans, the least used going first, answer nearly every question.
    struct Span {
        size_t from;
        size_t hit;
        uint64_t used;
    };
    static constexpr size_t SPANS = 16;
    struct Needle {
        std::string bytes;
        Span spans[SPANS];
        size_t spanCount = 0;
        size_t lastFrom = 1; // the span found last (empty while lastFrom > lastHit)
        size_t lastHit = 0;
    };
    // Keys are literals: a key's pointer finds its needle at once (each pointer a slot of its own, probed on from
    // its hash), its bytes make sure it is the same key.
    struct Key {
        const char* literal;
        Needle* needle;
    };
    static constexpr size_t KEYS = 64; // kept at most three quarters full, so a probe always ends
    static size_t Slot(const char* needle)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(needle) * 0x9E3779B97F4A7C15ull) >> 58) % KEYS;
    }
    Needle* Known(const char* needle, size_t needleLength) const
    {
        for (size_t i = Slot(needle);; i = (i + 1) % KEYS) {
            const Key& k = m_keys[i];
            if (!k.literal) return nullptr;
            if (k.literal != needle) continue;
            if (k.needle->bytes.size() != needleLength) return nullptr;
            for (size_t b = 0; b < needleLength; ++b)
                if (k.needle->bytes[b] != needle[b]) return nullptr;
            return k.needle;
        }
    }
    size_t NextSearched(const char* needle, size_t needleLength, size_t from);
    Needle& Find(const char* needle, size_t needleLength);
    size_t Search(const Needle& n, size_t from, size_t to);

    const char* m_pText;
    size_t m_nLength;
    size_t m_nSearched = 0;
    uint64_t m_nAsked = 0;
    // The reader's keys (about twenty) live in the scan itself; a caller's further keys each take a record.
    static constexpr size_t INLINE_NEEDLES = 24;
    Needle m_inline[INLINE_NEEDLES];
    size_t m_nInline = 0;
    std::vector<std::unique_ptr<Needle>> m_needles;
    Key m_keys[KEYS] = {};
    size_t m_nKeys = 0;
    struct Copied {
        size_t begin;
        std::string bytes;
    };
    std::unordered_map<size_t, Copied> m_copies; // by end
};

class RichTextTag {
public:
    // A tag of the scanned text: its bytes [begin, end).
    RichTextTag(RichTextScan& scan, size_t begin, size_t end);
    // A tag of its own bytes, searched directly (short codes, callers outside the reader).
    RichTextTag(const char* text, size_t length);
    RichTextTag(const char* text);

    int GetLength() const { return static_cast<int>(m_nEnd - m_nBegin); }
    // The byte at offset, NUL past the tag.
    char At(int offset) const;
    // Offset of the first occurrence of key in the tag, or -1.
    template <size_t N>
    int Find(const char (&key)[N]) const
    {
        return FindBytes(key, N - 1);
    }
    int FindBytes(const char* key, size_t length) const;
    int Find(char c) const;
    // As atoi of the bytes from offset, kept within the tag; out of range gives the nearest int.
    int Int(int offset) const;
    // At most n bytes from offset.
    CString Mid(int offset, int n) const;
    CString ToString() const { return Mid(0, GetLength()); }
    // The text value at offset: up to the first ';' after it or the end of the tag.
    CString Text(int offset) const;
    int TextLength(int offset) const;
    // The text value at offset split at ',' as SplitComma splits it (an empty last item is no item): how many
    // items it has, counted up to limit; the item at index.
    int ListSize(int offset, int limit) const;
    CString ListItem(int offset, int index) const;
    // The same item as a NUL-terminated text that lives as long as the tag's text (a copy shared with the other
    // tags of that text).
    const char* ListItemText(int offset, int index) const;

private:
    size_t Next(const char* needle, size_t length, size_t from) const;
    size_t ValueEnd(size_t at) const;
    // The item at index of the value [at, valueEnd): its bytes [begin, end), false when there is none.
    bool Item(size_t at, int index, size_t* begin, size_t* end) const;

    RichTextScan* m_pScan;
    const char* m_pText;
    size_t m_nBegin;
    size_t m_nEnd;
    mutable std::vector<std::unique_ptr<std::string>> m_copies; // ListItemText of a tag without a scan
};
