/*
 * Copies the screen into a memory bitmap, reads its bits, turns them into top-down RGB rows and
 * has libjpeg compress them into a file. SaveDesktopAsJpeg runs these steps in order and releases
 * its GDI objects before the pixels are converted. Errors inside libjpeg come back by longjmp to
 * WriteJpeg, which then returns FALSE.
 */
#include "app/DesktopJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "platform/base/CString.h"
#include "platform/base/File.h"
#include "platform/mfc/Afx.h"
#include "platform/window/Gdi.h"

namespace {

// The manager has to stay the first member: libjpeg hands back a pointer to it, and OnJpegError
// casts that to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr info)
{
    // An error_exit handler must not return to libjpeg, and the library's own one ends the
    // process. The jump lands in WriteJpeg's setjmp branch.
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Bottom-up rows of the given depth into top-down RGB.
bool ToRgb(const std::vector<BYTE>& bits, int w, int h, int nDepth, std::vector<BYTE>& rgb)
{
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 16 bits are 10 bytes, so the
    // stride is 12. SaveDesktopAsJpeg sizes its buffer by the same formula, and both must change
    // together.
    const int stride = ((w * nDepth / 8) + 3) & ~3;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const BYTE* src = bits.data() + static_cast<size_t>(h - 1 - y) * stride;
        BYTE* dst = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x, dst += 3) {
            if (nDepth == 32) {
                dst[0] = src[x * 4 + 2];
                dst[1] = src[x * 4 + 1];
                dst[2] = src[x * 4 + 0];
            } else {
                // The pixel is stored low byte first, with red in bits 10 to 14, green in 5 to 9
                // and blue in 0 to 4.
                const WORD p = static_cast<WORD>(src[x * 2] | (src[x * 2 + 1] << 8));
                dst[0] = Expand5To8((p >> 10) & 31);
                dst[1] = Expand5To8((p >> 5) & 31);
                dst[2] = Expand5To8(p & 31);
            }
        }
    }
    return true;
}

BOOL WriteJpeg(FILE* pFile, const std::vector<BYTE>& rgb, int w, int h, int nQuality)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // Reached a second time when libjpeg fails in a call below; the compressor's memory is freed
    // here, while the file stays open for the caller to close.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return FALSE;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, pFile);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, nQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<BYTE*>(rgb.data() + static_cast<size_t>(info.next_scanline) * w * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return TRUE;
}

} // namespace

BYTE Expand5To8(int v)
{
    if (v <= 0) return 0;
    if (v >= 31) return 0xFF;
    return static_cast<BYTE>(8 * v + 8);
}

BOOL SaveDesktopAsJpeg(LPCSTR pszPath, int nQuality)
{
    HDC hScreen = ::GetDC(nullptr);
    if (!hScreen) return FALSE;
    const int w = ::GetDeviceCaps(hScreen, HORZRES);
    const int h = ::GetDeviceCaps(hScreen, VERTRES);
    const int nDepth = ::GetDeviceCaps(hScreen, BITSPIXEL);
    if (w <= 0 || h <= 0 || (nDepth != 32 && nDepth != 16)) {
        ::ReleaseDC(nullptr, hScreen);
        return FALSE;
    }
    HDC hMem = ::CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, w, h);
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    ::BitBlt(hMem, 0, 0, w, h, hScreen, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOld);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h; // bottom-up, as the desktop's bits come
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = static_cast<WORD>(nDepth);
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> bits(static_cast<size_t>(((w * nDepth / 8) + 3) & ~3) * h);
    // The bitmap was taken out of the memory DC above because GetDIBits requires one that is not
    // selected into a DC.
    const int nLines = ::GetDIBits(hMem, hBitmap, 0, static_cast<UINT>(h), bits.data(), &bmi, DIB_RGB_COLORS);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    if (nLines <= 0) return FALSE;
    std::vector<BYTE> rgb;
    ToRgb(bits, w, h, nDepth, rgb);
    FILE* pFile = FileOpen(pszPath, "wb");
    if (!pFile) {
        CString strText;
        strText.Format("JpegFile :\nCan't open %s\n", pszPath ? pszPath : "");
        AfxMessageBox(strText);
        return FALSE;
    }
    const BOOL bOk = WriteJpeg(pFile, rgb, w, h, nQuality);
    // The file is closed whatever WriteJpeg returned, and a failed close counts as failure too,
    // since buffered data may be written only then.
    return std::fclose(pFile) == 0 && bOk;
}
