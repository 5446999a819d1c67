#pragma once
// How the panels stretch their background pictures over a width they were not drawn for.

#include <cstdint>

#include "engine/image/CImageRef.h"

class CCanvasObject;

// Wider than the picture: its left half and right half unstretched at the ends, its two middle columns stretched
// between them, all at height h. Otherwise the whole picture scaled to w x h.
void DrawStretchedAcross(CCanvasObject* pCanvas, const ImageRefState& image, int x, int y, int w, int h);
// As DrawStretchedAcross where the picture is narrower than w; else its left (w + 1) / 2 columns at x and its
// right w - (w + 1) / 2 columns flush with x + w, at the picture's own height: both ends kept, the middle left out.
void DrawEndsAcross(CCanvasObject* pCanvas, const ImageRefState& image, int x, int y, int w);
