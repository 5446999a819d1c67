#pragma once
// The tournament's end for the player, kept by the scene root: the match-end animation, then the result dialog
// over a shade on the table view (the avatar, the final rank in image digits, the award and the winnings, a close
// button and an award or exchange button). Made on first use and reused; a second result while the dialog shows
// only replaces the award record. UI thread.

#include <cstddef>
#include <cstdint>

#include "net/protocol/MatchRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CButtonObject;
class CCanvasObject;
class CMainGameBase;
class CNumberDisplay;
class CRichTextBox;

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
