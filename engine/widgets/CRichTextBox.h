#pragma once
// The scene panel that shows styled, wrapped text with inline pictures, animations, buttons and links, read from
// the markup of chat lines and notices. Every glyph is one item of a singly linked list from a pool; the items
// are laid out in lines against the text area (bottom-aligned, greedy wrapping), the visible ones painted onto
// the text canvas (copying glyphs from the previous frame where the view only moved), and the box offers mouse
// selection, copy, a caret with the input method's window beside it, and link opening.
//
// Canvases: the background (the panel's body), the text canvas on it, the selection canvas (selection boxes)
// and the caret canvas above the text. Inline and link objects and the scroll bars are engine objects of the box.
//
// Names, settled once for the classes that derive from this one (the engine object has operations of the same
// name and signature): SetBoxFlags / GetBoxFlags are the box's flag word; SetTextAreaSize lays the text area
// out again (elsewhere "SetSize"); GetTextAreaWidth / GetTextAreaHeight are the text area ("GetViewWidth" /
// "GetViewHeight", which stay the paint module's view); AppendObjectItem appends an inline object as an item
// ("AddObject", which stays the registration of an object). Other pieces call SetBackSize "SetBackgroundSize",
// DrawBackImage "DrawPicture" and UpdateScrollBars "UpdateScrollBar"; GetTextAreaWidth is their "GetTextWidth".

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/EngineEvents.h"
#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"
#include "engine/widgets/RichTextItem.h"
#include "engine/widgets/RichTextTag.h"
#include "platform/base/CString.h"

class CCanvasObject;
class CInlineObject;
class CLinkObject;
class CScrollBar;

// The box's flag word.
constexpr uint32_t RICHTEXT_SCROLLBARS = 0x1;
constexpr uint32_t RICHTEXT_FOLLOW = 0x2;    // after text is added the view follows the end or the caret
constexpr uint32_t RICHTEXT_SELECTION = 0x4; // mouse selection, double click, Ctrl+C (the edit box: keys too)
constexpr uint32_t RICHTEXT_EXTRA = 0x8;     // CreateExtra is called
constexpr uint32_t RICHTEXT_BACK_IMAGE = 0x100;
constexpr uint32_t RICHTEXT_BACK_COLOR = 0x200;
constexpr uint32_t RICHTEXT_LINKS = 0x400;    // "url=", "url_text=" and "url_btn=" make links
constexpr uint32_t RICHTEXT_URL_LOAD = 0x800; // "url_load=" tags go to OnUrlLoad
constexpr uint32_t RICHTEXT_SINGLE_LINE = 0x2000;
constexpr uint32_t RICHTEXT_CARET = 0x4000;
constexpr uint32_t RICHTEXT_AUTO_HEIGHT = 0x8000;
constexpr uint32_t RICHTEXT_PASSWORD = 0x10000;  // glyphs paint as '*'; nothing is copied
constexpr uint32_t RICHTEXT_IMMEDIATE = 0x20000; // RequestLayout paints at once
constexpr uint32_t RICHTEXT_HIDE_ON_FOCUS_LOSS = 0x80000;

// Private ids the box understands (sent to the box itself).
constexpr uint32_t RICHTEXT_ID_PAINT = LUMADEX_EVENT_PRIVATE_BASE + 2;
constexpr uint32_t RICHTEXT_ID_COPY = LUMADEX_EVENT_PRIVATE_BASE + 3;
constexpr uint32_t RICHTEXT_ID_ITEM_CLICK = LUMADEX_EVENT_PRIVATE_BASE + 4; // param2: POINT*
constexpr uint32_t RICHTEXT_ID_CLEAR = LUMADEX_EVENT_PRIVATE_BASE + 5;
constexpr uint32_t RICHTEXT_ID_OPEN_URL_RUN = LUMADEX_EVENT_PRIVATE_BASE + 6; // param1: RichTextItem*
constexpr uint32_t RICHTEXT_ID_APPEND_TEXT = LUMADEX_EVENT_PRIVATE_BASE + 8;  // param1: AllocEventBlock text

