/*
 * Converts between GBK and the Unicode encodings through iconv, and steps through GBK text by
 * whole characters. The conversion functions choose a Plan and hand it to Run, which converts in
 * blocks, tries the plan's fallback for a refused character, then puts in a replacement, and
 * reports whether anything was lost. Descriptor supplies the iconv handle from a table kept for
 * each thread. As these handles are shared by nested calls on the thread, their state is reset
 * before a new use.
 */
#include "platform/base/CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The value iconv_open returns on failure.
const iconv_t BAD_DESCRIPTOR = reinterpret_cast<iconv_t>(-1);

// The byte order is named explicitly, so no byte order mark is written and the output bytes can be
// copied straight into native units.
constexpr const char* UTF16_NATIVE = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* UTF32_NATIVE = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr const char* GBK = "GBK";
// Decodes the pairs glibc's GBK table leaves out (user-defined areas) and encodes them back as two bytes.
constexpr const char* GB18030 = "GB18030";
constexpr const char* UTF8 = "UTF-8";

// iconv descriptors keep conversion state, so each thread has its own set, opened on first use. The table is
// trivially destructible so that conversions made while the thread or the process winds down (a last log line,
// a file name) still work: once the closer has run, each call opens and closes its own descriptor.
struct DescriptorEntry {
    // The names are kept as pointers, not copied, so they must outlive the table; the encoding
    // constants above do.
    const char* from;
    const char* to;
    iconv_t cd;
};

struct DescriptorTable {
    // The plans below use 14 different pairs of encodings, counting their fallbacks, so they fit
    // in the 16 places.
    DescriptorEntry entries[16];
    size_t count;
    bool retired;
};

// Thread storage starts zeroed, which means no entries and not retired.
thread_local DescriptorTable t_descriptors;

struct DescriptorCloser {
    bool m_bArmed = false;
    ~DescriptorCloser()
    {
        for (size_t i = 0; i < t_descriptors.count; ++i)
            if (t_descriptors.entries[i].cd != BAD_DESCRIPTOR) iconv_close(t_descriptors.entries[i].cd);
        // With the count at zero a later lookup cannot find a descriptor that has just been
        // closed.
        t_descriptors.count = 0;
        t_descriptors.retired = true;
    }
};

thread_local DescriptorCloser t_closer;

// Borrows a descriptor from the thread's table, or owns one when the table cannot take it. Only an
// owned one is closed on destruction.
class Descriptor {
public:
    Descriptor(const char* from, const char* to)
    {
        DescriptorTable& table = t_descriptors;
        for (size_t i = 0; i < table.count; ++i) {
            if (std::strcmp(table.entries[i].from, from) == 0 && std::strcmp(table.entries[i].to, to) == 0) {
                m_cd = table.entries[i].cd;
                return;
            }
        }
        // iconv_open takes the target encoding first. A failure is stored like a success, so the
        // thread does not try that pair again while the table is in use.
        m_cd = iconv_open(to, from);
        if (table.retired || table.count == std::size(table.entries)) {
            m_bOwned = true;
            return;
        }
        // Touching t_closer makes the thread construct it and so register its destructor; the
        // flag's value is not read. Without this the stored descriptors would not be closed at
        // thread end.
        t_closer.m_bArmed = true;
        table.entries[table.count++] = {from, to, m_cd};
    }
    ~Descriptor()
    {
        if (m_bOwned && m_cd != BAD_DESCRIPTOR) iconv_close(m_cd);
    }
    // A copy of an owning object would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd = BAD_DESCRIPTOR;
    bool m_bOwned = false;
};

enum class Source { GBK_TEXT, UTF8_TEXT, UTF16_TEXT, UTF32_TEXT };

// One direction of conversion. source and target tell the stepping and counting code how to read
// the bytes on each side, while the names are for iconv.
struct Plan {
    Source source;
    Source target;
    const char* from;
    const char* to;
    // Tried for one character the primary conversion refuses; null for none.
    const char* fallbackFrom;
    const char* fallbackTo;
    // The fallback result is kept only with this many bytes (0: any).
    size_t fallbackBytes;
};

