/*
 * Checks painting on a headless display: how invalid areas turn into WM_PAINT, how child pixels
 * end up in the parent's picture, and how row order and stretching behave in GDI copies. The two
 * FillProc procedures fill their client area with one colour and note the paint in g_nPaints and
 * g_rcPaint, which the tests compare after PumpAll has delivered the queued messages. SetUp has to
 * run first, since it installs the backend, registers both classes and zeroes the counters. Pixels
 * are then read back from the picture presented to the backend, through ReadWindowPixels, or
 * through a DC.
 */
#include "tests/platform/window/WindowTestSupport.h"

#include "platform/base/Path.h"
#include "platform/window/Gdi.h"

#include <cstdio>
#include <unistd.h>

using namespace windowtest;

namespace {

// A COLORREF keeps red in its low byte, while GdiSurface::GetPixel yields 0xRRGGBB, so RGB(255, 0,
// 0) here is expected as 0xFF0000 in the surface checks.
COLORREF g_fill[2] = {RGB(255, 0, 0), RGB(0, 0, 255)};
// Counted per class and not per window: two live windows of one class would add to the same entry.
int g_nPaints[2] = {0, 0};
// Holds the rectangle of the latest paint and is not reset by SetUp, so it means something only
// after a paint in the same test.
RECT g_rcPaint[2];

// Window 0 paints red, window 1 (the child) blue, each over its whole client area.
template <int N> LRESULT FillProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region. Without it WM_PAINT would stay pending and the
        // loop in PumpAll would go on finding it.
        HDC hdc = BeginPaint(hWnd, &ps);
        g_rcPaint[N] = ps.rcPaint;
        ++g_nPaints[N];
        RECT rc;
        // The fill covers the client area whatever was invalid, so the colour does not tell which
        // part needed painting; g_rcPaint does.
        GetClientRect(hWnd, &rc);
        HBRUSH hbr = CreateSolidBrush(g_fill[N]);
        FillRect(hdc, &rc, hbr);
        DeleteObject(hbr);
        EndPaint(hWnd, &ps);
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

class WindowPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Headless();
        WNDCLASS wc{};
        wc.lpfnWndProc = FillProc<0>;
        wc.lpszClassName = "VeskTestFill0";
        // The result is ignored: fixtures share one process, so from the second test on the name
        // is already registered, with the same procedure. The zeroed WNDCLASS leaves both classes
        // without a background brush, so red and blue can come only from FillProc.
        RegisterClass(&wc);
        wc.lpfnWndProc = FillProc<1>;
        wc.lpszClassName = "VeskTestFill1";
        RegisterClass(&wc);
        g_nPaints[0] = g_nPaints[1] = 0;
    }
};

TEST_F(WindowPaintTest, InvalidationGivesOnePaintOfTheUnion)
{
    HWND h = CreateWindowEx(0, "VeskTestFill0", "", WS_POPUP | WS_VISIBLE, 100, 50, 64, 48, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_TRUE(h);
    PumpAll();
    EXPECT_EQ(g_nPaints[0], 1);
    RECT a{1, 2, 5, 6};
    RECT b{10, 10, 20, 12};
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    // The region itself keeps the two apart, so that a painter may copy only them.
    RECT parts[4];
    // The first rectangle ends at y 6 and the second starts at y 10, so they cannot merge. Room
    // for four shows that a count of 2 is not a cut-off result.
    ASSERT_EQ(GetUpdateRects(h, parts, 4), 2);
    EXPECT_TRUE(EqualRect(&parts[0], &a));
    EXPECT_TRUE(EqualRect(&parts[1], &b));
    PumpAll();
    EXPECT_EQ(g_nPaints[0], 2);
    EXPECT_EQ(GetUpdateRects(h, parts, 4), 0);
    // The union takes the smaller left and top and the larger right and bottom: {1,2,5,6} and
    // {10,10,20,12} give {1,2,20,12}. The reference cast makes the temporary addressable, and it
    // lives until the end of the full expression.
    EXPECT_TRUE(EqualRect(&g_rcPaint[0], &(const RECT&)RECT{1, 2, 20, 12}));
    PumpAll();
    EXPECT_EQ(g_nPaints[0], 2);
    // Hidden windows do not paint; UpdateWindow paints at once.
    ShowWindow(h, SW_HIDE);
    InvalidateRect(h, nullptr, FALSE);
    PumpAll();
    EXPECT_EQ(g_nPaints[0], 2);
    ShowWindow(h, SW_SHOWNA);
    // There is no PumpAll before the next count, so the third paint has to reach the procedure
    // directly and not through the message loop.
    UpdateWindow(h);
    EXPECT_EQ(g_nPaints[0], 3);
    GdiSurface shown;
    ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(h, &shown));
    EXPECT_EQ(shown.GetPixel(3, 3), 0xFF0000u);
    DestroyWindow(h);
}

