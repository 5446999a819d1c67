/*
 * Implements the string over one std::string of GBK bytes, m_strData. A trail byte cannot be told
 * from a single byte by looking at it alone, so the searching, trimming, replacing and case
 * methods walk from index 0 through CharAt and act on whole characters, even when the wanted place
 * is near the end. The byte-indexed methods instead pass caller numbers through ClampIndex before
 * they touch the storage. Null pointers turn into empty views in SafeView, and formatted text is
 * built apart from the string before it is stored.
 */
#include "platform/base/CString.h"

#include "platform/base/CodePage.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// A string_view must not be built from a null pointer, so the null case is settled here for the
// assigning, appending and comparing methods.
std::string_view SafeView(LPCSTR psz)
{
    return psz ? std::string_view(psz) : std::string_view();
}

// i must be on a character boundary below s.size(). Started on a trail byte, the walk could pair
// the following bytes wrongly.
size_t CharAt(const std::string& s, size_t i)
{
    return GbkCharSize(s.data() + i, s.size() - i);
}

// True when the character of size bytes at p is one of the characters of the set.
bool InSet(LPCSTR set, const char* p, size_t size)
{
    // With a null set nothing matches: FindOneOf gives -1, SpanExcluding the whole text, and the
    // trims remove nothing.
    if (!set) return false;
    for (LPCSTR q = set; *q != '\0'; q = CharNext(q)) {
        const size_t n = static_cast<size_t>(CharNext(q) - q);
        // Sizes must agree before bytes are compared, so a backslash in the set cannot match the
        // 0x5C trail byte of a double-byte character.
        if (n == size && std::memcmp(q, p, n) == 0) return true;
    }
    return false;
}

// Spelled out instead of calling isspace, which depends on the locale and is undefined for the
// negative values of a signed char.
bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True when a match of len bytes at the boundary i also ends on a character boundary.
bool EndsOnBoundary(const std::string& s, size_t i, size_t len)
{
    // With text B0 A1 B0 A2 and the needle B0 A1 B0, the bytes agree at 0, but j goes 2, 4 and
    // misses 3, so the match is refused: it would split the second character.
    size_t j = i;
    while (j < i + len)
        j += CharAt(s, j);
    return j == i + len;
}

size_t ClampIndex(int n, size_t size)
{
    // The sign is tested before the cast, since a negative int would become a huge size_t. For a
    // size of 3, -1 gives 0 and 5 gives 3.
    if (n <= 0) return 0;
    return static_cast<size_t>(n) > size ? size : static_cast<size_t>(n);
}

template <typename Pred> void TrimLeftWhere(std::string& s, Pred pred)
{
    size_t i = 0;
    while (i < s.size()) {
        const size_t size = CharAt(s, i);
        if (!pred(s.data() + i, size)) break;
        i += size;
    }
    s.erase(0, i);
}

// Walks forward because boundaries are known only from the start. trimFrom marks where the current
// run of matching characters began, and any other character cancels it. In "a b  " it is 1, is
// cleared at b, then becomes 3, so "a b" remains.
template <typename Pred> void TrimRightWhere(std::string& s, Pred pred)
{
    size_t trimFrom = std::string::npos;
    for (size_t i = 0; i < s.size();) {
        const size_t size = CharAt(s, i);
        if (pred(s.data() + i, size)) {
            if (trimFrom == std::string::npos) trimFrom = i;
        } else {
            trimFrom = std::string::npos;
        }
        i += size;
    }
    if (trimFrom != std::string::npos) s.erase(trimFrom);
}

auto SpacePred()
{
    return [](const char* p, size_t size) { return size == 1 && IsAsciiSpace(*p); };
}
auto CharPred(char ch)
{
    return [ch](const char* p, size_t size) { return size == 1 && *p == ch; };
}
// The predicate keeps just the pointer, so the set must stay alive while the predicate is in use.
auto SetPred(LPCSTR set)
{
    return [set](const char* p, size_t size) { return InSet(set, p, size); };
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

std::string FormatToString(LPCSTR pszFormat, va_list args)
{
    if (!pszFormat) return {};
    // Measuring consumes a va_list, so the first pass works on a copy and leaves args intact for
    // the second.
    va_list probe;
    va_copy(probe, args);
    const int n = std::vsnprintf(nullptr, 0, pszFormat, probe);
    va_end(probe);
    // Both an empty result and a negative error return end as an empty string.
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte is the string's own terminator position, where vsnprintf writes its closing
    // NUL.
    std::vsnprintf(out.data(), out.size() + 1, pszFormat, args);
    return out;
}

} // namespace

CString::CString(LPCSTR psz) : m_strData(SafeView(psz)) {}