// Length of the sequence at p, or 1 when it is malformed or cut off, so that a bad byte is passed
// alone. For E4 B8 41 the lead asks for 3 bytes, 41 is no continuation byte, and the step is 1. n
// must be at least 1.
size_t Utf8Step(const char* p, size_t n)
{
    const BYTE b = static_cast<BYTE>(p[0]);
    size_t len = 1;
    if ((b & 0xE0) == 0xC0)
        len = 2;
    else if ((b & 0xF0) == 0xE0)
        len = 3;
    else if ((b & 0xF8) == 0xF0)
        len = 4;
    if (len > n) return 1;
    for (size_t i = 1; i < len; ++i)
        if ((static_cast<BYTE>(p[i]) & 0xC0) != 0x80) return 1;
    return len;
}

// 4 for a surrogate pair, 2 for any other unit, an unpaired surrogate included. D83D DE00 is one
// step of 4. The units are read with memcpy because p need not be aligned.
size_t Utf16Step(const char* p, size_t n)
{
    if (n < 4) return n < 2 ? n : 2;
    char16_t a;
    char16_t b;
    std::memcpy(&a, p, 2);
    std::memcpy(&b, p + 2, 2);
    return (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) ? 4 : 2;
}

// Bytes of the source character at p that the conversion refused.
size_t SourceStep(Source source, const char* p, size_t n)
{
    switch (source) {
    case Source::GBK_TEXT:
        return GbkCharSize(p, n);
    case Source::UTF8_TEXT:
        return Utf8Step(p, n);
    case Source::UTF16_TEXT:
        return Utf16Step(p, n);
    case Source::UTF32_TEXT:
        // A remainder shorter than one unit is passed in one step.
        return n < 4 ? n : 4;
    }
    return 1;
}

// Characters in n bytes of well-formed text.
size_t CountChars(Source kind, const char* p, size_t n)
{
    size_t count = 0;
    switch (kind) {
    case Source::GBK_TEXT:
        return GbkCharCount(std::string_view(p, n));
    case Source::UTF8_TEXT:
        // Continuation bytes are left out, so each sequence counts once through its first byte.
        for (size_t i = 0; i < n; ++i)
            count += (static_cast<BYTE>(p[i]) & 0xC0) != 0x80;
        return count;
    case Source::UTF16_TEXT:
        for (size_t i = 0; i + 2 <= n; i += Utf16Step(p + i, n - i))
            ++count;
        return count;
    case Source::UTF32_TEXT:
        return n / 4;
    }
    return 0;
}

// Converts a single character through the second pair of encodings. out is changed only on
// success, so the caller can still append its replacement.
bool TryFallback(const Plan& plan, const char* in, size_t n, std::string& out)
{
    if (!plan.fallbackFrom) return false;
    const Descriptor descriptor(plan.fallbackFrom, plan.fallbackTo);
    iconv_t cd = descriptor.Get();
    if (cd == BAD_DESCRIPTOR) return false;
    // A cached descriptor may hold state from an earlier conversion; this call returns it to the
    // initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* ip = const_cast<char*>(in);
    size_t il = n;
    char* op = buf;
    size_t ol = sizeof buf;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    const size_t produced = static_cast<size_t>(op - buf);
    // GB18030 can encode all of Unicode, using four bytes where no two-byte code exists. A
    // four-byte result is not GBK, so the plans towards GBK accept exactly 2.
    if (produced == 0 || (plan.fallbackBytes != 0 && produced != plan.fallbackBytes)) return false;
    out.append(buf, produced);
    return true;
}

// The length is given because the literal alone would be read as an empty text.
const std::string_view REPLACE_BACK("\0", 1);

