#pragma once
// An integer drawn in image glyphs (digits "0" to "9" from the frames of one strip), optionally followed by a
// suffix glyph such as "分", that can roll towards a target value over time. Other pieces call CreateDigits
// "SetDigitImage" and SetValue / GetValue / AddValue "SetNumber" / "GetNumber" / "AddNumber".

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/widgets/CImageFontText.h"
#include "platform/base/CString.h"

union TimedEventParams;
class GameCore;

class CNumberDisplay : public CImageFontText {
public:
    CNumberDisplay() = default;
    ~CNumberDisplay() override = default;

    // Cells twice a frame's width, so that a digit takes exactly one frame's width in fixed mode.
    virtual void CreateDigits(const char* imageName, uint32_t flags);
    virtual int GetValue() { return m_nValue; }
    virtual void SetValue(int value);
    // Shown from the next change or Refresh on.
    virtual void SetSuffix(const char* suffix);
    virtual void ClearSuffix();
    virtual void AddValue(int delta);
    virtual void Refresh();
    // Steps of |step| (0 counts as 1), one per intervalMs (0: the least step interval), until the target; done
    // is dispatched when it is reached. Answers the timed event's id, 0 when none could be made.
    virtual uint64_t RollTo(int target, int step, int intervalMs, const EventRecord* done);
    virtual void StopRolling();

    const CString& GetSuffix() const { return m_strSuffix; }

private:
    static uint32_t RollStep(CEngineObject* target, TimedEventParams* params, GameCore* core, uint32_t elapsed);

    int m_nValue = 0;
    CString m_strSuffix;
};