CString::CString(LPCSTR pch, int nLength)
{
    // Bytes are taken by count, so a NUL among them is kept as part of the text.
    if (pch && nLength > 0) m_strData.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0) m_strData.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(std::string_view text) : m_strData(text) {}

CString& CString::operator=(LPCSTR psz)
{
    m_strData.assign(SafeView(psz));
    return *this;
}

CString& CString::operator=(char ch)
{
    // Even '\0' is stored as a character, which gives a length of 1.
    m_strData.assign(1, ch);
    return *this;
}

char CString::GetAt(int nIndex) const
{
    return (*this)[nIndex];
}

void CString::SetAt(int nIndex, char ch)
{
    // The upper bound also protects the terminator at index size().
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_strData.size()) m_strData[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& str)
{
    m_strData += str.m_strData;
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    m_strData.append(SafeView(psz));
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_strData.push_back(ch);
    return *this;
}

CString& CString::Append(LPCSTR pch, int nLength)
{
    if (pch && nLength > 0) m_strData.append(pch, static_cast<size_t>(nLength));
    return *this;
}

// This and the following overloads copy or build the left operand and then use +=, so a null
// LPCSTR on either side adds nothing.
CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

int CString::Compare(LPCSTR psz) const
{
    // The comparison sees psz up to its first NUL, so a text that holds a NUL itself ranks above
    // an otherwise equal psz.
    return Sign(std::string_view(m_strData).compare(SafeView(psz)));
}

int CString::CompareNoCase(LPCSTR psz) const
{
    const std::string_view a(m_strData);
    const std::string_view b = SafeView(psz);
    // Up to the first difference both texts share their character boundaries, so a is stepped alone.
    size_t i = 0;
    while (i < a.size() && i < b.size()) {
        const size_t size = GbkCharSize(a.data() + i, a.size() - i);
        // b may end in the middle of a double-byte character of a, hence the second bound.
        for (size_t k = 0; k < size && i + k < b.size(); ++k) {
            // Letters fold in single-byte characters only: a trail byte can have the value of a
            // letter, and folding it would make different characters equal.
            const BYTE ca = static_cast<BYTE>(size == 1 ? FoldAscii(a[i + k]) : a[i + k]);
            const BYTE cb = static_cast<BYTE>(size == 1 ? FoldAscii(b[i + k]) : b[i + k]);
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        i += size;
    }
    // Here one text is the beginning of the other, and the shorter one sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    // The new text is complete before the old one is replaced, which is what lets the arguments
    // point into this string.
    m_strData = FormatToString(pszFormat, args);
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args)
{
    m_strData += FormatToString(pszFormat, args);
}

int CString::Find(char ch, int nStart) const
{
    const size_t start = nStart < 0 ? 0 : static_cast<size_t>(nStart);
    // The walk starts at 0 even for a later nStart, because nStart itself may fall inside a
    // double-byte character. Earlier matches are passed over.
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        if (i >= start && size == 1 && m_strData[i] == ch) return static_cast<int>(i);
        i += size;
    }
    return -1;
}

int CString::Find(LPCSTR pszSub, int nStart) const
{
    const std::string_view sub = SafeView(pszSub);
    const size_t start = nStart < 0 ? 0 : static_cast<size_t>(nStart);
    // A start equal to the size is still valid, since an empty substring matches there.
    if (start > m_strData.size()) return -1;
    for (size_t i = 0; i + sub.size() <= m_strData.size();) {
        if (i >= start && m_strData.compare(i, sub.size(), sub) == 0 && EndsOnBoundary(m_strData, i, sub.size()))
            return static_cast<int>(i);
        // An empty substring lets the loop condition hold at the end of the text, where CharAt has
        // no character to measure.
        if (i == m_strData.size()) break;
        i += CharAt(m_strData, i);
    }
    return -1;
}

int CString::ReverseFind(char ch) const
{
    // The last match of a forward walk is kept; going backward could take a trail byte for ch.
    int found = -1;
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        if (size == 1 && m_strData[i] == ch) found = static_cast<int>(i);
        i += size;
    }
    return found;
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        if (InSet(pszCharSet, m_strData.data() + i, size)) return static_cast<int>(i);
        i += size;
    }
    return -1;
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    const size_t first = ClampIndex(nFirst, m_strData.size());
    // The count is limited to what remains after first, and first is at most the size, so the
    // subtraction cannot wrap. On 5 bytes, Mid(3, 10) takes 2 bytes from index 3.
    const size_t count = ClampIndex(nCount, m_strData.size() - first);
    return CString(std::string_view(m_strData).substr(first, count));
}

CString CString::Left(int nCount) const
{
    return CString(std::string_view(m_strData).substr(0, ClampIndex(nCount, m_strData.size())));
}

