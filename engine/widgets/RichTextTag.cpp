/*
 * Finds keys, values and comma-separated items in markup text and turns the bytes found into
 * numbers, strings or NUL-terminated copies. A tag holds a range of the text, and its lookups go
 * through Next, which asks the shared scan when there is one and searches the tag's own bytes
 * otherwise. The scan may answer with a place beyond the tag, so each caller of Next bounds the
 * result. The text and the scan must outlive the tags that point into them.
 */
#include "engine/widgets/RichTextTag.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

size_t RichTextCharSize(const char* text, size_t available)
{
    if (!text || available == 0) return 0;
    // A NUL after a lead byte counts as the end, so a step by the result cannot jump over the
    // terminator.
    return (static_cast<unsigned char>(text[0]) >= 0x81 && available >= 2 && text[1] != '\0') ? 2 : 1;
}

// A pointer that is new, or whose bytes have changed, is matched by content, so equal keys at
// different addresses share one needle and its spans.
RichTextScan::Needle& RichTextScan::Find(const char* needle, size_t needleLength)
{
    if (Needle* known = Known(needle, needleLength)) return *known;
    auto same = [&](const Needle& n) {
        return n.bytes.size() == needleLength && std::memcmp(n.bytes.data(), needle, needleLength) == 0;
    };
    Needle* found = nullptr;
    for (size_t i = 0; i < m_nInline && !found; ++i)
        if (same(m_inline[i])) found = &m_inline[i];
    for (size_t i = 0; i < m_needles.size() && !found; ++i)
        if (same(*m_needles[i])) found = m_needles[i].get();
    if (!found) {
        if (m_nInline < INLINE_NEEDLES) {
            found = &m_inline[m_nInline++];
        } else {
            // Held by pointer because the key slots keep the needle's address, which must not move
            // when the vector grows.
            m_needles.push_back(std::make_unique<Needle>());
            found = m_needles.back().get();
        }
        found->bytes.assign(needle, needleLength);
    }
    // The pointer's slot: a new one, or the one it had while it held other bytes.
    for (size_t i = Slot(needle);; i = (i + 1) % KEYS) {
        Key& k = m_keys[i];
        if (k.literal == needle) {
            k.needle = found;
            break;
        }
        if (!k.literal) {
            // Once 48 of the 64 slots are taken a further pointer gets none; its key still works,
            // matched by bytes each time.
            if (m_nKeys < KEYS / 4 * 3) {
                k = Key{needle, found};
                ++m_nKeys;
            }
            break;
        }
    }
    return *found;
}

size_t RichTextScan::Search(const Needle& n, size_t from, size_t to)
{
    // An occurrence that starts in [from, to).
    const size_t len = n.bytes.size();
    if (from >= m_nLength || from >= to) return NONE;
    // The window reaches len - 1 bytes past to, so a match may end beyond to but not start there:
    // from 10, to 20 and a key of 3 bytes give a stop of 22 and a last start of 19.
    const size_t stop = std::min(m_nLength, to + len - 1);
    if (stop - from < len) return NONE;
    const void* hit = ::memmem(m_pText + from, stop - from, n.bytes.data(), len);
    const size_t at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - m_pText) : NONE;
    m_nSearched += (hit ? at + len : stop) - from;
    return at;
}

