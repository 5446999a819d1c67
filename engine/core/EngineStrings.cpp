/*
 * Scans GBK text as plain bytes; only the lower-casing has to step over double-byte characters.
 * Quotes and commas can be searched bytewise because a GBK trail byte is never below 0x40. The
 * functions that take a char pointer accept null.
 */
#include "engine/core/EngineStrings.h"

#include <climits>
#include <cstdlib>
#include <cstring>

char* GbkLower(char* text)
{
    if (!text) return text;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p >= 0x80) {
            // A lead byte at the very end has no trail byte; stepping over it would run past the
            // terminator.
            if (!p[1]) break;
            ++p;
        } else if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<unsigned char>(*p - 'A' + 'a');
        }
    }
    return text;
}

void GbkLower(CString& text)
{
    std::string bytes(text.GetString(), static_cast<size_t>(text.GetLength()));
    GbkLower(bytes.data());
    text = CString(bytes.c_str());
}

int ToInt(const char* text)
{
    // As atoi, but a number out of range gives the nearest int rather than what atoi leaves undefined.
    if (!text) return 0;
    // strtoll saturates at its own limits, so the clamp holds for longer numbers too: "3000000000"
    // gives 2147483647.
    long long v = std::strtoll(text, nullptr, 10);
    return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : static_cast<int>(v));
}

CString QuotedSubstring(const char* text)
{
    if (!text) return CString();
    const char* first = std::strchr(text, '"');
    const char* last = std::strrchr(text, '"');
    if (!first || first == last) return CString(text);
    return CString(first + 1, static_cast<int>(last - first - 1));
}

int SplitComma(const char* text, std::vector<CString>& list)
{
    if (!text || !*text) return static_cast<int>(list.size());
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == ',') {
            list.emplace_back(start, static_cast<int>(p - start));
            start = p + 1;
        } else if (!*p) {
            // "a,,b," appends "a", "" and "b"; nothing follows the last comma, so no fourth piece
            // is added.
            if (p > start) list.emplace_back(start, static_cast<int>(p - start));
            break;
        }
    }
    return static_cast<int>(list.size());
}

CString FormatDuration(uint32_t ms)
{
    CString text;
    // Parts of a second are cut off: 59999 gives "00:59" and 3661000 gives "01:01:01".
    if (ms <= 3600000u)
        text.Format("%02d:%02d", static_cast<int>(ms / 60000), static_cast<int>(ms / 1000 % 60));
    else
        text.Format("%02d:%02d:%02d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                    static_cast<int>(ms / 1000 % 60));
    return text;
}
