#pragma once
// The scroll bar of the platform's own lists (the player list, the advert bar's score table): the engine's scroll
// bar whose position event names the bar's orientation in param2 (1 vertical, 0 horizontal), so that one owner
// can serve two bars, with getters of the current and the largest position for the owners' step buttons.

#include "engine/widgets/CScrollBar.h"

class CUserBlockPanel : public CScrollBar {
public:
    CUserBlockPanel() = default;
    ~CUserBlockPanel() override = default;

    void Create(uint32_t owner, int width, int height, uint32_t vertical, uint32_t reserved) override;
    // {owner, position event, a copy of the state valid during the call, orientation}, at once.
    void NotifyPosition() override;

    void SetThumbPattern(ImageRefState image) { SetPatternImage(image); }
    void SetTrackImage(ImageRefState image) { SetBackImage(image); }
    void SetStep(double step) { SetLineStep(step); }
    // step -1.0 keeps the step.
    void SetState(double position, double visible, double content, double step)
    {
        SetScrollInfo(position, visible, content, step);
    }
    // Content less visible, truncated; 0 or less when everything is visible.
    int GetMaxPosition() const;
    int GetPosition() const;
    // The five pictures named by the engine's string settings from nFirstSetting (back, thumb, pattern, then the
    // two buttons), given in that order.
    void SetPicturesFromSettings(uint32_t nFirstSetting);

private:
    uint32_t m_nOwnerId = 0;
};
