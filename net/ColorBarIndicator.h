#pragma once
// The busy indicator of the wait popup: six coloured bands, brightest in the middle, whose colours rotate by one
// band at every tick of its timer, so that the popup shows movement while the UI thread is blocked.

#include "platform/mfc/MfcStatic.h"

constexpr int COLOR_BAR_BANDS = 6;
constexpr UINT_PTR COLOR_BAR_TIMER = 1;

class CColorBarIndicator : public CStatic {
public:
    CColorBarIndicator();
    ~CColorBarIndicator() override;

    // A is the bright colour of band 3; the bands fade toward B outward by a third of the distance per band.
    void SetColors(COLORREF colorA, COLORREF colorB);
    void Start(UINT nPeriodMs);
    void Stop();
    void Paint();
    // One step of the movement (what the timer does).
    void Rotate();

    COLORREF GetBandColor(int nBand) const { return m_bands[nBand]; }
    COLORREF GetBackColor() const { return m_colorB; }
    static void ComputeBands(COLORREF colorA, COLORREF colorB, COLORREF* pBands);

    void OnPaint() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnEraseBkgnd(HDC hDC) override;

private:
    void RebuildBrushes();
    void DeleteBrushes();

    COLORREF m_bands[COLOR_BAR_BANDS] = {};
    COLORREF m_colorA = 0;
    COLORREF m_colorB = 0xFFFFFF;
    HBRUSH m_brushes[COLOR_BAR_BANDS] = {};
    BOOL m_bSideBySide = TRUE;
    BOOL m_bRotateUp = TRUE;
    int m_nPeak = 3;
    int m_nStep[3] = {}; // red, green, blue
};
