#pragma once
// The tournament room's displays over the table view, kept by the scene root: the wait animation (whose image
// also shows the state pictures), the match tip, the countdown, the fee, the elimination-round and rest-table
// texts in image glyphs, the sign-up and give-up buttons; and the flow that drives them from the entry replies,
// the tournament notifications and the scene root's timed events. They exist only in tournament rooms; every
// operation does nothing with an object that does not exist. UI thread.

#include <cstdint>

#include "net/protocol/MatchRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CButtonObject;
class CImageFontText;
class CMainGameBase;
class CPictureObject;
struct EventGroup;

// The elimination round in the tournament start record.
constexpr int MATCH_START_ROUND_OFFSET = 224;
constexpr int MATCH_STATUS_SECONDS = 8;
constexpr int MATCH_STATUS_POINTS_NEEDED = 9;
constexpr int MATCH_STATUS_SIGN_UP_COUNT = 11;
constexpr int MATCH_STATE_BOARD_SECONDS = 15;

class CMatchPanels {
public:
    explicit CMatchPanels(CMainGameBase& root) : m_root(root) {}

    // Creation, in the scene root's order: the wait animation, then (after the event queue) the texts and buttons.
    void CreateWaitDisplay();
    void CreateTexts();
    void Layout(const RECT& rcView);

    void ShowWaitAnimation(int nKind);
    void HideMatchWaiting();
    void ShowMatchTip(const char* pszImage);
    void HideMatchTip();
    // The sign-up (TRUE) or give-up button was clicked.
    void OnButtonClicked(BOOL bSignUp);

    void OnLoginReply(uint32_t code, BOOL bReloadIdleKick);
    void OnMatchSeat();
    void ShowStatePicture(const char* pszImage, BOOL bStopCountdown);
    void ShowNoSignUp();
    void ShowSelfCancel();
    void OnSignUpOutcome(const char* pszText);
    void HideSignUpPanel();
    void ShowMatchWelcome();
    void StartMatchCountdown();
    void TickMatchCountdown();
    void StopMatchCountdown();
    void OnMatchBegin();
    void StopMatchBeginGroup();
    void OnEliminationRoundStart();
    void OnEliminationRoundTimer();
    void OnMatchPromotion(const MatchPromotionBody& body);
    // The match-begin group's last step: the group is over.
    void OnMatchBeginGroupDone() { m_pBeginGroup = nullptr; }

    CPictureObject* GetWaitAnimation() const { return m_pWait; }
    CPictureObject* GetMatchTip() const { return m_pTip; }
    CImageFontText* GetCountdownText() const { return m_pCountdown; }
    CImageFontText* GetFeeText() const { return m_pFee; }
    CImageFontText* GetRoundText() const { return m_pRound; }
    CImageFontText* GetRestText() const { return m_pRest; }
    CButtonObject* GetSignUpButton() const { return m_pSignUp; }
    CButtonObject* GetGiveUpButton() const { return m_pGiveUp; }
    const CString& GetCountdownString() const { return m_strCountdown; }
    const CString& GetFeeString() const { return m_strFee; }
    const CString& GetRestString() const { return m_strRest; }
    uint64_t GetCountdownEvent() const { return m_nCountdownEvent; }
    BOOL IsBeginGroupRunning() const { return m_pBeginGroup != nullptr; }

private:
    CImageFontText* MakeText(const char* pszCharacters, const char* pszWordImage);
    void SetText(CImageFontText* pText, const CString& strText, CString* pKept);
    void SetWaitImage(const char* pszImage);
    void PlaceFee(int nGap);
    // The picture looping on the wait animation, the sign-up button under it and the fee beside the button.
    void OfferSignUp(const char* pszImage, int nFeeGap);

    CMainGameBase& m_root;
    CPictureObject* m_pWait = nullptr;
    CPictureObject* m_pTip = nullptr;
    CImageFontText* m_pCountdown = nullptr;
    CImageFontText* m_pFee = nullptr;
    CImageFontText* m_pRound = nullptr;
    CImageFontText* m_pRest = nullptr;
    CButtonObject* m_pSignUp = nullptr;
    CButtonObject* m_pGiveUp = nullptr;
    uint64_t m_nCountdownEvent = 0;
    uint64_t m_nButtonEvents[2] = {};
    EventGroup* m_pBeginGroup = nullptr;
    int m_nStateBoardSeconds = MATCH_STATE_BOARD_SECONDS;
    CString m_strCountdown;
    CString m_strFee;
    CString m_strRound;
    CString m_strRest;
};
