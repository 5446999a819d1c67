/*
 * Draws a picture across a width by cutting it into vertical slices, so its ends keep their
 * proportions. Both public functions choose by comparing the width with the picture's and pass
 * their pieces to DrawSlice; DrawEndsAcross leaves the wider case to DrawStretchedAcross.
 */
#include "panels/PanelDrawing.h"

#include "engine/paint/CCanvasObject.h"

namespace {

void DrawSlice(CCanvasObject* pCanvas, ImageRefState image, int srcX, int srcW, int x, int y, int w, int h)
{
    if (srcW <= 0 || w <= 0) return;
    // The image is a copy, so the caller's stays whole. The offset is added because the picture
    // may itself start inside a larger one.
    image.srcX += srcX;
    image.width = srcW;
    pCanvas->DrawImage(&image, x, y, w, h, 0.0, 1.0);
}

} // namespace

void DrawStretchedAcross(CCanvasObject* pCanvas, const ImageRefState& image, int x, int y, int w, int h)
{
    if (!pCanvas || !image.record) return;
    const int iw = image.width;
    if (w > iw) {
        const int half = iw / 2;
        DrawSlice(pCanvas, image, 0, half, x, y, half, h);
        // A picture 40 wide over w = 100 gives 20 columns at each end and columns 20 and 21
        // stretched over the 60 between.
        DrawSlice(pCanvas, image, half, iw - half >= 2 ? 2 : iw - half, x + half, y, w - 2 * half, h);
        DrawSlice(pCanvas, image, iw - half, half, x + w - half, y, half, h);
    } else {
        pCanvas->DrawImage(&image, x, y, w, h, 0.0, 1.0);
    }
}

void DrawEndsAcross(CCanvasObject* pCanvas, const ImageRefState& image, int x, int y, int w)
{
    if (!pCanvas || !image.record) return;
    const int iw = image.width;
    const int ih = image.height;
    if (w > iw) {
        DrawStretchedAcross(pCanvas, image, x, y, w, ih);
        return;
    }
    // The left end takes the odd column: w = 31 gives 16 and 15.
    const int left = (w + 1) / 2;
    const int right = w - left;
    DrawSlice(pCanvas, image, 0, left, x, y, left, ih);
    DrawSlice(pCanvas, image, iw - right, right, x + w - right, y, right, ih);
}
