#pragma once
// The strip under the chat box where the player types ("InputBar"): a row of the system area's icon buttons, the
// one-line input on its background, the quick-chat button with its list of ready phrases and the send button.
// A submitted line goes to the system area as an event. The bar also holds the safe box's entry points: the
// quick-silver menu of the silver button (six presets, their dialog, the safe box), the quick set of the game's
// silver to a preset, and the safe box, presets and challenge dialogs it owns.

#include <deque>
#include <string>

#include "engine/host/PanelObject.h"
#include "panels/PanelApp.h"

class CButtonObject;
class CCanvasObject;
class CItemList;
class CKeyResultDlg;
class CPopupMenu;
class CRichEditBox;
class CSafeBoxDlg;
class CSetDepositDlg;

constexpr int INPUT_BAR_ICONS = 20;

class CInputBar : public CPanelObject {
public:
    explicit CInputBar(CPanelApp app) : m_app(app) {}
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
    virtual void BuildQuickSilverMenu(int width, int rowHeight);
    virtual void ToggleQuickSilverMenu(BOOL show);
    virtual void OpenSafeBox();
    virtual void OpenSetDepositDlg();
    virtual void OpenKeyResultDlg(BOOL show, int code, int ownerKind);
    // Takes what the game lacks of the target (0: the pending quick target) from the safe box.
    virtual void TakeSilver(int target, int keyResult);
    virtual int GetKeyResult();
    virtual void LoadQuickSilverAmounts();
    virtual void UpdateQuickSilverMenu();
    virtual void QuickSetSilver(int target);
    // The challenge's result goes with one take only.
    void ForgetKeyResult();

    // Characters and pictures in the input.
    int GetInputLength();

    CRichEditBox* GetInput() const { return m_pInput; }
    CButtonObject* GetQuickChatButton() const { return m_pQuickChat; }
    CButtonObject* GetSendButton() const { return m_pSend; }
    CItemList* GetPhraseList() const { return m_pPhraseList; }
    CEngineObject* GetIcon(int i) const { return (i >= 0 && i < INPUT_BAR_ICONS) ? m_pIcons[i] : nullptr; }
    const std::deque<std::string>& GetPhrases() const { return m_phrases; }
    CSafeBoxDlg* GetSafeBoxDlg() const { return m_pSafeBoxDlg; }
    CSetDepositDlg* GetSetDepositDlg() const { return m_pSetDepositDlg; }
    CKeyResultDlg* GetKeyResultDlg() const { return m_pKeyResultDlg; }
    CPopupMenu* GetQuickSilverMenu() const { return m_pQuickSilverMenu; }
    const int* GetQuickAmounts() const { return m_quickAmounts; }
    int GetPendingQuickTarget() const { return m_nPendingTarget; }

private:
    // The visible dialogs to the middle of the window, after its size changed.
    void RecentreDialogs();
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

    CSafeBoxDlg* m_pSafeBoxDlg = nullptr;
    CSetDepositDlg* m_pSetDepositDlg = nullptr;
    CKeyResultDlg* m_pKeyResultDlg = nullptr;
    CPopupMenu* m_pQuickSilverMenu = nullptr;
    int m_nPendingTarget = 0;
    int m_quickAmounts[6] = {};
    CPanelApp m_app;
};