constexpr int RICHTEXT_MAX_FACES = 20;
constexpr int RICHTEXT_FACE_SIZE = 32;
constexpr COLORREF RICHTEXT_SELECTION_COLOUR = 0x7ca781;
constexpr COLORREF RICHTEXT_LINK_COLOUR = 0xff0000;
constexpr uint32_t RICHTEXT_ITEMS_PER_BLOCK = 1024;
// Glyph height used while the font height is not a positive size (the engine's setting before it is set).
constexpr int32_t RICHTEXT_FALLBACK_FONT_HEIGHT = 14;

// The part of a font record the box uses: the pixel height of new glyphs and their face.
struct RichTextFont {
    int32_t lfHeight;
    char lfFaceName[RICHTEXT_FACE_SIZE];
};

// What ParseText saves at its start and restores at its end (and on "<>").
struct RichTextStyle {
    RichTextFont font;
    COLORREF color;
    uint32_t styleFlags;
};

class CRichTextBox : public CPanelObject {
public:
    CRichTextBox();
    ~CRichTextBox() override;

    // Overrides of the engine object.
    void MoveTo(double x, double y) override;
    void MoveBy(double dx, double dy) override;
    void ScaleSize(double sx, double sy) override;
    // Dragging the text moves the box.
    void MakeDraggable(BOOL on) override;
    uint32_t OnEvent(const EventRecord* record) override;

    // Virtual operations, in slot order.
    virtual void Create(int width, int height, uint32_t flags, int32_t extra);
    virtual void CreateExtra() {}
    virtual void CreateScrollBar();
    virtual void RedrawBackground();
    virtual void SetTextAreaSize(int width, int height);
    virtual void Refresh();
    virtual void SetMaxLines(int n);
    virtual void SetBackSize(int width, int height);
    virtual void SetBackColor(COLORREF color);
    virtual void SetBackImage(const char* name);
    virtual void DrawBackImage(const ImageRefState* image, int x, int y, int width, int height);
    // Both answer 1 when they handled a key of the tag.
    virtual int ApplyTagAttributes(const RichTextTag& tag);
    virtual int ParseObjectTag(const RichTextTag& tag);
    // A tag that reads the text after its '>' as well (a label up to a closing mark, say): answers how many bytes
    // of that text it took, or -1 when it does not take the tag. The reader offers every tag here first; the base
    // takes none.
    virtual int ReadTaggedText(const RichTextTag& tag, const char* after);
    // At most RICHTEXT_MAX_FACES faces of at most 31 bytes; more are refused, longer names cut.
    virtual void AddFontFace(const char* name);
    virtual int GetTextAreaWidth() { return m_nViewWidth; }
    virtual int GetTextAreaHeight() { return m_nViewHeight; }
    virtual double GetObjectDepth();
    virtual int GetItemCount() { return m_nItemCount; }
    // The text is a block from AllocEventBlock; it is freed here.
    virtual void AddTextAndFree(char* text);
    virtual void AddText(const char* markup);
    virtual void AppendObjectItem(CInlineObject* object);
    virtual void ParseText(const char* markup);
    virtual void AfterAppend();
    virtual void RequestLayout();
    virtual void DeleteBeforeCaret();
    virtual void DeleteAtCaret();
    virtual void DeleteItemAt(int index);
    // The items from first up to, not including, end (null: to the end of the list).
    virtual void DeleteItems(RichTextItem* first, RichTextItem* end);
    virtual void DeleteItem(RichTextItem* item);
    // removeObject 0 keeps the object alive; only its item goes.
    virtual void RemoveObjectItem(uint32_t objectId, BOOL removeObject);
    virtual void HideItemAt(int index);
    virtual void ShowItemAt(int index);
    virtual void ShowAllItems();
    virtual void FreeItem(RichTextItem* item);
    virtual void ReservedTextHook(EventParam /*value*/) {}
    virtual void Clear();
    virtual void UpdateScrollBars();
    // Through the shell, which opens only http and https addresses; a refusal goes to the run log.
    virtual void OpenUrl(const char* url);
    virtual void ScrollStepUp();
    virtual void ScrollStepDown();
    virtual int OnUrlLoad(const char* /*text*/, const char* /*url*/, int /*flag*/, const char* /*extra*/) { return 0; }
    virtual void OnItemClick(int /*x*/, int /*y*/) {}
    virtual void OnMouseMove(int x, int y);
    virtual void OnDrag(int x, int y);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnKeyDown(uint32_t key, uint32_t extra);
    virtual void OnDoubleClick(int x, int y);
    virtual void OnFocusLost();
    virtual void CreateCaret();
    virtual void PlaceImeWindow(RichTextItem* item);
    virtual void HideCaret();
    virtual void ShowHandCursor();
    virtual void ShowNormalCursor();
    virtual void PaintItems(BOOL reuse);
    // Scene point to content point.
    virtual POINT ScreenToContent(POINT point);
    virtual void TrimLines();
    // Lays out up to count visible items from first, starting at (x, y) on the line being filled; answers the
    // position after the last one.
    virtual POINT Layout(int x, int y, RichTextItem* first, int count);

