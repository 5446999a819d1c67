#pragma once
// A two-state image toggle (object kind 6): a picture of two frames (0 unchecked, 1 checked) that toggles when
// the left button goes down on it and posts one of two stored records, which reach their receiver at the
// object module's next update. A record is sent only when both its receiver and its code are set. Other pieces
// call IsChecked / SetCheck "GetChecked" / "SetChecked".

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/host/PanelObject.h"

class CPictureObject;
struct ImageRefState;

class CCheckBox : public CPanelObject {
public:
    CCheckBox() = default;
    ~CCheckBox() override = default;

    uint32_t GetKind() override { return OBJECT_KIND_CHECK_BOX; }
    uint32_t OnEvent(const EventRecord* record) override;

    // Shows the frame of the given state without posting anything; answers the state.
    virtual int Create(const ImageRefState* image, int checked);
    virtual int IsChecked() { return m_nState; }
    // Posts the matching record on every call, also when the state does not change.
    virtual void SetCheck(int state);
    virtual void SetCheckedEvent(const EventRecord* record);
    virtual void SetUncheckedEvent(const EventRecord* record);
    // Only states 0 and 1 toggle.
    virtual void Toggle();

    CPictureObject* GetPicture() const { return m_pPicture; }

private:
    void ShowFrame(uint32_t frame);
    void PostIfValid(const EventRecord& record);

    CPictureObject* m_pPicture = nullptr;
    int m_nState = 0;
    EventRecord m_checked{};
    EventRecord m_unchecked{};
};
