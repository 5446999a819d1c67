#pragma once
// GBK (code page 936) text: character stepping, bounded copies into fixed fields, and conversion to and from
// Unicode. Narrow text everywhere in the program is GBK; Unicode appears only at the edges (fonts, file names,
// clipboard, desktop, typed text).
//
// A character is one byte, or two when a lead byte (0x81..0xFE) is followed by a non-NUL byte. The trail byte can
// be '\\' (0x5C), '@' or an ASCII letter, so code that looks for single-byte characters must step with these helpers.
// Conversions never fail: bytes that do not form a character become '?', a lead byte cut off at the end is dropped.
// All functions are safe to call from any thread.

#include "platform/base/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_GBK = 936;
constexpr UINT CP_UTF8 = 65001;

// Flags the conversion calls accept; only MB_ERR_INVALID_CHARS changes the result (invalid input fails the call).
constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

constexpr bool IsGbkLeadByte(BYTE b)
{
    return b >= 0x81 && b <= 0xFE;
}
inline BOOL IsDBCSLeadByte(BYTE b)
{
    return IsGbkLeadByte(b) ? TRUE : FALSE;
}

// Bytes taken by the character at p when n bytes remain: 0 at the end, 2 for a complete double-byte character, else 1.
constexpr size_t GbkCharSize(const char* p, size_t n)
{
    if (n == 0) return 0;
    if (n >= 2 && IsGbkLeadByte(static_cast<BYTE>(p[0])) && p[1] != '\0') return 2;
    return 1;
}

// The next character of a NUL-terminated text; never steps past the NUL (a lead byte before it counts as one byte).
LPCSTR CharNext(LPCSTR p);
LPSTR CharNext(LPSTR p);
// The start of the character before p, scanning from start; start itself when p <= start.
LPCSTR CharPrev(LPCSTR start, LPCSTR p);

size_t GbkCharCount(std::string_view text);
// The longest prefix of text of at most maxBytes bytes that ends on a character boundary.
size_t GbkFitLength(std::string_view text, size_t maxBytes);

// Copies src (up to its NUL, or srcLen bytes) into a fixed text field of dstSize bytes: at most dstSize - 1 bytes,
// cut before a double-byte character that does not fit, always NUL-terminated (nothing is written when dstSize is 0).
// A lead byte left without its trail byte at the end is not copied, so readers that take two bytes after a lead byte
// never run into the NUL. A null src copies as empty. Returns the bytes copied, without the NUL.
size_t CopyGbkField(char* dst, size_t dstSize, const char* src);
size_t CopyGbkField(char* dst, size_t dstSize, const char* src, size_t srcLen);
template <size_t N> size_t CopyGbkField(char (&dst)[N], const char* src)
{
    return CopyGbkField(dst, N, src);
}

// pbLossless, when given, says whether every character converted (nothing replaced or dropped), for callers that
// must refuse such text (file names).
std::string GbkToUtf8(std::string_view gbk, bool* pbLossless = nullptr);
std::string Utf8ToGbk(std::string_view utf8, bool* pbLossless = nullptr);
std::u32string GbkToUtf32(std::string_view gbk, bool* pbLossless = nullptr);
std::string Utf32ToGbk(std::u32string_view text, bool* pbLossless = nullptr);
std::u16string GbkToUtf16(std::string_view gbk, bool* pbLossless = nullptr);
std::string Utf16ToGbk(std::u16string_view text, bool* pbLossless = nullptr);

// The code point of the one character at the start of p (n bytes available): '?' for an invalid character,
// 0 when n is 0. size (optional) receives the bytes the character takes, as GbkCharSize.
char32_t GbkCharToCodePoint(const char* p, size_t n, size_t* size = nullptr);

// Win32 shapes for CP_ACP / CP_OEMCP / 936 (GBK) and CP_UTF8; WCHAR text is UTF-16. A source length of -1 means
// NUL-terminated, and the NUL is converted and counted. A destination size of 0 asks for the size needed.
// Returns the units written (or needed), 0 on failure: unknown code page, bad arguments, destination too small
// (then nothing but a leading NUL is written), or invalid input with MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, WCHAR* dst, int cchDst);
// defaultChar (one byte, GBK only) replaces what the code page cannot hold, '?' when null; usedDefault, when given,
// says whether that happened.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int cchSrc, LPSTR dst, int cbDst,
                        LPCSTR defaultChar, BOOL* usedDefault);