size_t RichTextScan::NextSearched(const char* needle, size_t needleLength, size_t from)
{
    if (needleLength == 0) return from <= m_nLength ? from : NONE;
    if (from >= m_nLength) return NONE;
    Needle& n = Find(needle, needleLength);
    ++m_nAsked;
    // The span that holds from, else the nearest one after it: the search need not go past its start.
    Span* after = nullptr;
    for (size_t i = 0; i < n.spanCount; ++i) {
        Span& span = n.spans[i];
        // A span whose hit is NONE, the largest size_t, holds for every later position, so a key
        // found to be absent is not searched for again while its span is kept.
        if (span.from <= from && from <= span.hit) {
            span.used = m_nAsked;
            n.lastFrom = span.from;
            n.lastHit = span.hit;
            return span.hit;
        }
        if (span.from > from && (!after || span.from < after->from)) after = &span;
    }
    // With a span 40 to 90 known and a question at 10, only starts 10 to 39 are searched. Nothing
    // there means the answer is 90 and that span is widened to 10 to 90; a hit at 25 makes a span
    // of its own, 10 to 25, and the two stay apart.
    size_t hit = Search(n, from, after ? after->from : m_nLength);
    Span* span = nullptr;
    if (hit == NONE && after) {
        hit = after->hit;
        span = after;
    } else if (n.spanCount < SPANS) {
        span = &n.spans[n.spanCount++];
    } else {
        // Dropping the span with the oldest question number costs at most a repeated search, not a
        // wrong answer.
        span = &n.spans[0];
        for (Span& s : n.spans)
            if (s.used < span->used) span = &s;
    }
    *span = Span{from, hit, m_nAsked};
    n.lastFrom = from;
    n.lastHit = hit;
    return hit;
}

const char* RichTextScan::Copy(size_t begin, size_t end)
{
    end = std::min(end, m_nLength);
    begin = std::min(begin, end);
    auto it = m_copies.find(end);
    if (it == m_copies.end() || begin < it->second.begin) {
        Copied& c = m_copies[end];
        c.begin = begin;
        c.bytes.assign(m_pText + begin, end - begin);
        return c.bytes.c_str();
    }
    // With 30 to 50 held, a request for 35 to 50 gets the address of byte 5 in that copy, and one
    // NUL ends both.
    return it->second.bytes.c_str() + (begin - it->second.begin);
}

// begin is limited first, as the clamp of end needs a lower bound no greater than the length;
// m_nBegin must therefore stay declared before m_nEnd. An end before begin gives an empty tag.
RichTextTag::RichTextTag(RichTextScan& scan, size_t begin, size_t end)
    : m_pScan(&scan), m_pText(scan.GetText()), m_nBegin(std::min(begin, scan.GetLength())),
      m_nEnd(std::clamp(end, m_nBegin, scan.GetLength()))
{
}

RichTextTag::RichTextTag(const char* text, size_t length)
    : m_pScan(nullptr), m_pText(text ? text : ""), m_nBegin(0), m_nEnd(text ? length : 0)
{
}

RichTextTag::RichTextTag(const char* text) : RichTextTag(text, text ? std::strlen(text) : 0) {}

size_t RichTextTag::Next(const char* needle, size_t length, size_t from) const
{
    if (m_pScan) return m_pScan->Next(needle, length, from);
    if (from > m_nEnd || m_nEnd - from < length) return RichTextScan::NONE;
    const void* hit = ::memmem(m_pText + from, m_nEnd - from, needle, length);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - m_pText) : RichTextScan::NONE;
}

char RichTextTag::At(int offset) const
{
    if (offset < 0 || static_cast<size_t>(offset) >= m_nEnd - m_nBegin) return '\0';
    return m_pText[m_nBegin + static_cast<size_t>(offset)];
}

int RichTextTag::FindBytes(const char* key, size_t length) const
{
    if (!key) return -1;
    const size_t hit = Next(key, length, m_nBegin);
    // No key holds the '>' that ends a tag, so a key that starts in the tag and goes on past it is no key.
    if (hit == RichTextScan::NONE || hit + length > m_nEnd) return -1;
    return static_cast<int>(hit - m_nBegin);
}

int RichTextTag::Find(char c) const
{
    // Each byte its own key, one text for the run, as a literal would be.
    static const auto BYTE_KEYS = [] {
        std::array<std::array<char, 2>, 256> keys{};
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i][0] = static_cast<char>(i);
        return keys;
    }();
    const char* key = BYTE_KEYS[static_cast<unsigned char>(c)].data();
    const size_t hit = Next(key, 1, m_nBegin);
    if (hit == RichTextScan::NONE || hit >= m_nEnd) return -1;
    return static_cast<int>(hit - m_nBegin);
}