    // Construction and the operations that are not slots.
    void SetBoxFlags(uint32_t flags);
    uint32_t GetBoxFlags() const { return m_nBoxFlags; }
    void EnableSelection(BOOL on);
    void EnableLinks(BOOL on);
    void SetTextColor(COLORREF color);
    void SetCaretColor(COLORREF color);
    void SetFontSize(int n) { m_font.lfHeight = n; }
    void SetMaxFontSize(int n) { m_nMaxFontSize = n; }
    // Both signs give a gap of that many pixels.
    void SetLineSpacing(int pixels) { m_dLineSpacing = -static_cast<double>(pixels < 0 ? -pixels : pixels); }
    void SetMargins(int left, int top);
    const char* FindFontFace(const char* name);
    // A face name into a face field: its bytes, cut to what the field holds on a character's end.
    static void CopyFaceName(char* field, const char* name, size_t length);
    int GetContentHeight() const { return m_nContentHeight; }
    uint32_t GetItemPoolBytes() const { return m_itemPool.GetTotalBytes(); }
    int GetContentWidth() const { return m_nContentWidth; }
    int GetContentTop() const { return m_nContentTop; }
    int GetScrollX() const { return m_nScrollX; }
    int GetScrollY() const { return m_nScrollY; }
    int GetLineCount() const { return m_nLineCount; }
    RichTextItem* LastItem() const { return m_pLastItem; }
    RichTextItem* FirstItem() const { return m_pFirstItem; }
    RichTextItem* ItemAtY(int y);
    RichTextItem* ItemAtIndex(int index);
    CCanvasObject* GetTextCanvas() const { return m_pTextCanvas; }
    CCanvasObject* GetBackCanvas() const { return m_pBackCanvas; }
    CCanvasObject* GetSelectionCanvas() const { return m_pSelCanvas; }
    CCanvasObject* GetCaretCanvas() const { return m_pCaretCanvas; }
    CScrollBar* GetVScrollBar() const { return m_pVScrollBar; }
    CScrollBar* GetHScrollBar() const { return m_pHScrollBar; }
    const RichTextFont& GetFont() const { return m_font; }
    COLORREF GetTextColor() const { return m_crText; }
    uint32_t GetStyleFlags() const { return m_nStyleFlags; }
    int GetFaceCount() const { return m_nFaceCount; }
    const char* GetFaceEntry(int index) const;
    RichTextItem* GetCaretItem() const { return m_pCaretItem; }
    RichTextItem* GetSelectionFirst() const { return m_pSelFirst; }
    RichTextItem* GetSelectionEnd() const { return m_pSelEnd; }
    bool IsSelecting() const { return m_bSelecting; }
    int32_t GetExtra() const { return m_nExtra; }
    int GetMaxLines() const { return m_nMaxLines; }