TEST_F(WindowPaintTest, ChildPixelsAreComposedIntoTheTopLevelWindow)
{
    HWND hTop = CreateWindowEx(0, "VeskTestFill0", "", WS_POPUP | WS_VISIBLE, 200, 100, 40, 30, nullptr, nullptr,
                               nullptr, nullptr);
    // Placed at (10,5) with size 8 x 6, the child covers x 10 to 17 and y 5 to 10 of the parent.
    // The pixel checks below take its first and last corner and then x 18, just outside.
    HWND hChild = CreateWindowEx(0, "VeskTestFill1", "", WS_CHILD | WS_VISIBLE, 10, 5, 8, 6, hTop, nullptr, nullptr,
                                 nullptr);
    ASSERT_TRUE(hTop && hChild);
    PumpAll();
    GdiSurface px;
    ASSERT_TRUE(platform::ReadWindowPixels(hTop, &px));
    EXPECT_EQ(px.GetPixel(2, 2), 0xFF0000u);
    EXPECT_EQ(px.GetPixel(10, 5), 0x0000FFu);
    EXPECT_EQ(px.GetPixel(17, 10), 0x0000FFu);
    EXPECT_EQ(px.GetPixel(18, 10), 0xFF0000u);
    // The parent painting again does not cover the child for good.
    InvalidateRect(hTop, nullptr, FALSE);
    PumpAll();
    ASSERT_TRUE(platform::ReadWindowPixels(hTop, &px));
    EXPECT_EQ(px.GetPixel(12, 7), 0x0000FFu);
    // The desktop shows the same pixels at the window's place.
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    // The bitmap is made from the screen DC because a fresh memory DC holds a 1 x 1 monochrome
    // bitmap, and one compatible with that would lose the colours.
    HBITMAP hbm = CreateCompatibleBitmap(hScreen, 40, 30);
    HGDIOBJ hOld = SelectObject(hMem, hbm);
    // The source starts at the window's screen position, so coordinates in the memory DC equal
    // those in the window.
    EXPECT_TRUE(BitBlt(hMem, 0, 0, 40, 30, hScreen, 200, 100, SRCCOPY));
    EXPECT_EQ(GetPixel(hMem, 12, 7), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(hMem, 1, 1), RGB(255, 0, 0));
    // A bottom-up 16-bit copy, as the screenshot asks for it.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = 30;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 16;
    // A row takes 40 * 2 = 80 bytes, already a multiple of 4, so no padding is added.
    std::vector<uint8_t> bits(80 * 30);
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out first.
    SelectObject(hMem, hOld);
    EXPECT_EQ(GetDIBits(hMem, hbm, 0, 30, bits.data(), &bi, DIB_RGB_COLORS), 30);
    // Row 0 of a bottom-up result is the bottom row (y 29): red, 0x7C00 in 5-5-5.
    EXPECT_EQ(bits[0] | (bits[1] << 8), 0x7C00);
    // y 7 is stored at row 22; x 12 is the child's blue.
    const size_t o = 22 * 80 + 12 * 2;
    // The 255 of blue keeps its top five bits, 31, in the lowest bits of the word, 0x001F; the
    // same 31 for red sits ten bits higher, as 0x7C00.
    EXPECT_EQ(bits[o] | (bits[o + 1] << 8), 0x001F);
    DeleteObject(hbm);
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
    DestroyWindow(hTop);
    EXPECT_FALSE(IsWindow(hChild));
}

