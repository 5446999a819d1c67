/*
 * Splits, trims, cuts and converts short texts, working on the caller's buffers or returning new
 * strings. The functions keep no state between calls. Cuts to a display width step through the
 * text by GBK character size, so a double-byte character stays whole.
 */
#include "app/services/TextHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/CodePage.h"

int SplitByBar(char* text, char** fields, int max, char** rest)
{
    if (rest) *rest = nullptr;
    if (!text || !fields || max <= 0) return 0;
    int count = 0;
    char* p = text;
    for (;;) {
        fields[count++] = p;
        if (count == max) {
            // A bar left in the last field means there were too many fields: "a|b|c" with max 2
            // gives "a" and "b|c", and rest points at "b|c".
            if (rest && std::strchr(p, '|')) *rest = p;
            return count;
        }
        char* bar = std::strchr(p, '|');
        if (!bar) return count;
        *bar = '\0';
        p = bar + 1;
    }
}

void TrimBlanks(char* text)
{
    if (!text) return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    // Ending the text here first lets the leading scan stop at the NUL when the text is all
    // blanks.
    text[n] = '\0';
    size_t start = 0;
    while (text[start] == ' ')
        ++start;
    // The ranges overlap, hence memmove; the extra byte carries the NUL along.
    if (start) std::memmove(text, text + start, n - start + 1);
}

void CutTextToWidth(const char* text, char* out, int n)
{
    if (!out || n <= 0) return;
    if (!text) text = "";
    const size_t length = std::strlen(text);
    const size_t size = static_cast<size_t>(n);
    if (length < size) {
        std::memcpy(out, text, length + 1);
        return;
    }
    // Too short for an ellipsis: cut on a character boundary.
    if (length < 5 || n < 5) {
        CopyGbkField(out, size, text);
        return;
    }
    // Four bytes are kept back for one more character, the dots and the NUL. With n = 10 the limit
    // is 6: stopping at 6, a double-byte character and "." or a single byte and ".." make 9 bytes.
    // A double-byte character that steps over the limit stops at 7, and ".." makes 9 again.
    const size_t limit = size - 4;
    size_t pos = 0;
    while (pos < limit)
        pos += GbkCharSize(text + pos, length - pos);
    std::string cut(text, pos);
    if (pos == limit) {
        const size_t charSize = GbkCharSize(text + pos, length - pos);
        cut.append(text + pos, charSize);
        cut += charSize == 2 ? "." : "..";
    } else {
        cut += "..";
    }
    std::memcpy(out, cut.c_str(), cut.size() + 1);
}

std::string IntToText(int n) { return std::to_string(n); }

std::string BytesToHex(const BYTE* bytes, size_t n)
{
    std::string out;
    if (!bytes) return out;
    static constexpr char DIGITS[] = "0123456789abcdef";
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    return out;
}

const char* GetWealthTitle(int silver)
{
    struct Row {
        int nBound;
        const char* pszTitle;
    };
    static const Row rows[] = {
        {26214400, "世界首富"}, {13107200, "超级大富豪"}, {6553600, "超级富豪"}, {3276800, "大富豪"},
        {1638400, "富豪"},      {819200, "董事长"},       {409600, "副董事长"},  {204800, "董事"},
        {102400, "总裁"},       {51200, "副总裁"},        {25600, "总经理"},     {12800, "副总经理"},
        {6400, "经理"},         {3200, "副经理"},         {1600, "主管"},        {800, "副主管"},
        {400, "正式工"},        {200, "合同工"},          {100, "临时工"},       {0, "待业"},
    };
    // Rows must stay in descending order, because the first bound reached wins: 150 passes over
    // 200 and takes the row of 100. Only negative amounts fall through.
    for (const Row& row : rows) {
        if (silver >= row.nBound) return row.pszTitle;
    }
    return "负债";
}

void CopyStringBounded(char* out, const char* in, int n)
{
    if (!out || !in) return;
    size_t length = std::strlen(in);
    // The NUL follows the copied bytes, so out needs room for n + 1.
    if (n >= 0 && length > static_cast<size_t>(n)) length = static_cast<size_t>(n);
    std::memcpy(out, in, length);
    out[length] = '\0';
}

std::string FieldText(const char* field, size_t size)
{
    if (!field) return {};
    // The search is bounded by size because a completely filled field has no NUL.
    const void* nul = std::memchr(field, '\0', size);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : size);
}

COLORREF ParseColorTriplet(const char* text, COLORREF defaultColor)
{
    if (!text || !*text) return defaultColor;
    int values[3];
    const char* p = text;
    values[0] = std::atoi(p);
    values[1] = values[0];
    values[2] = values[0];
    for (int i = 1; i < 3; ++i) {
        const char* blank = std::strchr(p, ' ');
        if (!blank) {
            // Missing numbers repeat the last one read: "255 128" gives 255, 128, 128, packed as
            // 0x008080FF.
            for (int j = i; j < 3; ++j)
                values[j] = values[i - 1];
            break;
        }
        p = blank + 1;
        while (*p == ' ')
            ++p;
        values[i] = std::atoi(p);
        if (i == 1) values[2] = values[1];
    }
    return static_cast<COLORREF>((values[0] & 0xFF) | ((values[1] & 0xFF) << 8) | ((values[2] & 0xFF) << 16));
}