int RichTextTag::Int(int offset) const
{
    size_t i = m_nBegin + static_cast<size_t>(std::max(offset, 0));
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < m_nEnd && space(m_pText[i]))
        ++i;
    bool negative = false;
    if (i < m_nEnd && (m_pText[i] == '-' || m_pText[i] == '+')) negative = m_pText[i++] == '-';
    long long value = 0;
    // The value stops growing at 2147483648, so no run of digits overflows it. That one step above
    // INT_MAX lets -2147483648 come out exact, while the positive number is clamped to 2147483647.
    for (; i < m_nEnd && m_pText[i] >= '0' && m_pText[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (m_pText[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

CString RichTextTag::Mid(int offset, int n) const
{
    const size_t length = m_nEnd - m_nBegin;
    const size_t from = std::min(static_cast<size_t>(std::max(offset, 0)), length);
    const size_t count = std::min(static_cast<size_t>(std::max(n, 0)), length - from);
    return CString(m_pText + m_nBegin + from, static_cast<int>(count));
}

size_t RichTextTag::ValueEnd(size_t at) const
{
    // NONE is larger than any end, so a value without a ';' runs to the end of the tag.
    return std::min(Next(";", 1, at), m_nEnd);
}

CString RichTextTag::Text(int offset) const
{
    const size_t at = std::min(m_nBegin + static_cast<size_t>(std::max(offset, 0)), m_nEnd);
    return CString(m_pText + at, static_cast<int>(ValueEnd(at) - at));
}

int RichTextTag::TextLength(int offset) const
{
    const size_t at = std::min(m_nBegin + static_cast<size_t>(std::max(offset, 0)), m_nEnd);
    return static_cast<int>(ValueEnd(at) - at);
}

// In "a,,b," index 1 is an empty item and index 3 is none. A negative index matches nothing and
// gives false too; begin and end are written only on success.
bool RichTextTag::Item(size_t at, int index, size_t* begin, size_t* end) const
{
    const size_t valueEnd = ValueEnd(at);
    size_t p = at;
    for (int i = 0;; ++i) {
        const size_t comma = std::min(Next(",", 1, p), valueEnd);
        // The text after the last comma is an item only when it holds something.
        const bool item = comma < valueEnd || comma > p;
        if (!item) return false;
        if (i == index) {
            *begin = p;
            *end = comma;
            return true;
        }
        if (comma >= valueEnd) return false;
        p = comma + 1;
    }
}

int RichTextTag::ListSize(int offset, int limit) const
{
    const size_t at = std::min(m_nBegin + static_cast<size_t>(std::max(offset, 0)), m_nEnd);
    const size_t valueEnd = ValueEnd(at);
    int count = 0;
    size_t p = at;
    // Stopping at limit keeps a long list from being split further than asked: "a,b,c" with limit
    // 2 returns 2 without looking at c.
    while (count < limit) {
        const size_t comma = std::min(Next(",", 1, p), valueEnd);
        if (comma >= valueEnd) {
            if (valueEnd > p) ++count;
            break;
        }
        ++count;
        p = comma + 1;
    }
    return count;
}

CString RichTextTag::ListItem(int offset, int index) const
{
    size_t begin = 0, end = 0;
    const size_t at = std::min(m_nBegin + static_cast<size_t>(std::max(offset, 0)), m_nEnd);
    if (!Item(at, index, &begin, &end)) return CString();
    return CString(m_pText + begin, static_cast<int>(end - begin));
}

const char* RichTextTag::ListItemText(int offset, int index) const
{
    size_t begin = 0, end = 0;
    const size_t at = std::min(m_nBegin + static_cast<size_t>(std::max(offset, 0)), m_nEnd);
    if (!Item(at, index, &begin, &end)) begin = end = at;
    if (m_pScan) return m_pScan->Copy(begin, end);
    // Short strings may keep their bytes inside the string object, so each is held by pointer to
    // keep the returned address valid as the vector grows. Without a scan every call adds a copy,
    // which lives as long as the tag.
    m_copies.push_back(std::make_unique<std::string>(m_pText + begin, end - begin));
    return m_copies.back()->c_str();
}
