#pragma once
// The tabbed panel at the top of the system area ("AdvertBar"): the platform's web page (the advert tab) or the
// table's score history (the deposit tab in silver rooms, the score tab otherwise) drawn on a canvas with a
// horizontal scroll bar. Shown the scores, it returns to the advert by itself after a delay, a few times. The history
// is sized at once when it changes and drawn once before the next frame, however often it changes until then; while
// the advert hides it, it is drawn only when the tab shows it again.

#include <cstdint>
#include <string>

#include "engine/host/PanelObject.h"
#include "panels/CAdvertHtmlCtrl.h"
#include "panels/PanelApp.h"

class CButtonObject;
class CCanvasObject;
class CUserBlockPanel;
struct ScrollState;

constexpr int ADVERT_NAME_COLUMN = 110;

class CAdvertBar : public CPanelObject {
public:
    explicit CAdvertBar(CPanelApp app) : m_web(app), m_app(app) {}
    ~CAdvertBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void OpenDefaultPage();
    virtual void Layout();
    virtual void ClickPageLink(const char* pszText);
    virtual void RefreshPage();
    virtual void NavigateTo(const char* pszUrl);
    // The history sized for the table's rows and rounds now, and drawn once before the next frame (at once
    // outside an engine): a table that many players enter at once draws it once. Hidden, it is drawn by ShowScores.
    virtual void DrawScoreHistory();
    // The history's pixels drawn now.
    virtual void PaintScores();
    bool IsScoresRedrawPending() const { return m_bRedrawPosted; }
    virtual void RefreshScores();
    virtual void ScrollTo(const ScrollState* pState);
    virtual void ScrollLeft();
    virtual void ScrollRight();
    virtual void ShowAdvert();
    virtual void ShowScores();
    virtual void OnAutoReturn();
    virtual BOOL IsAdvertShown();
    virtual void HideWebWindow();
    virtual void ShowWebIfAdvert();

    CAdvertHtmlCtrl& GetWebControl() { return m_web; }
    CButtonObject* GetAdvertTab() const { return m_pAdvertTab; }
    CButtonObject* GetSecondTab() const { return m_pSecondTab; }
    CCanvasObject* GetScoreCanvas() const { return m_pScores; }
    CUserBlockPanel* GetScrollBar() const { return m_pScroll; }
    int GetCurrentTab() const { return m_nTab; }
    int GetAutoReturnCount() const { return m_nAutoCount; }
    int GetAutoReturnDelay() const { return m_nAutoDelay; }
    // The table's rows: the chair count, at least 4.
    int GetRowCount();

private:
    int Setting(uint32_t id, int fallback);
    int ScrollBarHeight();
    int Position();
    void ScoresSize(int* pWidth, int* pHeight);
    // The history is sized for that size already (DrawScoreHistory would change nothing).
    bool SizedAs(int nWidth, int nHeight);
    std::string ScoresKey(int width, int height, const ImageRefState& title, const ImageRefState& line, bool bSilver);
    void SetScroll(int nPosition);

    CButtonObject* m_pSecondTab = nullptr;
    CButtonObject* m_pAdvertTab = nullptr;
    int m_nAutoDelay = 10;
    int m_nAutoCount = 3;
    int m_nTab = 0;
    bool m_bRedrawPosted = false;
    std::string m_strScoresKey; // everything PaintScores last drew the history from
    CAdvertHtmlCtrl m_web;
    CCanvasObject* m_pScores = nullptr;
    CUserBlockPanel* m_pScroll = nullptr;
    CPanelApp m_app;
};
