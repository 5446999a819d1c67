#pragma once
// The platform tier of the scene root: the engine's root object of the frame window ("GameFrame"). It loads the
// resource packs, frames the borderless window (CWindowChrome), holds the system area and the table view through
// the application's interfaces to them and lays them out, takes the window-level UI commands, shows the engine's
// message boxes, the quit board and the exit-request boxes, relays the session's events to its two children, and
// hosts the tournament displays (CMatchPanels), the player details (CPlayerDetailBoard), the match result dialog
// (CMatchResultDlg) and the system board. The game's tier chooses the packs and creates the children. UI thread.

#include <memory>

#include "app/services/PlayerRecord.h"
#include "engine/core/EventRecord.h"
#include "engine/host/RectPanelObject.h"
#include "net/protocol/MatchRecords.h"
#include "net/protocol/PlatformRecords.h"
#include "platform/base/CString.h"

class CButtonObject;
class CCanvasObject;
class CEventQueueObject;
class CExitRequestBox;
class CGameApp;
class CInputNoticeBox;
class CMatchPanels;
class CMatchResultDlg;
class CPictureObject;
class CPlayerDetailBoard;
class CSplitterPort;
class CSystemAreaPort;
class CTableViewPort;
class CWindowChrome;

// The scene root's UI commands (80000000 + n).
constexpr uint32_t EVT_ROOT_SEND_201221 = 80000006;
constexpr uint32_t EVT_ROOT_EXIT_REASON = 80000008;
constexpr uint32_t EVT_ROOT_EXIT_REASON_CANCEL = 80000009;
constexpr uint32_t EVT_ROOT_EXIT_ANSWER = 80000010;
constexpr uint32_t EVT_ROOT_ELIMINATION_TIMER = 80000024;
constexpr uint32_t EVT_ROOT_MATCH_END = 80000027;
constexpr uint32_t EVT_ROOT_MATCH_RESULT = 80000029;
constexpr uint32_t EVT_ROOT_SIGN_UP = 80000039;
constexpr uint32_t EVT_ROOT_GIVE_UP = 80000040;
constexpr uint32_t EVT_ROOT_CLOTHES_PAGE = 80000041;
constexpr uint32_t EVT_ROOT_COUNTDOWN_TICK = 80000045;
constexpr uint32_t EVT_ROOT_AVATAR_LEFT = 80000047;
constexpr uint32_t EVT_ROOT_AVATAR_RIGHT = 80000048;
constexpr uint32_t EVT_ROOT_DETAIL_ENTER = 80000049;
constexpr uint32_t EVT_ROOT_DETAIL_LEAVE = 80000050;
constexpr uint32_t EVT_ROOT_DETAIL_CLOSE = 80000051;
constexpr uint32_t EVT_ROOT_SETTINGS = 80000078;
constexpr uint32_t EVT_ROOT_HELP = 80000079;
constexpr uint32_t EVT_ROOT_SHOP = 80000080;
constexpr uint32_t EVT_ROOT_CLOSE = 80000081;
constexpr uint32_t EVT_ROOT_LEAVE = 80000082;
constexpr uint32_t EVT_ROOT_POST_CLOSE = 80000083;
constexpr uint32_t EVT_ROOT_FIT = 80000086;
constexpr uint32_t EVT_ROOT_MINIMIZE = 80000087;
constexpr uint32_t EVT_ROOT_DRAG = 80000088;
constexpr uint32_t EVT_ROOT_DRAG_BEGIN = 80000089;
constexpr uint32_t EVT_ROOT_DRAG_END = 80000090;
constexpr uint32_t EVT_ROOT_AWARD_PAGE = 80000091;
constexpr uint32_t EVT_ROOT_MATCH_PAGE = 80000092;
constexpr uint32_t EVT_ROOT_FIRST = 80000006;
constexpr uint32_t EVT_ROOT_LAST = 80000092;

