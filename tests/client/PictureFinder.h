#pragma once
// Finds where the client shows one of its built pictures (a button in a given look, the result box's buttons) on a
// screenshot: the picture is read from the program folder's packs as the client reads it, and matched by its
// opaque pixels, so that the test clicks what the player sees wherever the layout puts it.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/XScreen.h"

struct ScreenPoint {
    int x;
    int y;
};

class PictureFinder {
public:
    // Loads the built packs once; false when the picture (named in GBK) is not there.
    bool Load(const std::string& strName);
    const std::string& Name() const { return m_strName; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // The centre of the first place the frame shows; frames of a button: 0 normal, 1 hover, 2 pressed,
    // 3 disabled.
    std::optional<ScreenPoint> Find(const ScreenShot& shot, int nFrame, int x0 = 0, int y0 = 0, int x1 = -1,
                                    int y1 = -1) const;
    // Any of the frames.
    std::optional<ScreenPoint> FindAny(const ScreenShot& shot, std::initializer_list<int> frames) const;

private:
    struct Sample {
        int x, y;
        uint32_t rgb;
    };
    std::string m_strName;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<std::vector<Sample>> m_frames; // per frame: well-spread opaque pixels, the first the anchor
    // Per frame: every opaque pixel of the middle, where a button's text stands: the disabled looks of two
    // buttons differ only there.
    std::vector<std::vector<Sample>> m_middles;
};