// Converts well-formed text one character at a time: a character that gives nothing becomes replacement.
void RunByCharacter(const Plan& plan, const char* in, size_t n, std::string& out, std::string_view replacement)
{
    const Descriptor descriptor(plan.from, plan.to);
    iconv_t cd = descriptor.Get();
    while (n > 0) {
        const size_t step = SourceStep(plan.source, in, n);
        // A step of zero would loop forever, and one beyond n would read past the input.
        if (step == 0 || step > n) break;
        char buf[16];
        char* ip = const_cast<char*>(in);
        size_t il = step;
        char* op = buf;
        size_t ol = sizeof buf;
        if (cd != BAD_DESCRIPTOR) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool ok = cd != BAD_DESCRIPTOR && iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
        // Success without output means the character was dropped silently, so it goes on to the
        // fallback and the replacement like a refused one.
        if (ok && op > buf)
            out.append(buf, static_cast<size_t>(op - buf));
        else if (!TryFallback(plan, in, step, out))
            out.append(replacement);
        in += step;
        n -= step;
    }
}

bool IsAscii(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
    // ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Appends the conversion of in to out. Refused characters become replacement; a character cut off at the end is
// dropped. Returns true when nothing was replaced or dropped, and every character the fallback converted comes back
// to its own bytes through reverse (when given): a GBK code that only GB18030 knows may come back as another one.
bool Run(const Plan& plan, const char* in, size_t n, std::string& out, std::string_view replacement,
         const Plan* reverse = nullptr)
{
    const Descriptor descriptor(plan.from, plan.to);
    iconv_t cd = descriptor.Get();
    if (cd != BAD_DESCRIPTOR) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool clean = true;
    char buf[1024];
    while (n > 0) {
        char* ip = const_cast<char*>(in);
        size_t il = n;
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = static_cast<size_t>(-1);
        // Without a descriptor these values stand, so the text still moves on one character at a
        // time through the fallback or the replacement.
        int err = EILSEQ;
        if (cd != BAD_DESCRIPTOR) {
            r = iconv(cd, &ip, &il, &op, &ol);
            // errno is taken at once, before another call can change it.
            err = errno;
        }
        // iconv moves its pointers even when it stops on an error, so the part converted before
        // the stop is kept.
        const size_t consumed = static_cast<size_t>(ip - in), produced = static_cast<size_t>(op - buf);
        // iconv drops some characters without a word (the tag characters U+E0000 to U+E007F on the way to
        // GBK): what it kept must be as many characters as it took.
        if (CountChars(plan.source, in, consumed) == CountChars(plan.target, buf, produced)) {
            out.append(buf, produced);
        } else {
            clean = false;
            // The block has not been added to out yet, so it can be converted again from its start
            // to find the characters that vanished.
            RunByCharacter(plan, in, consumed, out, replacement);
            // RunByCharacter used the same cached descriptor and may have left it in another
            // state.
            if (cd != BAD_DESCRIPTOR) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        in = ip;
        n = il;
        // No error means the whole input has been taken.
        if (r != static_cast<size_t>(-1)) break;
        // Only the 1024-byte buffer was full; the next round goes on from the first byte not
        // taken.
        if (err == E2BIG) continue;
        // The input ends inside a character.
        if (err == EINVAL) {
            clean = false;
            break;
        }
        const BYTE lead = static_cast<BYTE>(in[0]);
        if (plan.source == Source::GBK_TEXT && IsGbkLeadByte(lead) && (n == 1 || in[1] == '\0')) {
            // A lead byte without its trail byte is half a character: nothing to show for it.
            clean = false;
            // Only the lead byte is skipped. A NUL behind it is converted in the next round, which
            // preserves the terminator that MultiByteToWideChar includes for a length of -1.
            ++in;
            --n;
            continue;
        }
        const size_t step = SourceStep(plan.source, in, n);
        if (step == 0 || step > n) {
            clean = false;
            break;
        }
        const size_t before = out.size();
        if (!TryFallback(plan, in, step, out)) {
            clean = false;
            out.append(replacement);
        } else if (reverse) {
            std::string back;
            // The bytes just added are converted back and compared with the source character. The
            // inner call gets no reverse plan, so the recursion is one level deep.
            clean = Run(*reverse, out.data() + before, out.size() - before, back, REPLACE_BACK) && clean &&
                    back == std::string_view(in, step);
        }
        in += step;
        n -= step;
        if (cd != BAD_DESCRIPTOR) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return clean;
}

// Towards Unicode any fallback length is accepted, towards GBK only 2 bytes. The UTF-8 and UTF-16
// pair has no fallback, since both cover all of Unicode.
const Plan GBK_TO_UTF8{Source::GBK_TEXT, Source::UTF8_TEXT, GBK, UTF8, GB18030, UTF8, 0};
const Plan GBK_TO_UTF16{Source::GBK_TEXT, Source::UTF16_TEXT, GBK, UTF16_NATIVE, GB18030, UTF16_NATIVE, 0};
const Plan GBK_TO_UTF32{Source::GBK_TEXT, Source::UTF32_TEXT, GBK, UTF32_NATIVE, GB18030, UTF32_NATIVE, 0};
const Plan UTF8_TO_GBK{Source::UTF8_TEXT, Source::GBK_TEXT, UTF8, GBK, UTF8, GB18030, 2};
const Plan UTF16_TO_GBK{Source::UTF16_TEXT, Source::GBK_TEXT, UTF16_NATIVE, GBK, UTF16_NATIVE, GB18030, 2};
const Plan UTF32_TO_GBK{Source::UTF32_TEXT, Source::GBK_TEXT, UTF32_NATIVE, GBK, UTF32_NATIVE, GB18030, 2};
const Plan UTF8_TO_UTF16{Source::UTF8_TEXT, Source::UTF16_TEXT, UTF8, UTF16_NATIVE, nullptr, nullptr, 0};
const Plan UTF16_TO_UTF8{Source::UTF16_TEXT, Source::UTF8_TEXT, UTF16_NATIVE, UTF8, nullptr, nullptr, 0};

constexpr char16_t QUESTION16 = u'?';
constexpr char32_t QUESTION32 = U'?';
const std::string_view REPLACE8("?", 1);
// Run appends raw bytes, so the replacement has to be in the target's own encoding, here the two
// bytes of one unit.
const std::string_view REPLACE16(reinterpret_cast<const char*>(&QUESTION16), sizeof QUESTION16);
const std::string_view REPLACE32(reinterpret_cast<const char*>(&QUESTION32), sizeof QUESTION32);

template <typename Unit> std::basic_string<Unit> FromBytes(const std::string& bytes)
{
    std::basic_string<Unit> text(bytes.size() / sizeof(Unit), Unit{});
    // The bytes are copied, not cast, which respects the alignment and type of the wider units.
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(Unit));
    return text;
}

bool IsGbkCodePage(UINT codePage)
{
    // The ANSI and OEM code pages are fixed to GBK here, whatever the system's locale.
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_GBK;
}

} // namespace

LPCSTR CharNext(LPCSTR p)
{
    // Staying on the terminator lets loops end there. A lead byte right before the NUL counts as
    // one byte, so the terminator is not stepped over.
    if (!p || *p == '\0') return p;
    return p + ((IsGbkLeadByte(static_cast<BYTE>(p[0])) && p[1] != '\0') ? 2 : 1);
}

LPSTR CharNext(LPSTR p)
{
    return const_cast<LPSTR>(CharNext(static_cast<LPCSTR>(p)));
}

LPCSTR CharPrev(LPCSTR start, LPCSTR p)
{
    if (!start || !p || p <= start) return start;
    // Walks from start, since the byte before p may be a trail byte. For a, B0 A1 and p at offset
    // 3, q goes 0, 1, 3 and the result is offset 1.
    LPCSTR prev = start;
    for (LPCSTR q = start; q < p && *q != '\0';) {
        prev = q;
        q = CharNext(q);
    }
    return prev;
}

size_t GbkCharCount(std::string_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += GbkCharSize(text.data() + i, text.size() - i))
        ++count;
    return count;
}