// The relays to the children.
constexpr uint32_t EVT_VIEW_ARRANGE = 80000002;
constexpr uint32_t EVT_VIEW_RESET = 80000003;
constexpr uint32_t EVT_LOGIN_210200 = 80000011;
constexpr uint32_t EVT_LOGIN_210210 = 80000012;
constexpr uint32_t EVT_LOGIN_210220 = 80000013;
constexpr uint32_t EVT_PLAYER_ENTERED = 80000014;
constexpr uint32_t EVT_LOOKER_JOINED = 80000015;
constexpr uint32_t EVT_PLAYER_LEFT = 80000016;
constexpr uint32_t EVT_LOOKER_LEFT = 80000017;
constexpr uint32_t EVT_RANDOM_TABLE = 80000018;
constexpr uint32_t EVT_PLAYER_LIST_REFRESH = 80000019;
constexpr uint32_t EVT_TABLE_CHANGED = 80000020;
constexpr uint32_t EVT_SCORE_CHANGED = 80000021;
constexpr uint32_t EVT_RANKING_SORTED = 80000022;
constexpr uint32_t EVT_MATCH_BEGINS = 80000025;
constexpr uint32_t EVT_MATCH_ENDED = 80000026;
constexpr uint32_t EVT_SIGN_UP_COUNT = 80000028;
constexpr uint32_t EVT_MATCH_SEATED = 80000030;
constexpr uint32_t EVT_MATCH_RESULT_SHOWN = 80000052;
constexpr uint32_t EVT_MATCH_RESULT_FIRST = 80000053;
constexpr uint32_t EVT_ADVERT_REFRESH = 80000054;
constexpr uint32_t EVT_USER_LIST_REFRESH = 80000055;
constexpr uint32_t EVT_USER_LIST_ROW = 80000056;
constexpr uint32_t EVT_CHAT_LINE = 80000058;
constexpr uint32_t EVT_CHAT_RECORD = 80000059;
constexpr uint32_t EVT_SERVER_NOTICE = 80000060;
constexpr uint32_t EVT_AMULET_NOTICE = 80000061;
constexpr uint32_t EVT_CHAIR_TEXTS = 80000062;
constexpr uint32_t EVT_TEXT_EVENT = 80000063;
constexpr uint32_t EVT_INPUT_BAR_SILVER = 80000074;
constexpr uint32_t EVT_MATCH_SEATED_AREA = 80000075;
constexpr uint32_t EVT_VIEW_GAME_SETTINGS = 80000076;

// The engine integer settings the scene root seeds: the system area's metrics and the boxes' counter.
constexpr uint32_t SETTING_POPUP_COUNTER = 50012;
constexpr uint32_t SETTING_SCROLL_IMAGE_NAME = 27;

constexpr int MATCH_END_PAYLOAD_SIZE = sizeof(MatchStatusBody);
constexpr int MATCH_RESULT_PAYLOAD_SIZE = sizeof(MatchResultRecord);
constexpr int AWARD_RECORD_WORDS = 43;
constexpr int AWARD_RECORD_KEPT = 172;

class CMainGameBase : public CRectPanelObject {
public:
    CMainGameBase();
    ~CMainGameBase() override;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;
    void OnViewResized() override;
    void OnStartupComplete() override;

