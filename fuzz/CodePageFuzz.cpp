// The code-page conversions over any bytes as GBK, UTF-8, UTF-16 and UTF-32: what is called lossless goes back to
// the same bytes, sizes asked for are the sizes written, and the text helpers stay inside the text.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/base/CodePage.h"

// Runs one input through the conversions in turn: the bytes as GBK to the three Unicode forms, the
// same bytes as UTF-8, UTF-16 and UTF-32 to GBK, the Windows-style calls with their size queries,
// and last the field and stepping helpers. A conversion that reports a loss only has to return,
// since the way back is checked just for lossless ones. The flag is shared, so each check must
// come before the next conversion overwrites it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool lossless = false;
    const std::string utf8 = GbkToUtf8(bytes, &lossless);
    if (lossless) FUZZ_CHECK(Utf8ToGbk(utf8) == bytes);
    const std::u16string utf16 = GbkToUtf16(bytes, &lossless);
    if (lossless) FUZZ_CHECK(Utf16ToGbk(utf16) == bytes);
    const std::u32string utf32 = GbkToUtf32(bytes, &lossless);
    if (lossless) FUZZ_CHECK(Utf32ToGbk(utf32) == bytes);

    const std::string gbk = Utf8ToGbk(bytes, &lossless);
    if (lossless) FUZZ_CHECK(GbkToUtf8(gbk) == bytes);
    std::u16string units(size / 2, u'\0');
    // Copied out because data need not be aligned for 16-bit units; an odd last byte is dropped,
    // so 7 bytes give 3 units.
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    Utf16ToGbk(units, &lossless);
    std::u32string points(size / 4, U'\0');
    if (!points.empty()) std::memcpy(points.data(), data, points.size() * 4);
    Utf32ToGbk(points, &lossless);

    if (size > 0 && size < 0x10000) {
        const int n = static_cast<int>(size);
        for (UINT cp : {CP_ACP, CP_UTF8}) {
            const int need = MultiByteToWideChar(cp, 0, bytes.data(), n, nullptr, 0);
            std::vector<WCHAR> wide(static_cast<size_t>(need) + 1);
            if (need > 0) FUZZ_CHECK(MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), need) == need);
            // With room for one unit too few the call must fail with 0. A need of 1 is left out,
            // as a size of 0 would ask for the length instead.
            if (need > 1) FUZZ_CHECK(MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), need - 1) == 0);
        }
        if (!units.empty()) {
            const int count = static_cast<int>(units.size());
            const int need = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(units.data()), count,
                                                 nullptr, 0, nullptr, nullptr);
            std::vector<char> narrow(static_cast<size_t>(need) + 1);
            BOOL used = FALSE;
            if (need > 0)
                FUZZ_CHECK(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(units.data()), count,
                                               narrow.data(), need, "*", &used) == need);
        }
    }

    // A field never ends in half a character; stepping never leaves the text.
    char field[9];
    const size_t copied = CopyGbkField(field, sizeof(field), bytes.data(), bytes.size());
    FUZZ_CHECK(copied < sizeof(field) && field[copied] == '\0');
    FUZZ_CHECK(GbkFitLength(bytes, 5) <= 5);
    // Built from the C string, so the text ends at the first NUL, where the stepping loop below
    // ends as well.
    const std::string text(bytes.c_str());
    const char* end = text.c_str() + text.size();
    size_t count = 0;
    for (const char* p = text.c_str(); *p; p = CharNext(p)) {
        FUZZ_CHECK(p < end);
        FUZZ_CHECK(CharPrev(text.c_str(), CharNext(p)) == p);
        ++count;
    }
    FUZZ_CHECK(count == GbkCharCount(text));
    return 0;
}