TEST_F(WindowPaintTest, DibSectionsOfBothRowOrdersBlitTheRightWayUp)
{
    HWND h = MakeTopLevel(0, 0, 4, 4);
    PumpAll();
    // A negative height makes a top-down section, a positive one bottom-up, so memory row 0 is y 0
    // in the first round and y 3 in the second.
    for (int nSign : {-1, 1}) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 4;
        bi.bmiHeader.biHeight = 4 * nSign;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* pv = nullptr;
        HBITMAP hbm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pv, nullptr, 0);
        ASSERT_TRUE(hbm && pv);
        auto* px = static_cast<uint32_t*>(pv);
        // Memory row 0 green, the rest black.
        for (int x = 0; x < 4; ++x) px[x] = 0x0000FF00u;
        HDC hMem = CreateCompatibleDC(nullptr);
        HGDIOBJ hOld = SelectObject(hMem, hbm);
        HDC hdc = GetDC(h);
        EXPECT_TRUE(BitBlt(hdc, 0, 0, 4, 4, hMem, 0, 0, SRCCOPY));
        ReleaseDC(h, hdc);
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
        EXPECT_TRUE(DeleteObject(hbm));
        GdiSurface shown;
        // Nothing is pumped after ReleaseDC, so drawing through GetDC must be presented by the
        // time the DC is released.
        ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(h, &shown));
        const int yGreen = nSign < 0 ? 0 : 3;
        EXPECT_EQ(shown.GetPixel(1, yGreen), 0x00FF00u) << nSign;
        // The opposite edge was not written by the test, so this relies on a new section starting
        // zeroed.
        EXPECT_EQ(shown.GetPixel(1, 3 - yGreen), 0u) << nSign;
    }
    // Stretching doubles each source pixel.
    HDC hMem = CreateCompatibleDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(nullptr, 2, 1);
    const uint32_t two[2] = {0x00112233u, 0x00445566u};
    EXPECT_EQ(SetBitmapBits(hbm, sizeof(two), two), 8);
    HGDIOBJ hOld = SelectObject(hMem, hbm);
    HDC hdc = GetDC(h);
    // Columns 0 and 1 come from source pixel 0, columns 2 and 3 from pixel 1, and the single
    // source row fills all four. The checks at x 1 and x 2 sit on both sides of that seam.
    StretchBlt(hdc, 0, 0, 4, 4, hMem, 0, 0, 2, 1, SRCCOPY);
    ReleaseDC(h, hdc);
    SelectObject(hMem, hOld);
    DeleteObject(hbm);
    DeleteDC(hMem);
    GdiSurface px;
    platform::ReadWindowPixels(h, &px);
    EXPECT_EQ(px.GetPixel(1, 3), 0x112233u);
    EXPECT_EQ(px.GetPixel(2, 0), 0x445566u);
    DestroyWindow(h);
}

TEST_F(WindowPaintTest, EraseUsesTheClassBrushOnlyWhenAsked)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(RGB(1, 2, 3));
    wc.lpszClassName = "VeskTestErase";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "VeskTestErase", "", WS_POPUP | WS_VISIBLE, 0, 0, 5, 5, nullptr, nullptr, nullptr,
                            nullptr);
    PumpAll();
    GdiSurface px;
    // Showing erases; what the program invalidates without asking for it does not.
    platform::ReadWindowPixels(h, &px);
    EXPECT_EQ(px.GetPixel(2, 2), 0x010203u);
    HDC hdc = GetDC(h);
    RECT rc{0, 0, 5, 5};
    FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(h, hdc);
    // With FALSE the paint validates the window without erasing, and DefWindowProc draws nothing
    // of its own, so the black just filled in must survive. The later TRUE brings the brush colour
    // back.
    InvalidateRect(h, nullptr, FALSE);
    PumpAll();
    platform::ReadWindowPixels(h, &px);
    EXPECT_EQ(px.GetPixel(2, 2), 0u);
    InvalidateRect(h, nullptr, TRUE);
    PumpAll();
    platform::ReadWindowPixels(h, &px);
    EXPECT_EQ(px.GetPixel(2, 2), 0x010203u);
    DestroyWindow(h);
    // A class can be unregistered only when none of its windows is left, hence DestroyWindow
    // first.
    UnregisterClass("VeskTestErase", nullptr);
    DeleteObject(wc.hbrBackground);
}