    // Hit tests, in content coordinates.
    RichTextItem* ItemAt(int x, int y);
    RichTextItem* CaretItemAt(int x, int y);
    RichTextItem* SelectionEndAt(int x, int y);
    CLinkObject* LinkObjectOfItem(const RichTextItem* item);
    CLinkObject* FindLinkObject(const RichTextItem* item);
    void MapLinkItem(const RichTextItem* item, uint32_t objectId);
    void OpenUrlRun(RichTextItem* item);

    // Selection and caret.
    void SetSelection(RichTextItem* first, RichTextItem* end);
    void RefreshSelection();
    void ClearSelection();
    void SelectAll();
    void SelectWord(int x, int y);
    void CopySelection();
    // The clipboard's text goes in as markup.
    void GetClipboardText();
    void CaretLeft();
    void CaretRight();
    void CaretUp();
    void CaretDown();

    // Scrolling.
    void ScrollTo(int offset);
    void ScrollToEnd();
    void SyncScroll();
    void ScrollUpStep();
    void ScrollDownStep();
    int GetLineStep();
    // The text canvas's rectangle in scene coordinates.
    void GetTextViewRect(RECT* out);

protected:
    // The markup reader's pieces.
    int AppendChar(const char* text);
    RichTextItem* NewObjectItem(CInlineObject* object);
    void InsertItem(RichTextItem* item);
    void CommitLine();
    // Before text or an object goes in: at the caret, over the selection, in a box with a caret; else at the end.
    void PrepareInsertion();
    // Deletes the selection, when there is one.
    bool DeleteSelection();

    // The list and its layout.
    RichTextItem* NewItem();
    RichTextItem* NextVisibleItem(RichTextItem* item);
    RichTextItem* PrevItem(const RichTextItem* item);
    RichTextItem* LastItemOfLine(RichTextItem* item);
    RichTextItem* DetachFrom(RichTextItem* item);
    void AppendRun(RichTextItem* first);
    void FreeItems(RichTextItem* first, RichTextItem* end);
    void FitObjects();
    void RemoveFirstLine();
    void RecountLines();
    void RemoveAllObjects();
    // The advance below a line of height h.
    int LineAdvance(int h) const;
    // The extra height below a line of height h that belongs to it for hit tests and selection boxes.
    int LineGap(int h) const;
    bool IsInList(const RichTextItem* item) const;
    // Whether a comes before b in the list (null b: the end, after every item).
    bool Precedes(const RichTextItem* a, const RichTextItem* b) const;
    bool CaretShown() const;
    // Where the caret goes on the line of lineItem for the column x.
    RichTextItem* CaretTargetOnLine(RichTextItem* lineItem, int x);

    // Painting. A pass places its inline objects at once and queues what it draws on the text canvas (glyphs to
    // render, glyphs to copy from the saved frame), then draws the queue in text order with the renderer locked
    // once and its style set once for each run of glyphs in one style.
    struct GlyphDraw {
        const RichTextItem* item;
        int x, y;         // on the text canvas
        int fromX, fromY; // in the saved frame, when copied
        bool copied;
    };
    void DrawItem(RichTextItem* item, BOOL reuse);
    void DrawQueuedGlyphs();
    void HideVisibleObjects();
    void UpdateViewRect();
    // The next paint renders everything: what stands in the saved frame no longer matches the items.
    void ForgetPaintedFrame();
    // The text area with a shown bar: what SetTextAreaSize takes.
    int OuterWidth() const;
    int OuterHeight() const;
    // Shows or hides the bar and lays the text out beside it; false when it already stood so.
    bool ShowBar(CScrollBar* bar, bool* shown, bool on);

