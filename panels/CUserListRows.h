#pragma once
// The body of the player list: one drawn row per player or looker on one canvas, a highlight under the pointer,
// and the player menu of a row (details, look-on, call, copy the name). It keeps the lookers this player lets see
// his cards. The list bar fills it, sizes it and scrolls it under a clip rectangle.

#include <set>
#include <string>
#include <vector>

#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"
#include "panels/PanelApp.h"
#include "panels/UserListRecords.h"
#include "platform/base/CString.h"

class CCanvasObject;
class CPopupMenu;

class CUserListRows : public CPanelObject {
public:
    explicit CUserListRows(CPanelApp app) : m_app(app) {}
    ~CUserListRows() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create(int nWidth, int nHeight);
    virtual void BuildPlayerMenu();
    virtual void SetMenuRow(int nRow);
    virtual void ShowPlayerMenu(BOOL bShow, int x, int y);
    virtual void ClearRows();
    virtual void SetColumns(const std::vector<UserListColumn>* pColumns) { m_pColumns = pColumns; }
    virtual int AddRow(const UserListRowRecord& row);
    virtual void RedrawAll();
    // The rows are drawn anew once, before the next frame, however often they change until then: a table that many
    // players enter at once draws its list once. Drawn at once outside an engine.
    virtual void RedrawBeforeFrame();
    bool IsRedrawPending() const { return m_bRedrawPosted; }
    virtual void DrawRow(int nRow);
    virtual void Resize(int nWidth, int nHeight);
    // The row under a scene point, -1 for none.
    virtual int RowAt(int x, int y);
    virtual CString GetRowName(int nRow);
    virtual uint32_t GetRowUserId(int nRow);
    virtual int GetRowAvatarId(int nRow);
    virtual int GetRowSilver(int nRow);
    virtual int GetRowScore(int nRow);
    virtual CString GetRowLevelText(int nRow);

    // The lookers allowed to see this player's cards.
    std::set<uint32_t>& GetLookOnSet() { return m_lookOn; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const UserListRowRecord& GetRow(int n) const { return m_rows[static_cast<size_t>(n)]; }
    int GetHoverRow() const { return m_nHoverRow; }
    int GetMenuRow() const { return m_nMenuRow; }
    CPopupMenu* GetMenu() const { return m_pMenu; }
    CCanvasObject* GetCanvas() const { return m_pCanvas; }
    int GetRowHeight();

private:
    bool IsValid(int nRow) const { return nRow >= 0 && nRow < static_cast<int>(m_rows.size()); }
    bool IsEmpty(int nRow) const { return !IsValid(nRow) || m_rows[static_cast<size_t>(nRow)].player.nUserId == 0; }
    void SetHover(int nRow, int nOn);
    // What a row's drawing puts on the canvas: its place, its text colour and weight (0 for an empty row), and in
    // order its pictures (a record) and texts.
    struct RowStep {
        ImageRefState image{};
        int32_t x = 0, y = 0, width = -1, height = -1;
        std::string text;
    };
    struct RowPlan {
        int32_t y = 0, height = 0, width = 0, weight = 0;
        COLORREF colour = 0;
        std::vector<RowStep> steps;
    };
    RowPlan PlanRow(int nRow);
    void DrawPlan(const RowPlan& plan);
    static bool SamePlan(const RowPlan& a, const RowPlan& b);
    void HideMenu();
    void CallPlayer();
    void ToggleLookOn();

    CPopupMenu* m_pMenu = nullptr;
    CCanvasObject* m_pCanvas = nullptr;
    const std::vector<UserListColumn>* m_pColumns = nullptr;
    std::vector<UserListRowRecord> m_rows;
    int m_nHoverRow = -1;
    int m_nMenuRow = -1;
    bool m_bRedrawPosted = false;
    // The rows as RedrawAll last drew them on which canvas of which size, to draw again only the rows that changed;
    // a row drawn alone since is no longer known to show its plan.
    std::vector<RowPlan> m_drawnPlans;
    std::vector<bool> m_drawnKnown;
    uint32_t m_nDrawnCanvas = 0;
    int32_t m_nDrawnWidth = -1, m_nDrawnHeight = -1;
    std::set<uint32_t> m_lookOn;
    CPanelApp m_app;
};