// Length of the longest run of whole characters that fits in maxBytes. One letter and two
// double-byte characters with a limit of 4 give 3, since the last would end at 5.
size_t GbkFitLength(std::string_view text, size_t maxBytes)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t size = GbkCharSize(text.data() + i, text.size() - i);
        if (i + size > maxBytes) break;
        i += size;
    }
    return i;
}

size_t CopyGbkField(char* dst, size_t dstSize, const char* src)
{
    return CopyGbkField(dst, dstSize, src, src ? std::strlen(src) : 0);
}

size_t CopyGbkField(char* dst, size_t dstSize, const char* src, size_t srcLen)
{
    if (!dst || dstSize == 0) return 0;
    if (!src) srcLen = 0;
    // srcLen is an upper limit: the text ends earlier at a NUL, and a field without one is not
    // read beyond it.
    const std::string_view text(src ? src : "", src ? ::strnlen(src, srcLen) : 0);
    // One byte is reserved for the terminator.
    size_t n = GbkFitLength(text, dstSize - 1);
    // Drops a lead byte left alone at the end of the text. The last test checks that this byte
    // starts a character: for B0 A1 the fit within 1 byte is 0, so A1 is a trail byte and stays;
    // for a, B0 it is 1, so B0 goes.
    if (n > 0 && n == text.size() && IsGbkLeadByte(static_cast<BYTE>(text[n - 1])) &&
        GbkFitLength(text, n - 1) == n - 1)
        --n;
    // memmove allows src and dst to overlap.
    std::memmove(dst, text.data(), n);
    dst[n] = '\0';
    return n;
}