    // Bounded markup helpers.
    void AppendLinkText(const char* url, const char* shown, const char* hoverImageName);

    CCanvasObject* m_pBackCanvas = nullptr;
    CCanvasObject* m_pTextCanvas = nullptr;
    CCanvasObject* m_pSelCanvas = nullptr;
    CCanvasObject* m_pCaretCanvas = nullptr;
    uint32_t m_nBoxFlags = 0x202;
    int32_t m_nExtra = 0;
    int m_nMaxLines = 1000;
    int m_nLineCount = 0;
    int m_nItemCount = 0;
    int m_nMaxFontSize = 1000;
    int m_nMinLineGap = 0;
    double m_dLineSpacing = 0.2;
    int m_nGlyphSpacing = 0;
    std::multimap<const RichTextItem*, uint32_t> m_linkMap;
    RichTextItem* m_pRunFirst = nullptr;
    RichTextItem* m_pRunLast = nullptr;
    int m_nRunCount = 0;
    bool m_bLayoutPending = false;
    uint32_t m_nLastPaintTime = 0;
    int m_nCreateWidth = 0;
    int m_nCreateHeight = 0;
    int m_nViewWidth = 0;
    int m_nViewHeight = 0;
    CString m_strBackImage;
    int m_nMarginLeft = 0;
    int m_nMarginTop = 0;
    int m_nContentTop = 0;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    int m_nPaintedScrollY = PAINTED_NOWHERE;
    int m_nPaintedScrollX = 0;
    // What the last pass painted from, besides the scroll position.
    struct PaintedContent {
        int top, height, width, items;
        bool shown;
        bool operator==(const PaintedContent&) const = default;
    };
    PaintedContent PaintedFrom();
    PaintedContent m_painted{};
    int m_nContentHeight = 0;
    int m_nContentWidth = 0;
    BlockPool m_itemPool;
    std::vector<uint32_t> m_vecShownObjects;
    std::vector<GlyphDraw> m_vecGlyphDraws;
    RichTextFont m_font{};
    COLORREF m_crText = 0x010101;
    uint32_t m_nStyleFlags = 0;
    std::unique_ptr<uint32_t[]> m_savedFrame;
    size_t m_nSavedFrameSize = 0;
    uint32_t m_nPaintPasses = 0; // paint passes begun, nested ones included
    int m_nLayoutX = 0;
    int m_nLayoutY = 0;
    int m_nLineHeight = 0;
    RichTextItem* m_pFirstItem = nullptr;
    RichTextItem* m_pLastItem = nullptr;
    RichTextItem* m_pCaretItem = nullptr;
    RichTextItem* m_pSelFirst = nullptr;
    RichTextItem* m_pSelEnd = nullptr;
    // Where the last paint pass stopped looking: the column and line top of its last item.
    int m_nPaintedLastX = 0;
    int m_nPaintedLastY = 0;
    uint32_t m_nHoverObject = 0; // the link under the pointer, by id: it may go while the pointer rests on it
    int m_nSelAnchorX = 0;
    int m_nSelAnchorY = 0;
    int m_nSelEndX = 0;
    int m_nSelEndY = 0;
    bool m_bSelecting = false;
    char m_faceTable[RICHTEXT_MAX_FACES][RICHTEXT_FACE_SIZE] = {};
    int m_nFaceCount = 0;
    int m_nCreatedFaceCount = 0; // the faces Create registered; Clear keeps them
    CScrollBar* m_pVScrollBar = nullptr;
    CScrollBar* m_pHScrollBar = nullptr;
    CEngineObject* m_pExtraObject = nullptr;
    bool m_bVBarShown = false;
    bool m_bHBarShown = false;
    bool m_bUpdatingBars = false;

    static constexpr int PAINTED_NOWHERE = 0x0F000000;
};
