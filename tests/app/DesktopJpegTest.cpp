// Screenshots: the desktop's pixels, with the client's window on it, read back from the JPEG file.

#include "app/DesktopJpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/backend/HeadlessBackend.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/window/Gdi.h"
#include "platform/window/Window.h"

namespace {

// Fills the whole client area with red on WM_PAINT and leaves the other messages to DefWindowProc.
// BeginPaint and EndPaint must stay paired, since they validate the area and give back the device
// context.
LRESULT RedProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_PAINT) return DefWindowProc(hWnd, uMsg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    RECT rc;
    GetClientRect(hWnd, &rc);
    // A COLORREF is laid out as 0x00BBGGRR, so the low byte is red.
    HBRUSH hRed = CreateSolidBrush(0x0000FF);
    FillRect(hdc, &rc, hRed);
    DeleteObject(hRed);
    EndPaint(hWnd, &ps);
    return 0;
}

TEST(DesktopJpegTest, TheDesktopWithAWindowOnItBecomesAJpegFile)
{
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    WNDCLASS wc{};
    wc.lpfnWndProc = RedProc;
    wc.lpszClassName = "DesktopJpegRed";
    RegisterClass(&wc);
    // The window covers x 100 to 299 and y 100 to 199, so the pixel checked below, x 200 on row
    // 150, lies in its middle.
    HWND h = CreateWindow("DesktopJpegRed", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_TRUE(h);
    // The test pumps no messages, so the paint is forced here, before the desktop is captured.
    UpdateWindow(h);
    const std::string path = GetProgramFolder() + "temp.jpg";
    ASSERT_TRUE(SaveDesktopAsJpeg(path.c_str(), 75));
    DestroyWindow(h);
    std::string posix;
    ASSERT_TRUE(MapPath(path, posix));
    FILE* f = std::fopen(posix.c_str(), "rb");
    ASSERT_TRUE(f);
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 1280u);
    EXPECT_EQ(info.output_height, 1024u);
    std::vector<JSAMPLE> row(info.output_width * 3);
    std::vector<JSAMPLE> at150;
    while (info.output_scanline < info.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&info, &p, 1);
        // output_scanline counts the rows already read, so it is 151 just after row 150 was
        // decoded.
        if (info.output_scanline == 151) at150 = row;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    ASSERT_EQ(at150.size(), row.size());
    // The window's red, as JPEG keeps it.
    EXPECT_GT(at150[200 * 3 + 0], 220);
    EXPECT_LT(at150[200 * 3 + 1], 40);
    EXPECT_LT(at150[200 * 3 + 2], 40);
    // A folder that does not exist: no file, a message box, FALSE.
    EXPECT_FALSE(SaveDesktopAsJpeg((GetProgramFolder() + "no\\such\\x.jpg").c_str(), 75));
}

TEST(DesktopJpegTest, FiveBitChannelsWiden)
{
    // Above zero the values fit v * 8 + 8 capped at 255: 1 gives 16, 30 gives 248, and 31 would
    // give 256.
    EXPECT_EQ(Expand5To8(0), 0);
    EXPECT_EQ(Expand5To8(1), 16);
    EXPECT_EQ(Expand5To8(30), 248);
    EXPECT_EQ(Expand5To8(31), 255);
}

} // namespace
