#pragma once
// The grid of face pictures that opens above the input bar: pages of faces with two page buttons in the last two
// cells, a highlight under the pointer and an enlarged animated preview with the face's code in the corner away
// from the pointer. A left press sends the face's code to the system area (80000065), a right press adds it to
// the line being typed (80000066).

#include <string>
#include <vector>

#include "engine/host/PanelObject.h"

class CButtonObject;
class CCanvasObject;
class CPictureObject;

struct FaceEntry {
    std::string name;
    std::string code; // "#" + name
    int number;
};

class CFacePanel : public CPanelObject {
public:
    CFacePanel() = default;
    ~CFacePanel() override = default;

    void Hide() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Create(int columns, int rows, int cell, int spacing);
    virtual void AddFace(const char* name, const char* code, int number);
    virtual void DrawPage();
    virtual void Resize(int columns, int rows);
    virtual void OnHover(int x, int y);
    virtual void PickFace(int x, int y);
    virtual void InsertFace(int x, int y);

    // The face index: entries separated by '|', "name=number" or "name" (the number of the entry before).
    static std::vector<FaceEntry> ParseFaceIndex(const char* pszText);

    int GetPitch() const { return m_nCell + 2 * m_nSpacing; }
    int GetCapacity() const { return m_nColumns * m_nRows - 2; }
    int GetPage() const { return m_nPage; }
    int GetPageCount() const { return m_nPageCount; }
    int GetHoverIndex() const { return m_nHoverIndex; }
    const std::vector<FaceEntry>& GetFaces() const { return m_faces; }
    CButtonObject* GetPrevButton() const { return m_pPrev; }
    CButtonObject* GetNextButton() const { return m_pNext; }
    CCanvasObject* GetHighlight() const { return m_pHighlight; }
    CCanvasObject* GetPreviewFrame() const { return m_pPreviewFrame; }
    CPictureObject* GetPreview() const { return m_pPreview; }

private:
    // The face at a panel-local point, or -1 (a button cell, an empty cell, another page's).
    int FaceAt(int x, int y) const;
    void SendCode(int index, uint32_t code, int x, int y);
    CButtonObject* MakePageButton(const char* image, uint32_t code);

    CCanvasObject* m_pBody = nullptr;
    CCanvasObject* m_pHighlight = nullptr;
    CPictureObject* m_pPreview = nullptr;
    CCanvasObject* m_pPreviewFrame = nullptr;
    CButtonObject* m_pPrev = nullptr;
    CButtonObject* m_pNext = nullptr;
    int m_nPage = 0;
    int m_nPageCount = 0;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nHoverIndex = -1;
    int m_nCell = 32;
    int m_nSpacing = 0;
    std::vector<FaceEntry> m_faces;
};
