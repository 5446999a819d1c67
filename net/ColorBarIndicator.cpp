/*
 * Holds six band colours with one solid brush each and creates movement by shifting the colours a
 * place and rebuilding the brushes. SetColors computes a fresh pattern; after Start, each timer
 * tick runs Rotate and then Paint. Paint draws directly on the window's own device context, so a
 * tick does not depend on a WM_PAINT message. Start, Stop and Paint do nothing without a window,
 * while colours can be set before there is one.
 */
#include "net/ColorBarIndicator.h"

namespace {

// A COLORREF keeps red in the lowest byte, so n is 0 for red, 1 for green and 2 for blue.
int Channel(COLORREF c, int n) { return static_cast<int>((c >> (8 * n)) & 0xFF); }

COLORREF Compose(const int* channels)
{
    return static_cast<COLORREF>(channels[0] | (channels[1] << 8) | (channels[2] << 16));
}

} // namespace

CColorBarIndicator::CColorBarIndicator() { ComputeBands(m_colorA, m_colorB, m_bands); }

CColorBarIndicator::~CColorBarIndicator() { DeleteBrushes(); }

// Works on each channel separately. With 200 in A and 50 in B the step is 50: band 3 gets 200,
// bands 2 and 4 get 150, bands 1 and 5 get 100, and band 0 reaches 50.
void CColorBarIndicator::ComputeBands(COLORREF colorA, COLORREF colorB, COLORREF* pBands)
{
    int step[3];
    // The division truncates toward zero: a distance of 100 gives steps of 33 and leaves band 0
    // one short of B, and a distance below 3 gives no fade.
    for (int n = 0; n < 3; ++n)
        step[n] = (Channel(colorA, n) - Channel(colorB, n)) / 3;
    int peak[3] = {Channel(colorA, 0), Channel(colorA, 1), Channel(colorA, 2)};
    pBands[3] = colorA;
    // Outward from band 3 both ways, each band a step further toward B, never past it.
    auto fade = [&](int* channels) {
        for (int n = 0; n < 3; ++n) {
            const int b = Channel(colorB, n);
            int v = channels[n] - step[n];
            if (step[n] > 0 && v < b) v = b;
            if (step[n] < 0 && v > b) v = b;
            channels[n] = v;
        }
    };
    int down[3] = {peak[0], peak[1], peak[2]};
    for (int band = 2; band >= 0; --band) {
        fade(down);
        pBands[band] = Compose(down);
    }
    int up[3] = {peak[0], peak[1], peak[2]};
    for (int band = 4; band < COLOR_BAR_BANDS; ++band) {
        fade(up);
        pBands[band] = Compose(up);
    }
}

void CColorBarIndicator::SetColors(COLORREF colorA, COLORREF colorB)
{
    m_colorA = colorA;
    m_colorB = colorB;
    for (int n = 0; n < 3; ++n)
        m_nStep[n] = (Channel(colorA, n) - Channel(colorB, n)) / 3;
    ComputeBands(colorA, colorB, m_bands);
    RebuildBrushes();
}

// Reusing the one timer id means a repeated call restarts the period and does not add a second
// timer.
void CColorBarIndicator::Start(UINT nPeriodMs)
{
    if (!m_hWnd) return;
    KillTimer(COLOR_BAR_TIMER);
    SetTimer(COLOR_BAR_TIMER, nPeriodMs);
}

void CColorBarIndicator::Stop()
{
    if (m_hWnd) KillTimer(COLOR_BAR_TIMER);
}

void CColorBarIndicator::Rotate()
{
    // The shift goes through a copy because each band reads a neighbour's old colour. Rotating up,
    // band 0 takes band 5's colour and the bright band 3 moves to 4. Adding COLOR_BAR_BANDS - 1
    // instead of subtracting 1 keeps the remainder from going negative at 0.
    COLORREF rotated[COLOR_BAR_BANDS];
    for (int i = 0; i < COLOR_BAR_BANDS; ++i) {
        const int from = m_bRotateUp ? (i + COLOR_BAR_BANDS - 1) % COLOR_BAR_BANDS : (i + 1) % COLOR_BAR_BANDS;
        rotated[i] = m_bands[from];
    }
    for (int i = 0; i < COLOR_BAR_BANDS; ++i)
        m_bands[i] = rotated[i];
    m_nPeak = m_bRotateUp ? (m_nPeak + 1) % COLOR_BAR_BANDS : (m_nPeak + COLOR_BAR_BANDS - 1) % COLOR_BAR_BANDS;
    RebuildBrushes();
}

void CColorBarIndicator::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != COLOR_BAR_TIMER) return;
    Rotate();
    Paint();
}

void CColorBarIndicator::Paint()
{
    if (!m_hWnd) return;
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc) return;
    RECT rc;
    GetClientRect(&rc);
    HBRUSH hBack = ::CreateSolidBrush(m_colorB);
    ::FillRect(hdc, &rc, hBack);
    ::DeleteObject(hBack);
    // The constructor computes colours but no brushes, so the first Paint may have to create them.
    if (!m_brushes[0]) RebuildBrushes();
    const int total = m_bSideBySide ? rc.right - rc.left : rc.bottom - rc.top;
    const int each = total / COLOR_BAR_BANDS;
    for (int i = 0; i < COLOR_BAR_BANDS; ++i) {
        RECT band = rc;
        const int from = i * each;
        // The last band takes the rounding remainder: at a width of 200 five bands are 33 wide and
        // the last is 35.
        const int to = i == COLOR_BAR_BANDS - 1 ? total : from + each;
        if (m_bSideBySide) {
            band.left = rc.left + from;
            band.right = rc.left + to;
        } else {
            band.top = rc.top + from;
            band.bottom = rc.top + to;
        }
        ::FillRect(hdc, &band, m_brushes[i]);
    }
    ::ReleaseDC(m_hWnd, hdc);
}

void CColorBarIndicator::OnPaint()
{
    // BeginPaint and EndPaint only validate the update region, without which WM_PAINT would keep
    // coming. The drawing follows on an unclipped context.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    Paint();
}

// TRUE reports the background as erased, which avoids a flash before Paint fills it.
BOOL CColorBarIndicator::OnEraseBkgnd(HDC /*hDC*/) { return TRUE; }

void CColorBarIndicator::RebuildBrushes()
{
    DeleteBrushes();
    for (int i = 0; i < COLOR_BAR_BANDS; ++i)
        m_brushes[i] = ::CreateSolidBrush(m_bands[i]);
}

void CColorBarIndicator::DeleteBrushes()
{
    for (HBRUSH& h : m_brushes) {
        if (h) ::DeleteObject(h);
        // Cleared so that a second call deletes nothing twice and Paint can tell that brushes are
        // needed.
        h = nullptr;
    }
}