    // The scene root's own operations.
    virtual void InitEngineSettings();
    virtual void LoadResourcePacks() {}
    virtual void DrawTableBackground();
    virtual void DrawFrame();
    virtual void DrawLeftBorder();
    virtual void DrawRightBorder();
    virtual void DrawBottomBorder();
    virtual void LayoutSplitter();
    virtual void CreateChrome();
    virtual void CreateChildren() {}
    virtual void AttachTableView(CTableViewPort* pView);
    virtual void AttachSubSystem(CSystemAreaPort* pArea);
    virtual int GetSideWidth();
    virtual void OnLoginReply210200();
    virtual void OnLoginReply210210();
    virtual void OnLoginReply210220();
    virtual void OnMatchSeat();
    virtual void ShowNoSignUp();
    virtual void ShowWashout();
    virtual void ShowMatchEnd();
    virtual void ShowMatchLate();
    virtual void ShowSystemCancel();
    virtual void ShowSelfCancel();
    virtual void ShowWaitSignUpCheck();
    virtual void ShowSystemRejected();
    virtual void ShowMatchStarted();
    virtual void OnSignUpDone();
    virtual void OnWithdrawn();
    virtual void OnExitRequest();
    virtual void LeaveTable();
    virtual void OpenClothesPage(int nClothesId);
    virtual void OnDetailItemClick(int /*nUserId*/) {}
    virtual void OnSignUpClicked();
    virtual void OnGiveUpClicked();
    virtual void OnPlayerAvatarClick(int nUserId, int x, int y);
    virtual void FadeOutPlayerDetail(int nUserId);
    virtual void ToggleFit();
    virtual void MinimizeWindow();
    virtual void DragWindow();
    virtual void BeginWindowDrag(int x, int y);
    virtual void EndWindowDrag();
    virtual void OpenGameSettings();
    virtual void OpenHelp() {}
    virtual void OpenShop();
    virtual int GetDefaultWindowWidth();
    virtual int GetDefaultWindowHeight() { return 600; }
    virtual void PlaceUserDetail(int nUserId, int x, int y);
    virtual void PlaceUserDetailAtSide(int nUserId, BOOL bLock);
    virtual void ShowAutoPlay(BOOL bOn);
    virtual void ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds,
                                int nStyle, LPCSTR pszFace);
    virtual void ShowMessageBox(LPCSTR pszText, int nSeconds, int nStyle, LPCSTR pszFace);
    virtual void ShowTitledBox(LPCSTR pszText, LPCSTR pszLink, BOOL bLinkSigned, int nSeconds, int nStyle,
                               LPCSTR pszFace, LPCSTR pszOkImage, LPCSTR pszCancelImage);
    virtual void ShowMatchResult(const BYTE* pRecord);
    virtual void PlayMatchEnd(const BYTE* pBody);
    virtual void CloseMatchResult();
    virtual void RefreshShownMatchPlayer();
    virtual void DrawMatchPlayerDetail(const MatchPlayerDetail& detail);
    virtual void DrawPlayerDetail(const PlayerRecord& record);
    virtual void RefreshPlayerDetail();
    virtual void ShowMatchWelcome();
    virtual void ShowSystemBoard(LPCSTR pszText, COLORREF crText, int nFontSize);
    virtual void OnEliminationRoundStart();
    virtual void OnMatchBegin(const MatchStatusBody& body);
    virtual void OnMatchPromotion(const MatchPromotionBody& body);
    virtual void OnMatchPlayerDetail(const MatchPlayerDetail& detail);
    virtual void QueueMatchEnd(const MatchStatusBody& body);
    virtual void QueueMatchResult(const MatchResultRecord& record);
    virtual void OnRandomTable();
    virtual void OnPlayerEntered(PlayerRecord* pRecord);
    virtual void OnPlayerLeft(PlayerRecord* pRecord);
    virtual void OnLookerJoined(const PlayerRecord& record);
    virtual void OnLookerLeft(PlayerRecord* pRecord);
    virtual void ShowExitRequestBox(const ExitRequestBody& body);
    virtual void OnTableChanged();
    // Relayed to the table view and the system area with the record (EVT_SCORE_CHANGED, EVT_CHAIR_TEXTS).
    virtual void OnScoreChanged(const ChairScoreBody& body);
    // A seated player's record changed outside a game's result (a penalty): the view redraws its boards.
    void OnPlayerRecordsChanged();
    virtual void OnChairTextsChanged(const ChairTextsBody& body);
    virtual void ResetTableView();

    // Beside the numbered operations.
    virtual void ShowQuitBoard();
    virtual void ShowForceExitBox();
    virtual void ShowUserInfo(int nUserId, BOOL bHideFirst);
    virtual void OpenAwardPage();
    virtual void OpenMatchPage();
    virtual CString GetAvatarImageName(int nCharacterId, int nSize);
    // TRUE while the player-detail board is shown for that user.
    virtual BOOL IsPlayerDetailShown(int nUserId);
    // Slides another player's request box in at the view's bottom-right corner, above earlier popups.
    void SlideInPopup(CEngineObject* pPopup);
    // 1 when the main window has the work area's width and height; kept in the fill flag.
    virtual BOOL IsFillingWorkArea();
    // The desktop work area (a test may give another).
    virtual void GetWorkArea(RECT* pRect);
    // The tournament's name as the window's title.
    void SetTitle(LPCSTR pszTitle);
    // Holds the two children without adding them to the scene (a scene built elsewhere).
    void HoldChildren(CTableViewPort* pView, CSystemAreaPort* pArea)
    {
        m_pTableView = pView;
        m_pSubSystem = pArea;
    }
    // The object factories of the game's tier; null where there is none.
    virtual CTableViewPort* CreateTableView() { return nullptr; }
    virtual CSystemAreaPort* CreateSystemArea() { return nullptr; }
    virtual CSplitterPort* CreateSplitter() { return nullptr; }

    // Getters for the other parts.
    CTableViewPort* GetTableViewPort() const { return m_pTableView; }
    CSystemAreaPort* GetSubSystemPort() const { return m_pSubSystem; }
    CRectPanelObject* GetTableViewObject() const;
    CRectPanelObject* GetSubSystemObject() const;
    CSplitterPort* GetSplitter() const { return m_pSplitter; }
    // The table view's (or system area's) rectangle, the scene root's own without it.
    void GetTableViewRect(RECT* pRect);
    void GetSubSystemRect(RECT* pRect);
    CEventQueueObject* GetEventQueue() const { return m_pEventQueue; }
    CWindowChrome& Chrome() { return *m_pChrome; }
    CMatchPanels& Match() { return *m_pMatch; }
    CPlayerDetailBoard& Detail() { return *m_pDetail; }
    CMatchResultDlg& Result() { return *m_pResult; }
    int GetSideWidthField() const { return m_nSideWidth; }
    int GetSideReserve() const { return m_nSideReserve; }
    void SetSideFields(int nWidth, int nReserve)
    {
        m_nSideWidth = nWidth;
        m_nSideReserve = nReserve;
    }
    BOOL GetFillFlag() const { return m_bFillWorkArea; }
    void SetFillFlag(BOOL b) { m_bFillWorkArea = b; }
    CCanvasObject* GetQuitBoard() const { return m_pQuitBoard; }
    CCanvasObject* GetSystemBoard() const { return m_pSystemBoard; }
    CInputNoticeBox* GetReasonBox() const { return m_pReasonBox; }
    CPictureObject* GetAutoPlayPicture() const { return m_pAutoPlay; }
    const uint8_t* GetAwardRecord() const { return reinterpret_cast<const uint8_t*>(m_awardRecord); }
    void SetAwardRecord(const BYTE* pRecord);
    uint64_t GetPendingTimedEvent() const { return m_nPendingTimedEvent; }
    void SetPendingTimedEvent(uint64_t n) { m_nPendingTimedEvent = n; }
    const CString& GetTitle() const { return m_strTitle; }

    // A button of the scene root: the image, the click record, the buttons' two sounds.
    CButtonObject* MakeButton(const char* pszImage, const EventRecord& click);
    // The application object of the process, or null.
    static CGameApp* App();