TEST_F(WindowPaintTest, BitmapFilesLoadAndBrokenOnesFail)
{
    // A 2 x 2 24-bit bottom-up BMP: bottom row blue, green; top row red, white.
    const uint8_t bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                           24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    char szDir[] = "/tmp/vesk-bmp-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, which is why szDir is a writable array
    // and not a pointer to a literal.
    ASSERT_TRUE(mkdtemp(szDir));
    const std::string strGood = std::string(szDir) + "/good.bmp";
    const std::string strShort = std::string(szDir) + "/short.bmp";
    FILE* f = std::fopen(strGood.c_str(), "wb");
    std::fwrite(bmp, 1, sizeof(bmp), f);
    std::fclose(f);
    f = std::fopen(strShort.c_str(), "wb");
    // A row of two 24-bit pixels is 6 bytes padded to 8, so dropping 10 bytes removes more than a
    // whole row while the headers stay complete.
    std::fwrite(bmp, 1, sizeof(bmp) - 10, f);
    std::fclose(f);
    auto hbm = static_cast<HBITMAP>(LoadImage(nullptr, strGood.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_TRUE(hbm);
    BITMAP bm;
    ASSERT_EQ(GetObject(hbm, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 2);
    HDC hMem = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hMem, hbm);
    EXPECT_EQ(GetPixel(hMem, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(hMem, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(hMem, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(hMem, 1, 0), RGB(255, 255, 255));
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
    DeleteObject(hbm);
    // The Windows form the program builds, with a name in another case.
    std::string strWindows;
    ASSERT_TRUE(ToWindowsPath(std::string(szDir) + "/GOOD.BMP", strWindows));
    hbm = static_cast<HBITMAP>(LoadImage(nullptr, strWindows.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_TRUE(hbm);
    DeleteObject(hbm);
    EXPECT_EQ(LoadImage(nullptr, strShort.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImage(nullptr, (std::string(szDir) + "/missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    std::remove(strGood.c_str());
    std::remove(strShort.c_str());
    // rmdir succeeds only on an empty folder, so both files are removed before it.
    rmdir(szDir);
}

} // namespace

// A window made maximised, shown at once or later, paints and presents the whole work area, though it was made
// at a smaller size.
TEST_F(WindowPaintTest, AWindowMadeMaximisedPresentsTheWholeWorkArea)
{
    const RECT rcWork = platform::GetHeadlessBackend()->GetWorkArea();
    const int w = rcWork.right - rcWork.left, h = rcWork.bottom - rcWork.top;
    // If the work area were no wider than the 64 the window is created with, the width check below
    // would prove nothing.
    ASSERT_GT(w, 64);
    for (const bool bVisible : {true, false}) {
        SCOPED_TRACE(bVisible ? "shown maximised" : "shown later");
        HWND hWnd = CreateWindowEx(0, "VeskTestFill0", "", WS_POPUP | WS_MAXIMIZE | (bVisible ? WS_VISIBLE : 0), 0,
                                   0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hWnd);
        // Plain SW_SHOW names no maximised state, so the full size has to come from the
        // WS_MAXIMIZE given at creation.
        if (!bVisible) ShowWindow(hWnd, SW_SHOW);
        PumpAll();
        GdiSurface shown;
        ASSERT_TRUE(platform::GetHeadlessBackend()->GetPresented(hWnd, &shown));
        EXPECT_EQ(shown.GetWidth(), w);
        EXPECT_EQ(shown.GetHeight(), h);
        EXPECT_EQ(shown.GetPixel(w - 1, h - 1), 0xFF0000u);
        EXPECT_EQ(shown.GetPixel(0, 0), 0xFF0000u);
        DestroyWindow(hWnd);
    }
}
