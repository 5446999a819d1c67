#pragma once
// The platform tier of the scene root: the engine's root object of the frame window. It holds the system area and
// the table view, frames the window and shows the engine's boxes; the frame and the hall link reach it through
// these operations. This tier draws the table's ground and the title strip; the panels, boxes and chrome that
// the operations below show are added by the scene itself. UI thread.

#include "app/services/PlayerRecord.h"
#include "engine/core/EventRecord.h"
#include "engine/host/RectPanelObject.h"
#include "platform/base/CString.h"

class CCanvasObject;

constexpr COLORREF TABLE_FELT_COLOR = 0x2E5A1E;
constexpr COLORREF TITLE_STRIP_COLOR = 0x22B14C; // the frame's green where its images are missing
constexpr int TITLE_STRIP_HEIGHT = 25;

class CMainGameBase : public CRectPanelObject {
public:
    CMainGameBase() = default;
    ~CMainGameBase() override = default;

    void OnCreate() override;
    void OnViewResized() override;
    // The hall's start-up data is in: the room is entered.
    void OnStartupComplete() override;

    virtual void OnLookerJoined(const PlayerRecord& record);
    virtual void DrawPlayerDetail(const PlayerRecord& record);
    // TRUE while the player-detail panel is shown for that user.
    virtual BOOL IsPlayerDetailShown(int nUserId);
    virtual void PlaceUserDetail(int nUserId, int x, int y);
    virtual void ShowQuitBoard();
    virtual void ShowForceExitBox();
    virtual void ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds,
                                int nStyle, LPCSTR pszFace);
    virtual void ShowMessageBox(LPCSTR pszText, int nSeconds, int nStyle, LPCSTR pszFace);
    virtual int GetDefaultWindowWidth();
    virtual int GetDefaultWindowHeight() { return 600; }
    virtual BOOL IsFillingWorkArea() { return m_bFillWorkArea; }
    void SetTitle(LPCSTR pszTitle);

protected:
    void DrawTitle();

    CCanvasObject* m_pTitle = nullptr;
    CString m_strTitle;
    BOOL m_bFillWorkArea = TRUE;
};
