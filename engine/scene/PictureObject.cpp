/*
 * Passes image, matte and frame-delay requests on to the embedded image reference; of these, only
 * SetImage also reports a change.
 */
#include "engine/scene/PictureObject.h"

void CPictureObject::SetImage(const ImageRefState* state, BOOL resize)
{
    if (!state) return;
    m_image.Assign(*state);
    if (resize) Resize(state->width, state->height);
    Changed();
}

void CPictureObject::SetMatteColor(uint32_t color)
{
    m_image.SetMatteColor(color);
}

ImageRefState* CPictureObject::GetImageState(ImageRefState* out) const
{
    if (out) *out = m_image.GetState();
    return out;
}

uint32_t CPictureObject::GetDelayBetween(uint32_t from, uint32_t to) const
{
    const uint32_t count = GetFrameCount();
    // With 5 frames, from 3 and to 1 turn to into 6, so the loop adds the delays of indexes 3, 4
    // and 5.
    if (from > to) to += count;
    uint32_t sum = 0;
    // A frame count of 0 with from > to leaves nothing to sum.
    for (uint32_t i = from; i < to; ++i)
        sum += GetFrameDelay(i);
    return sum;
}