std::string GbkToUtf8(std::string_view gbk, bool* pbLossless)
{
    // ASCII is the same bytes in both (the paths and names of most calls): no converter is needed.
    if (IsAscii(gbk)) {
        if (pbLossless) *pbLossless = true;
        return std::string(gbk);
    }
    std::string out;
    // The conversions from GBK pass the opposite plan, so lossless also means that characters from
    // the fallback return to the same bytes.
    const bool lossless = Run(GBK_TO_UTF8, gbk.data(), gbk.size(), out, REPLACE8, &UTF8_TO_GBK);
    if (pbLossless) *pbLossless = lossless;
    return out;
}

std::string Utf8ToGbk(std::string_view utf8, bool* pbLossless)
{
    if (IsAscii(utf8)) {
        if (pbLossless) *pbLossless = true;
        return std::string(utf8);
    }
    std::string out;
    const bool lossless = Run(UTF8_TO_GBK, utf8.data(), utf8.size(), out, REPLACE8);
    if (pbLossless) *pbLossless = lossless;
    return out;
}

std::u32string GbkToUtf32(std::string_view gbk, bool* pbLossless)
{
    std::string bytes;
    const bool lossless = Run(GBK_TO_UTF32, gbk.data(), gbk.size(), bytes, REPLACE32, &UTF32_TO_GBK);
    if (pbLossless) *pbLossless = lossless;
    return FromBytes<char32_t>(bytes);
}

std::string Utf32ToGbk(std::u32string_view text, bool* pbLossless)
{
    std::string out;
    const bool lossless =
        Run(UTF32_TO_GBK, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t), out, REPLACE8);
    if (pbLossless) *pbLossless = lossless;
    return out;
}

std::u16string GbkToUtf16(std::string_view gbk, bool* pbLossless)
{
    std::string bytes;
    const bool lossless = Run(GBK_TO_UTF16, gbk.data(), gbk.size(), bytes, REPLACE16, &UTF16_TO_GBK);
    if (pbLossless) *pbLossless = lossless;
    return FromBytes<char16_t>(bytes);
}

