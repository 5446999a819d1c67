#include "engine/text/TextRenderer.h"

// The renderer's style and font bookkeeping: the style a caller sets and reads back, the face fitted into its field,
// the colour split into channels. It lives apart from the layout of a text (TextRenderer.cpp, which reads the tags of
// outside text): every text a canvas draws sets a style and puts the one it found back, and none of this reads
// outside bytes.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/base/CodePage.h"

void TextRenderer::Lock()
{
    m_lock.lock();
}

void TextRenderer::Unlock()
{
    m_lock.unlock();
}

void TextRenderer::GetStyle(TextStyle* out) const
{
    if (out) CopyStyle(*out, m_style);
}

void TextRenderer::SetStyle(const TextStyle* style)
{
    if (!style) return;
    TextStyle copy;
    CopyStyle(copy, *style);
    copy.face[sizeof(copy.face) - 1] = '\0';
    SelectFont(copy.size, copy.weight, copy.face, copy.italic, copy.underline);
    SetColor(copy.color);
    // SelectFont left the copy's face fitted in the style: it goes over the copy's bytes up to its end, as a
    // field copy writes them.
    TextStyle fitted;
    CopyStyle(fitted, m_style);
    const size_t faceBytes = ::strnlen(fitted.face, sizeof(fitted.face) - 1) + 1;
    CopyStyle(m_style, copy);
    for (size_t i = 0; i < faceBytes; ++i)
        m_style.face[i] = fitted.face[i];
}

void TextRenderer::FitFace(const char* face, char (&out)[sizeof(TextStyle::face)])
{
    for (size_t i = 0; i < std::size(m_faces); ++i) {
        const FittedFace& kept = m_faces[i];
        size_t n = 0;
        while (n < sizeof(kept.asked) && face[n] != '\0' && face[n] == kept.asked[n])
            ++n;
        if (kept.known && n < sizeof(kept.asked) && face[n] == '\0' && kept.asked[n] == '\0') {
            std::memcpy(out, kept.fitted, sizeof(out));
            m_nOlderFace = 1 - i;
            return;
        }
    }
    CopyGbkField(out, face);
    FittedFace& kept = m_faces[m_nOlderFace];
    const size_t length = ::strnlen(face, sizeof(kept.asked));
    if (length == sizeof(kept.asked)) return;
    std::memcpy(kept.asked, face, length + 1);
    std::memcpy(kept.fitted, out, sizeof(out));
    kept.known = true;
    m_nOlderFace = 1 - m_nOlderFace;
}

int TextRenderer::SelectFont(int size, int weight, const char* face, int italic, int underline)
{
    char faceCopy[sizeof(m_style.face)] = {};
    FitFace(face ? face : "", faceCopy);
    if (m_bFontSelected && size == m_style.size && weight == m_style.weight && italic == m_style.italic &&
        underline == m_style.underline && std::strcmp(faceCopy, m_style.face) == 0)
        return 0;
    size = std::min(size, TEXT_MAX_SIZE);
    m_style.size = size;
    m_style.advance = size;
    m_style.italic = italic;
    m_style.underline = underline;
    m_style.weight = weight;
    std::memcpy(m_style.face, faceCopy, sizeof(faceCopy));
    m_bFontSelected = true;
    return UpdateMetrics();
}

int TextRenderer::UpdateMetrics()
{
    m_style.advance = m_style.size;
    m_nHalfAdvance = (m_style.size + 1) / 2;
    return m_nHalfAdvance;
}

void TextRenderer::SetColor(COLORREF color)
{
    m_style.color = color;
    m_colorBlue = static_cast<uint8_t>((color >> 16) & 0xFF);
    m_colorGreen = static_cast<uint8_t>((color >> 8) & 0xFF);
    m_colorRed = static_cast<uint8_t>(color & 0xFF);
    m_colorAlpha = static_cast<uint8_t>((color >> 24) & 0xFF);
}

void TextRenderer::SetFontSize(int size)
{
    SelectFont(size, m_style.weight, m_style.face, 0, 0);
}
