#pragma once
// The player list of normal rooms ("UserListBar"): the header strip with the column titles over the rows of the
// table's players and lookers, with a horizontal and a vertical scroll bar. It rebuilds its rows from the
// application's player records whenever it is asked to, and draws them once before the next frame.

#include <array>
#include <vector>

#include "engine/host/PanelObject.h"
#include "panels/PanelApp.h"
#include "panels/UserListRecords.h"

class CCanvasObject;
class CUserBlockPanel;
class CUserListRows;
struct ScrollState;

class CUserListBar : public CPanelObject {
public:
    explicit CUserListBar(CPanelApp app) : m_app(app) {}
    ~CUserListBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Layout();
    virtual void Arrange();
    virtual int AddColumnRecord(const UserListColumn& column);
    virtual int AddColumn(int nKind, int nWidth, const char* pszTitle);
    virtual void RefreshList();
    virtual void DrawHeader();
    virtual CUserListRows* GetRows() { return m_pRows; }
    // Taken chairs and lookers, at least the chair count + 3.
    virtual int GetRowCount();
    virtual void ScrollLeft();
    virtual void ScrollRight();
    virtual void ScrollUp();
    virtual void ScrollDown();
    virtual void OnScroll(const ScrollState* pState, BOOL bVertical);

    CUserBlockPanel* GetHorzBar() const { return m_pHorz; }
    CUserBlockPanel* GetVertBar() const { return m_pVert; }
    CCanvasObject* GetHeader() const { return m_pHeader; }
    int GetTotalWidth() const { return m_nTotalWidth; }
    const std::vector<UserListColumn>& GetColumns() const { return m_columns; }

private:
    // The name column takes what the visible width leaves beside the columns that fit whole, so that no column
    // shows cut at the list's right edge before the list is scrolled; never narrower than it was added.
    void FitNameColumn(int nVisible);
    int HeaderHeight();
    int RowHeight();
    void PlaceRows();
    void Step(CUserBlockPanel* pBar, int nDelta, bool bOnlyWhenMoved);
    // Everything the refresh's layout of the rows and their scroll bars reads and places: the rows' size asked for,
    // the bar's and its scroll bars' places, sizes and states, the header's height and place, the rows' place, size,
    // surface and clip rectangle.
    using ListPlaces = std::array<double, 35>;
    ListPlaces Places(int nRowsWidth, int nRowsHeight);

    CCanvasObject* m_pHeader = nullptr;
    CCanvasObject* m_pFiller = nullptr;
    CCanvasObject* m_pCorner = nullptr;
    CUserBlockPanel* m_pHorz = nullptr;
    CUserBlockPanel* m_pVert = nullptr;
    CUserListRows* m_pRows = nullptr;
    std::vector<UserListColumn> m_columns;
    int m_nTotalWidth = 0;
    int m_nNameWidth = 0; // the name column's width as added
    // The places as the last refresh's layout left them: a refresh that finds them so lays nothing out again.
    ListPlaces m_laidOut{};
    bool m_bLaidOut = false;
    CPanelApp m_app;
};