std::string Utf16ToGbk(std::u16string_view text, bool* pbLossless)
{
    std::string out;
    const bool lossless =
        Run(UTF16_TO_GBK, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t), out, REPLACE8);
    if (pbLossless) *pbLossless = lossless;
    return out;
}

char32_t GbkCharToCodePoint(const char* p, size_t n, size_t* size)
{
    // Null or empty input reports size 0 and code point 0.
    const size_t charSize = p ? GbkCharSize(p, n) : 0;
    if (size) *size = charSize;
    if (charSize == 0) return 0;
    if (static_cast<BYTE>(p[0]) < 0x80) return static_cast<char32_t>(p[0]);
    const std::u32string cp = GbkToUtf32(std::string_view(p, charSize));
    // A lone lead byte converts to nothing and so comes out as a question mark.
    return cp.size() == 1 ? cp[0] : U'?';
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, WCHAR* dst, int cchDst)
{
    if (!src || cbSrc == 0 || cbSrc < -1 || cchDst < 0 || (cchDst > 0 && !dst)) return 0;
    // A length of -1 includes the terminator, so the result is terminated too. With an explicit
    // length no NUL is added.
    const size_t n = cbSrc < 0 ? std::strlen(src) + 1 : static_cast<size_t>(cbSrc);
    std::string bytes;
    bool clean;
    if (IsGbkCodePage(codePage))
        clean = Run(GBK_TO_UTF16, src, n, bytes, REPLACE16, &UTF16_TO_GBK);
    else if (codePage == CP_UTF8)
        clean = Run(UTF8_TO_UTF16, src, n, bytes, REPLACE16);
    else
        return 0;
    if (!clean && (flags & MB_ERR_INVALID_CHARS)) return 0;
    const std::u16string text = FromBytes<char16_t>(bytes);
    // The count must fit in the int that is returned.
    if (text.size() > 0x7FFFFFFF) return 0;
    const int units = static_cast<int>(text.size());
    // A destination size of 0 asks for the needed number of units and writes nothing.
    if (cchDst == 0) return units;
    // A result that does not fit is not written in part: the destination becomes an empty string
    // and 0 is returned.
    if (units > cchDst) {
        dst[0] = u'\0';
        return 0;
    }
    std::memcpy(dst, text.data(), text.size() * sizeof(WCHAR));
    return units;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int cchSrc, LPSTR dst, int cbDst,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    (void)flags;
    // Set before the checks, so the caller finds a defined value after an early return as well.
    if (usedDefault) *usedDefault = FALSE;
    if (!src || cchSrc == 0 || cchSrc < -1 || cbDst < 0 || (cbDst > 0 && !dst)) return 0;
    size_t n = 0;
    if (cchSrc < 0) {
        while (src[n] != u'\0')
            ++n;
        // Counts the terminator in, as for the opposite direction.
        ++n;
    } else {
        n = static_cast<size_t>(cchSrc);
    }
    std::string out;
    bool clean;
    if (IsGbkCodePage(codePage)) {
        // One byte of defaultChar is used; null or an empty string selects the question mark.
        const char replacement = (defaultChar && defaultChar[0] != '\0') ? defaultChar[0] : '?';
        clean = Run(UTF16_TO_GBK, reinterpret_cast<const char*>(src), n * sizeof(WCHAR), out,
                    std::string_view(&replacement, 1));
        // TRUE also covers a character cut off at the end of the input, which Run drops without
        // putting in the replacement.
        if (usedDefault) *usedDefault = clean ? FALSE : TRUE;
    } else if (codePage == CP_UTF8) {
        Run(UTF16_TO_UTF8, reinterpret_cast<const char*>(src), n * sizeof(WCHAR), out, REPLACE8);
    } else {
        return 0;
    }
    if (out.size() > 0x7FFFFFFF) return 0;
    const int bytes = static_cast<int>(out.size());
    if (cbDst == 0) return bytes;
    if (bytes > cbDst) {
        // cbDst is at least 1 here, so there is room for the NUL.
        dst[0] = '\0';
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return bytes;
}