CString CString::Right(int nCount) const
{
    const size_t count = ClampIndex(nCount, m_strData.size());
    return CString(std::string_view(m_strData).substr(m_strData.size() - count));
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    size_t i = 0;
    while (i < m_strData.size()) {
        const size_t size = CharAt(m_strData, i);
        if (!InSet(pszCharSet, m_strData.data() + i, size)) break;
        i += size;
    }
    return CString(std::string_view(m_strData).substr(0, i));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    const int stop = FindOneOf(pszCharSet);
    return stop < 0 ? *this : Left(stop);
}

int CString::Replace(char chOld, char chNew)
{
    // Equal characters would otherwise be counted as replacements that change nothing.
    if (chOld == chNew) return 0;
    int count = 0;
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        if (size == 1 && m_strData[i] == chOld) {
            m_strData[i] = chNew;
            ++count;
        }
        i += size;
    }
    return count;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    const std::string_view from = SafeView(pszOld);
    // An empty pattern would match everywhere without moving i, and the loop would not end.
    if (from.empty()) return 0;
    const std::string_view to = SafeView(pszNew);
    // The result is collected apart, so both arguments may point into this string, and inserted
    // text is not searched again.
    std::string out;
    int count = 0;
    for (size_t i = 0; i < m_strData.size();) {
        if (m_strData.compare(i, from.size(), from) == 0 && EndsOnBoundary(m_strData, i, from.size())) {
            out += to;
            i += from.size();
            ++count;
        } else {
            const size_t size = CharAt(m_strData, i);
            out.append(m_strData, i, size);
            i += size;
        }
    }
    if (count > 0) m_strData = std::move(out);
    return count;
}

int CString::Remove(char ch)
{
    std::string out;
    int count = 0;
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        if (size == 1 && m_strData[i] == ch)
            ++count;
        else
            out.append(m_strData, i, size);
        i += size;
    }
    if (count > 0) m_strData = std::move(out);
    return count;
}

int CString::Insert(int nIndex, char ch)
{
    m_strData.insert(ClampIndex(nIndex, m_strData.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz)
{
    // psz may point into this string, whose bytes the insertion shifts or moves to another buffer.
    const std::string text(SafeView(psz));
    m_strData.insert(ClampIndex(nIndex, m_strData.size()), text);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    const size_t first = ClampIndex(nIndex, m_strData.size());
    // An index past the end or a negative count leaves nothing to erase.
    m_strData.erase(first, ClampIndex(nCount, m_strData.size() - first));
    return GetLength();
}

CString& CString::Trim()
{
    // Trimming the right side first leaves fewer bytes to shift when the front is erased.
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}
CString& CString::Trim(LPCSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

CString& CString::TrimLeft()
{
    TrimLeftWhere(m_strData, SpacePred());
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    TrimLeftWhere(m_strData, CharPred(chTarget));
    return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets)
{
    TrimLeftWhere(m_strData, SetPred(pszTargets));
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightWhere(m_strData, SpacePred());
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    TrimRightWhere(m_strData, CharPred(chTarget));
    return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets)
{
    TrimRightWhere(m_strData, SetPred(pszTargets));
    return *this;
}

CString& CString::MakeLower()
{
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        if (size == 1) m_strData[i] = FoldAscii(m_strData[i]);
        i += size;
    }
    return *this;
}

CString& CString::MakeUpper()
{
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        // Trail bytes may lie in the range of a to z, so the size test comes before the letter
        // test.
        if (size == 1 && m_strData[i] >= 'a' && m_strData[i] <= 'z')
            m_strData[i] = static_cast<char>(m_strData[i] - 'a' + 'A');
        i += size;
    }
    return *this;
}

CString& CString::MakeReverse()
{
    std::string out(m_strData.size(), '\0');
    // Each character is copied whole into the free space that ends at end. For a, b, B0 A1 the
    // places are 3, 2 and 0, which gives B0 A1 b a.
    size_t end = out.size();
    for (size_t i = 0; i < m_strData.size();) {
        const size_t size = CharAt(m_strData, i);
        end -= size;
        m_strData.copy(out.data() + end, size, i);
        i += size;
    }
    m_strData = std::move(out);
    return *this;
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    // The buffer grows but does not shrink here. Added bytes are zero, so ReleaseBuffer(-1) finds
    // the end of the text even if the caller writes nothing.
    if (nMinBufLength > 0 && static_cast<size_t>(nMinBufLength) > m_strData.size())
        m_strData.resize(static_cast<size_t>(nMinBufLength));
    return m_strData.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_strData.resize(nNewLength > 0 ? static_cast<size_t>(nNewLength) : 0);
    return m_strData.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // The search for the NUL stops at the buffer's size, so a buffer filled without a terminator
    // keeps its full length.
    const size_t length =
        nNewLength < 0 ? ::strnlen(m_strData.data(), m_strData.size()) : ClampIndex(nNewLength, m_strData.size());
    m_strData.resize(length);
}
