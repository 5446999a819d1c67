#pragma once
// The system area beside the table ("SubSystem"): the advert bar and the player list (normal rooms) or the
// tournament list (match rooms) at the top, the chat box, and the input bar with the system bar's buttons at the
// bottom. It lays its bars out for its rectangle, and it is the receiver of the room's events and the chat: the
// notices of players and tables, chat lines in and out with their limits, the screenshot, the advice page and
// the faces. The scene root holds it through the application's interface to it.

#include <string>

#include "app/SystemAreaPort.h"
#include "engine/host/RectPanelObject.h"
#include "net/protocol/PlatformRecords.h"
#include "panels/PanelApp.h"

class CAdvertBar;
class CCanvasObject;
class CChatBoxBar;
class CChatBoxCtrl;
class CInputBar;
class CMatchListBar;
class CUserListBar;
struct PlayerRecord;

// The chat keeps at least six lines of its 12-pixel text in a low window.
constexpr int CHAT_BAR_MIN_HEIGHT = 112;

class CSubSystem : public CRectPanelObject, public CSystemAreaPort {
public:
    explicit CSubSystem(CPanelApp app) : m_app(app) {}
    ~CSubSystem() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;
    // The window's size changed: every bar is laid out for the rectangle and the room.
    void OnViewResized() override;
    // The room's options or the own player's looking on changed after the area was laid out: the bars whose
    // heights follow from them are laid out again when those heights changed; the rest keep their places.
    void OnRoomChanged();
    void OnStartupComplete() override { ShowWelcome(); }

    virtual void ResumeMatchClock();
    virtual void ClearChat();
    virtual void SaveScreenshot();
    virtual void OpenAdvicePage();
    virtual void ToggleFacePanel();
    virtual void UseFaceCode(const char* pszCode, EventParam param2, BOOL bInsertOnly);
    virtual void AddMyChatLine(const char* pszText);
    virtual void AddOtherChatLine(const ChatBody& body);
    virtual void AddChatRecord(const ChatRecordBody& body);
    virtual void AppendNotice(const char* pszText);
    virtual void CreateAdvertBar();
    virtual void CreateOperateBar();
    virtual void CreateUserListBar();
    virtual void CreateMatchListBar();
    virtual void CreateChatBar();
    virtual void CreateInputBarAndButtons();
    virtual int GetAdvertBarHeight();
    virtual int GetOperateBarHeight();
    virtual int GetMatchListBarHeight();
    virtual int GetUserListBarHeight();
    virtual int GetUserListRowHeight();
    virtual int GetChatBarHeight();
    virtual int GetInputBarHeight();
    // The player list's height as laid out: in a low window it gives up rows (it scrolls) so that the chat keeps
    // CHAT_BAR_MIN_HEIGHT, down to two rows.
    int GetUserListBarLaidHeight();
    virtual void FillQuickChatPhrases();
    virtual void OpenQuickSilverMenu();
    virtual void PrepareQuickSilverMenu();
    virtual void NoticeAmulet(const AmuletNoticeBody& body);
    virtual void NoticePlayerEnter(PlayerRecord* pRecord);
    virtual void NoticePlayerLeave(PlayerRecord* pRecord);
    virtual void NoticeLookerEnter(PlayerRecord* pRecord);
    virtual void NoticeLookerLeave(PlayerRecord* pRecord);
    virtual void NoticeRandomTable();
    virtual void NoticeTableChanged();
    virtual void NoticeSafeBox(const ChairScoreBody& body);
    virtual void ShowWelcome();

    // The application's interface.
    CRectPanelObject* GetAreaObject() override { return this; }
    void RefreshMatchList() override;
    BOOL IsAdvertWebShown() override;
    void HideAdvertWeb() override;
    void ShowAdvertWeb() override;
    void LoadAdvert() override;
    void ClickAdvertPageElement(LPCSTR pszText) override;

    // The children by name; null when the room has no such bar.
    CAdvertBar* GetAdvertBar();
    CUserListBar* GetUserListBar();
    CMatchListBar* GetMatchListBar();
    CChatBoxBar* GetChatBar();
    CChatBoxCtrl* GetChatCtrl();
    CInputBar* GetInputBar();
    CCanvasObject* GetBarBackground() const { return m_pBarBackground; }
    // The platform's web server of the advice page ([ADVERT] "AdviceHost" of the program's settings, else the room's
    // first web host).
    std::string GetAdvicePageUrl();

private:
    void AddSystemButton(const char* pszImage, uint32_t nCode, const char* pszName, const char* pszTip);
    void AddText(const std::string& strText);
    void AddToChat(const std::string& strText);
    void ClearScoreHistory();
    bool RandomSeating();
    // The operate bar, the tournament list and the input bar: their places follow from the rectangle alone.
    void LayOutFixedBars();
    // The advert bar, the player list with its background and the chat between them and the input bar.
    void LayOutRoomBars();

    DWORD m_dwLastChat = 0;
    // No line has been accepted yet: the first line is never held back by the gap rule.
    bool m_bChatted = false;
    CCanvasObject* m_pBarBackground = nullptr;
    // The advert bar's and the player list's heights as last laid out (OnRoomChanged).
    int m_nLaidAdvertHeight = -1;
    int m_nLaidUserListHeight = -1;
    BOOL m_bMatch = FALSE;
    // The bars the area made (0 for those its kind of room has not).
    template <typename T> T* Bar(uint32_t nId);
    uint32_t m_nAdvertBarId = 0;
    uint32_t m_nOperateBarId = 0;
    uint32_t m_nUserListBarId = 0;
    uint32_t m_nMatchListBarId = 0;
    uint32_t m_nChatBarId = 0;
    uint32_t m_nInputBarId = 0;
    CPanelApp m_app;
};
