#pragma once
// The platform's message box in the engine scene: a framed text with an optional face picture, one or two answer
// buttons and a close button, an optional countdown after which the box answers by itself, and an optional web
// link opened on OK. It answers exactly once, with the caller's event record, and then removes itself. The caller
// adds it to the scene, calls Show with the text, then places and shows it. UI thread.

#include <cstdint>

#include "engine/core/EventRecord.h"
#include "engine/widgets/CDialogPanel.h"
#include "platform/base/CString.h"

class CButtonObject;
class CCanvasObject;
class CPictureObject;

constexpr uint32_t INFOBOX_TWO_BUTTONS = 0x01;     // OK and cancel; the close button cancels
constexpr uint32_t INFOBOX_TIMEOUT_CANCELS = 0x04; // the countdown's end cancels; without it, it confirms
constexpr uint32_t INFOBOX_FACE = 0x10;
constexpr uint32_t INFOBOX_FACE_ANIMATED = 0x20;

// What the box sends itself.
constexpr uint32_t INFOBOX_EVENT_TICK = 80000001;
constexpr uint32_t INFOBOX_EVENT_OK = 80000002;
constexpr uint32_t INFOBOX_EVENT_CANCEL = 80000003;

// The engine integer setting that holds the boxes' font size.
constexpr uint32_t INFOBOX_FONT_SETTING = 5;
constexpr int INFOBOX_DEFAULT_FONT_SIZE = 14;
constexpr COLORREF INFOBOX_CLIENT_COLOR = 0xE6F4FA;

class CSystemInfoBox : public CDialogPanel {
public:
    // Opens the box's link on OK; bSign asks for the player's sign on it. The application installs one that
    // signs only the platform's own pages; without one the link opens in the browser unsigned.
    using LinkOpener = void (*)(const char* pszUrl, BOOL bSign);
    static void SetLinkOpener(LinkOpener pfnOpener);
    // The caption of every box (the game's name), set once the application knows it.
    static void SetDefaultCaption(const char* pszCaption);

    CSystemInfoBox();
    ~CSystemInfoBox() override = default;

    uint32_t OnEvent(const EventRecord* record) override;
    void RefreshCaption() override;
    using CDialogPanel::Show;

    // Builds and lays out the whole box. Either event may be null (no answer for that button); image names may
    // be null (the default OK and cancel images).
    virtual void Show(const char* text, const EventRecord* ok, const EventRecord* cancel, int seconds, uint32_t flags,
                      const char* face, const char* okImage, const char* cancelImage);
    virtual void LayoutButtons(const EventRecord* ok, const EventRecord* cancel, const char* okImage,
                               const char* cancelImage);
    virtual CButtonObject* CreateOkButton(const char* image);
    virtual CButtonObject* CreateCancelButton(const char* image);
    virtual void CreateCloseButton();
    virtual void StartCountdown(int seconds);
    virtual void CreateFace(const char* face);
    // 1 when it set the text size itself; the base leaves it to Show.
    virtual int MeasureText(CCanvasObject* canvas, const char* text, int fs);
    virtual void DrawText(CCanvasObject* canvas, const char* text);
    virtual int GetButtonHeight();
    virtual int GetTextHeight() { return m_nTextHeight; }
    virtual int GetTextWidth() { return m_nTextWidth; }
    virtual int GetCharsPerLine() { return 17; }
    virtual int GetMinLines() { return 4; }
    virtual int GetFaceWidth() { return m_nFaceWidth; }
    virtual int ReservedHook() { return 0; }
    virtual int GetFontSize();
    virtual int GetSideMargin() { return GetFontSize() * 3 / 2; }
    virtual int GetLineMargin() { return GetFontSize(); }
    virtual const char* GetTemplateName() { return "系统信息框模板"; }
    virtual CString GetCaptionText();
    virtual void OnTick();
    virtual void OnOk();
    virtual void OnCancel();
    virtual void SetLink(const char* url, BOOL bSigned);

    BOOL IsAnswered() const { return m_bAnswered; }
    int GetSecondsLeft() const { return m_nSecondsLeft; }
    uint32_t GetStyle() const { return m_dwFlags; }
    CButtonObject* GetOkButton() const { return m_pOkButton; }
    CButtonObject* GetCancelButton() const { return m_pCancelButton; }
    CButtonObject* GetCloseButton() const { return m_pCloseButton; }
    CPictureObject* GetFace() const { return m_pFace; }
    CCanvasObject* GetCountdownLabel() const { return m_pCountdownLabel; }
    CCanvasObject* GetTextCanvas() const { return m_pTextCanvas; }
    const CString& GetText() const { return m_strText; }
    const CString& GetLink() const { return m_strLink; }

protected:
    // The answer: timed events stopped, the record delivered, the box removed; FALSE when it had answered.
    BOOL Answer(const EventRecord& record);
    void DrawCountdown();
    // A button of the image with the click record {box, code} and the buttons' sounds, at depth box + 0.02.
    CButtonObject* MakeButton(const char* image, uint32_t code);
    // The request boxes' text width for a name of that many bytes.
    int RequestTextWidth(int nameBytes, int fs) const;
    // The request line in bold with its two rules under it.
    void DrawRequestLine(CCanvasObject* canvas, const char* line, int fs);
    // The request boxes' frame behind the face picture.
    void AddFaceBackground();

    int m_nSecondsLeft = 0;
    CCanvasObject* m_pCountdownLabel = nullptr;
    CButtonObject* m_pOkButton = nullptr;
    CButtonObject* m_pCancelButton = nullptr;
    CPictureObject* m_pFace = nullptr;
    uint32_t m_dwFlags = 0;
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;
    EventRecord m_okEvent{};
    EventRecord m_cancelEvent{};
    CString m_strLink;
    BOOL m_bLinkSigned = FALSE;

    CButtonObject* m_pCloseButton = nullptr;
    CCanvasObject* m_pTextCanvas = nullptr;
    CString m_strText;
    int m_nFaceWidth = 0;
    uint64_t m_nCountdownEvent = 0;
    BOOL m_bAnswered = FALSE;
    // The height of m_strText on the text canvas at m_nMeasuredWidth as Show measured it, for its own drawing of
    // it; -1 after that, or when a derived box measured its text itself.
    int m_nMeasuredHeight = -1;
    int m_nMeasuredWidth = 0;
};
