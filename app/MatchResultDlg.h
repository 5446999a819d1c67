#pragma once
// The tournament's end for the player, kept by the scene root: the match-end animation, then the result dialog
// over a shade on the table view (the avatar, the final rank in image digits, the award and the winnings, a close
// button and an award or exchange button). Made on first use and reused; a second result while the dialog shows
// only replaces the award record. UI thread.

#include <cstddef>
#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CButtonObject;
class CCanvasObject;
class CMainGameBase;
class CNumberDisplay;
class CRichTextBox;

// The player's result: the body of the match-result notification, as far as it is read.
struct MatchResultRecord {
    int32_t nWords0[3];
    int32_t nUserId;
    int32_t nMatchValue;
    int32_t nRank;
    int32_t nRankPoints;
    int32_t nTickets;
    int32_t nSilver;
    int32_t nAwardId;
    int32_t nWord40;
    char szAwardText[136];
    int32_t nLevel;
    int32_t nLevelPoints;
    int32_t nNextLevelPoints;
    uint8_t reserved[32];
};
static_assert(sizeof(MatchResultRecord) == 224);
static_assert(offsetof(MatchResultRecord, nUserId) == 12 && offsetof(MatchResultRecord, nAwardId) == 36 &&
              offsetof(MatchResultRecord, szAwardText) == 44 && offsetof(MatchResultRecord, nLevel) == 180 &&
              offsetof(MatchResultRecord, nNextLevelPoints) == 188);

class CMatchResultDlg {
public:
    explicit CMatchResultDlg(CMainGameBase& root) : m_root(root) {}

    void PlayMatchEnd();
    // The record's 224 bytes.
    void Show(const uint8_t* pRecord);
    void Close();
    void Layout(const RECT& rcView);

    CCanvasObject* GetDialog() const { return m_pDialog; }
    CCanvasObject* GetShade() const { return m_pShade; }
    CButtonObject* GetAwardButton() const { return m_pAward; }
    const CString& GetResultText() const { return m_strText; }

private:
    void SetResultText(const CString& strMarkup);

    CMainGameBase& m_root;
    CCanvasObject* m_pDialog = nullptr;
    CCanvasObject* m_pShade = nullptr;
    CRichTextBox* m_pText = nullptr;
    CNumberDisplay* m_pRank = nullptr;
    CButtonObject* m_pClose = nullptr;
    CButtonObject* m_pAward = nullptr;
    CString m_strText;
};
