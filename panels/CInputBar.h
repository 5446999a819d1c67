#pragma once
// The strip under the chat box where the player types ("InputBar"): a row of the system area's icon buttons, the
// one-line input on its background, the quick-chat button with its list of ready phrases and the send button.
// It never talks to the server: a submitted line goes to the system area as an event. The safe-box entry points
// that share the class are declared here and stand empty until the safe box is built.

#include <deque>
#include <string>

#include "engine/host/PanelObject.h"

class CButtonObject;
class CCanvasObject;
class CItemList;
class CRichEditBox;

constexpr int INPUT_BAR_ICONS = 20;

class CInputBar : public CPanelObject {
public:
    CInputBar() = default;
    ~CInputBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Layout();
    // 1 when placed, 0 when the row is full.
    virtual int AddIcon(CEngineObject* pIcon);
    // Appends markup to the input, which comes to the front with the focus.
    virtual void SetInputText(const char* pszText);
    virtual void ClearInput();
    // As Enter in the input.
    virtual void SubmitInput();
    virtual void AddQuickChatPhrase(const char* pszText);
    virtual void ToggleQuickChatList();
    // The safe-box entry points.
    virtual void BuildQuickSilverMenu(int /*width*/, int /*rowHeight*/) {}
    virtual void ToggleQuickSilverMenu(BOOL /*show*/) {}
    virtual void OpenSafeBox() {}
    virtual void OpenSetDepositDlg() {}
    virtual void OpenKeyResultDlg() {}
    virtual void TakeSilver(int /*target*/, int /*keyResult*/) {}
    virtual int GetKeyResult() { return 0; }
    virtual void LoadQuickSilverAmounts() {}
    virtual void UpdateQuickSilverMenu() {}
    virtual void QuickSetSilver(int /*amount*/) {}

    // Characters and pictures in the input.
    int GetInputLength();

    CRichEditBox* GetInput() const { return m_pInput; }
    CButtonObject* GetQuickChatButton() const { return m_pQuickChat; }
    CButtonObject* GetSendButton() const { return m_pSend; }
    CItemList* GetPhraseList() const { return m_pPhraseList; }
    CEngineObject* GetIcon(int i) const { return (i >= 0 && i < INPUT_BAR_ICONS) ? m_pIcons[i] : nullptr; }
    const std::deque<std::string>& GetPhrases() const { return m_phrases; }

private:
    CButtonObject* MakeButton(const char* image, uint32_t code, double depth);

    // Rows of the phrase list point into these strings: a deque keeps them where they are.
    std::deque<std::string> m_phrases;
    CEngineObject* m_pIcons[INPUT_BAR_ICONS] = {};
    CRichEditBox* m_pInput = nullptr;
    CButtonObject* m_pQuickChat = nullptr;
    CButtonObject* m_pSend = nullptr;
    CItemList* m_pPhraseList = nullptr;
    CCanvasObject* m_pBody = nullptr;
    CCanvasObject* m_pInputBack = nullptr;
    uint32_t m_nAreaId = 0;
};
