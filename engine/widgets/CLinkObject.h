#pragma once
// What stands behind the characters of a link in a rich text box: never drawn itself, it keeps the address,
// shows an optional hover picture over the box's text while the pointer is on the link, and asks the box to
// open the address when the link is pressed (posted, RICHTEXT_ID_OPEN_URL). The box calls the four mouse
// operations with the pointer's position, which they do not use.

#include <cstdint>

#include "engine/host/PanelObject.h"
#include "platform/base/CString.h"

class CPictureObject;

class CLinkObject : public CPanelObject {
public:
    CLinkObject() = default;
    ~CLinkObject() override;

    // A hover image name that is empty or not found makes no hover picture.
    virtual void Create(const char* url, const char* hoverImageName, uint32_t owner);
    virtual void OnClick(int x, int y);
    virtual void OnEnter(int x, int y);
    virtual void OnLeave(int x, int y);
    virtual void ShowHandCursor(int x, int y);

    const CString& GetUrl() const { return m_strUrl; }
    CPictureObject* GetHoverPicture() const { return m_pHoverPicture; }
    uint32_t GetOwnerId() const { return m_nOwner; }

private:
    CString m_strUrl;
    CPictureObject* m_pHoverPicture = nullptr;
    uint32_t m_nOwner = 0;
};