protected:
    // The record {0, code, param1, 0} to the table view's event operation, then to the system area's.
    void RelayToView(uint32_t code, EventParam param1);
    void RelayToArea(uint32_t code, EventParam param1);
    // One box of the scene root with its records.
    void ShowBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord* pCancel, int nSeconds, int nStyle,
                 LPCSTR pszFace, LPCSTR pszLink, BOOL bLinkSigned);
    void PostClose();
    // The heap payloads of the queue and of the reason box, freed after the action.
    void OnQueuedPayload(const EventRecord* record);

    CEventQueueObject* m_pEventQueue = nullptr;
    int m_nSideWidth = 250;
    int m_nSideReserve = 250;
    CTableViewPort* m_pTableView = nullptr;
    CSystemAreaPort* m_pSubSystem = nullptr;
    CSplitterPort* m_pSplitter = nullptr;
    CPictureObject* m_pAutoPlay = nullptr;
    CCanvasObject* m_pQuitBoard = nullptr;
    CCanvasObject* m_pSystemBoard = nullptr;
    uint64_t m_nPendingTimedEvent = 0;
    int32_t m_awardRecord[AWARD_RECORD_WORDS] = {};
    CInputNoticeBox* m_pReasonBox = nullptr;
    BOOL m_bFillWorkArea = TRUE;
    CString m_strTitle;

    std::unique_ptr<CWindowChrome> m_pChrome;
    std::unique_ptr<CMatchPanels> m_pMatch;
    std::unique_ptr<CPlayerDetailBoard> m_pDetail;
    std::unique_ptr<CMatchResultDlg> m_pResult;

    friend class CWindowChrome;
};
