#pragma once
// The framed window of the game's panels: a frame image cut into nine parts round its transparent hole and
// stretched round a client area of any size, a caption on the top edge, and a client canvas on which the
// derived panel draws. Frame, caption and client canvas are on the top layer and go with the frame canvas,
// the panel's body.
//
// Names, settled once for the dialogs that derive from this one: ResizeClient is the client-size operation
// the panels call "Resize"; the engine object's Resize (the object's own size) keeps its meaning.

#include <cstdint>

#include "engine/host/PanelObject.h"
#include "engine/image/CImageRef.h"
#include "platform/base/CString.h"

class CCanvasObject;

// The parts of the cut, as indexes of the source and destination rectangles.
enum DialogPart : int {
    DIALOG_PART_WHOLE = 0,
    DIALOG_PART_TOP_LEFT = 1,
    DIALOG_PART_TOP = 2,
    DIALOG_PART_TOP_RIGHT = 3,
    DIALOG_PART_LEFT = 4,
    DIALOG_PART_CLIENT = 5, // the hole in the source, the client area in the panel
    DIALOG_PART_RIGHT = 6,
    DIALOG_PART_BOTTOM_LEFT = 7,
    DIALOG_PART_BOTTOM = 8,
    DIALOG_PART_BOTTOM_RIGHT = 9,
    DIALOG_PART_COUNT = 10,
};

class CDialogPanel : public CPanelObject {
public:
    CDialogPanel();
    ~CDialogPanel() override = default;

    // Puts the caller's canvas in place of the client canvas, which is removed (deferred); the new one is not
    // moved or sized.
    void SetClientCanvas(CCanvasObject* canvas);
    // The client rectangle in panel pixels from the panel's top-left corner.
    void GetClientRect(RECT* out) const;
    // Made on first use, over the client area.
    CCanvasObject* GetClientCanvas();

    // A frame with an image stretched over the client area.
    virtual void Create(const ImageRefState* frame, const ImageRefState* clientImage, int clientWidth,
                        int clientHeight);
    // A frame with a plain client area (0xFF00FF: transparent).
    virtual void CreateWithColor(const ImageRefState* frame, COLORREF clientColour, int clientWidth, int clientHeight);
    virtual void SetCaption(const char* text);
    // Cuts the frame; a later frame keeps the panel's outer size. A frame without an image cuts to nothing.
    virtual void LoadFrame(const ImageRefState* frame);
    virtual void SetClientSize(int width, int height);
    virtual void ResizeClient(int width, int height) { SetClientSize(width, height); }
    virtual void RefreshCaption();
    virtual void DrawFrame();

    const RECT& GetSourceRect(int part) const { return m_rcSource[part]; }
    const RECT& GetDestRect(int part) const { return m_rcDest[part]; }
    const CString& GetCaption() const { return m_strCaption; }
    CCanvasObject* GetFrameCanvas() const { return m_pFrameCanvas; }
    CCanvasObject* GetTitleCanvas() const { return m_pTitleCanvas; }

private:
    void Build(const ImageRefState* frame, int clientWidth, int clientHeight);
    void PlaceClientCanvas();
    void AttachClientCanvas();

    CString m_strCaption;
    ImageRefState m_frameImage{};
    ImageRefState m_clientImage{};
    COLORREF m_crClient = IMAGE_DEFAULT_COLOR_KEY;
    CCanvasObject* m_pTitleCanvas = nullptr;
    CCanvasObject* m_pFrameCanvas = nullptr;
    CCanvasObject* m_pClientCanvas = nullptr;
    RECT m_rcSource[DIALOG_PART_COUNT]{};
    RECT m_rcDest[DIALOG_PART_COUNT]{};
};
