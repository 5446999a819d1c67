#pragma once
// The tournament bar of match rooms ("MatchListBar"): the tournament's name, the game number and the running
// clock (before the start the number signed up), this player's avatar, his rank and the players left in image
// digits, and the ranking list.

#include <cstdint>

#include "engine/host/PanelObject.h"
#include "panels/PanelApp.h"

class CCanvasObject;
class CMatchList;
class CNumberDisplay;
class CPictureObject;

class CMatchListBar : public CPanelObject {
public:
    explicit CMatchListBar(CPanelApp app) : m_app(app) {}
    ~CMatchListBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Layout();
    virtual void BuildRankItems();
    virtual void PlaceRankDigits();
    virtual void DrawMatchName();
    virtual void DrawMyAvatar();
    virtual void StartClock();
    virtual void StopClock();
    virtual void ResumeClock();
    virtual void DrawRoundLine();
    virtual void DrawSignUpCount(int nCount);

    // The clock line for that many seconds: with the game number (from 0) when gameNo >= 0.
    static std::string RoundLine(uint32_t nElapsed, int nGameNo);
    // The font size of the match name in the title's width.
    static int MatchNameFontSize(int nBytes, int nTitleWidth);
    // The step a rank or count display rolls by from one value to the server's next: a fifth of the way, counted
    // in 64 bits (any two words the server sends), at most INT_MAX.
    static int RollStep(int nFrom, int nTo);

    CMatchList* GetList() const { return m_pList; }
    CCanvasObject* GetTimeCanvas() const { return m_pTime; }
    uint32_t GetElapsed() const { return m_nElapsed; }
    bool IsClockRunning() const { return m_nClock != 0; }

private:
    CMatchList* m_pList = nullptr;
    CNumberDisplay* m_pRank = nullptr;
    CNumberDisplay* m_pRest = nullptr;
    CPictureObject* m_pDivision = nullptr;
    CCanvasObject* m_pAvatar = nullptr;
    CCanvasObject* m_pTitle = nullptr;
    CCanvasObject* m_pTime = nullptr;
    uint64_t m_nClock = 0;
    uint32_t m_nElapsed = 0;
    CPanelApp m_app;
};
