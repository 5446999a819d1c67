#pragma once
// The MFC-shaped string of the game's code: GBK bytes, byte lengths and byte indexes.
//
// Operations that look at characters (Find of a char or a substring, ReverseFind, FindOneOf, Span*, Replace, Remove,
// Trim*, MakeLower/MakeUpper/MakeReverse, CompareNoCase) step over double-byte characters, so a trail byte such as
// 0x5C ('\\') or an ASCII letter is never taken for a character of its own. Case operations touch ASCII only.
// Mid, Left, Right, Insert, Delete and GetAt work on bytes, as their indexes come from the callers.
// Out-of-range indexes are clamped (or read as 0) instead of asserting; a null LPCSTR reads as empty.
//
// Passing a CString to a "%s" argument of Format takes an explicit (LPCSTR) or GetString(): the class is not a
// single pointer, and the compiler refuses it in a variadic call.

#include "platform/base/Types.h"

#include <concepts>
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    CString(char ch, int nRepeat = 1);
    explicit CString(std::string_view text);
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_strData.size()); }
    BOOL IsEmpty() const { return m_strData.empty() ? TRUE : FALSE; }
    void Empty() { m_strData.clear(); }

    // 0 outside the string.
    char GetAt(int nIndex) const;
    // Ignored outside the string.
    void SetAt(int nIndex, char ch);
    template <std::integral I> char operator[](I nIndex) const
    {
        // A negative index converts to a huge one, which is out of range as well.
        const auto i = static_cast<unsigned long long>(nIndex);
        return i < m_strData.size() ? m_strData[static_cast<size_t>(i)] : '\0';
    }

    operator LPCSTR() const { return m_strData.c_str(); }
    LPCSTR GetString() const { return m_strData.c_str(); }
    std::string_view View() const { return m_strData; }
    const std::string& GetStdString() const { return m_strData; }

    CString& operator+=(const CString& str);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);
    CString& Append(LPCSTR pch, int nLength);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Byte order (unsigned bytes): < 0, 0 or > 0.
    int Compare(LPCSTR psz) const;
    // ASCII letters fold; double-byte characters compare exactly.
    int CompareNoCase(LPCSTR psz) const;

    friend bool operator==(const CString& a, const CString& b) { return a.m_strData == b.m_strData; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
    friend bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_strData < b.m_strData; }
    friend bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
    friend bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CString& a, const CString& b) { return b < a; }
    friend bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
    friend bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
    friend bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }
    friend bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
    friend bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

    // printf-style, any length. The arguments may refer to this string.
    void Format(LPCSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCSTR pszFormat, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(LPCSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(LPCSTR pszFormat, va_list args) __attribute__((format(printf, 2, 0)));

    // Byte index of the first match at or after nStart (on a character boundary), or -1. A lead byte value never
    // matches half of a double-byte character. An empty substring matches at nStart.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    // First character that is one of the characters of pszCharSet.
    int FindOneOf(LPCSTR pszCharSet) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    // The leading characters that are all in (SpanIncluding) or all outside (SpanExcluding) the set.
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;

    // Each returns the number of replacements or removals.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    // Each returns the new length.
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);

    // Without arguments: ASCII white space. With a char or a set: those characters.
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);

    CString& MakeLower();
    CString& MakeUpper();
    // Reverses the characters; a double-byte character keeps its byte order.
    CString& MakeReverse();

    // A writable buffer of at least nMinBufLength + 1 bytes holding the current text. ReleaseBuffer sets the length:
    // -1 = up to the first NUL within the buffer, else nNewLength bytes (clamped to the buffer). Until then the
    // length reads as the buffer's size.
    LPSTR GetBuffer(int nMinBufLength = 0);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::string m_strData;
};

template <> struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string_view>()(s.View()); }
};
