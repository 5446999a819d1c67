#pragma once
// One row of the tournament ranking: an inline object of the ranking list drawn with the rank, the name and the
// value (or "出局"), in one of five looks; its presses and the pointer go to the list.

#include "engine/widgets/CInlineObject.h"
#include "net/protocol/MatchRecords.h"

class CCanvasObject;

class CMatchRankItem : public CInlineObject {
public:
    CMatchRankItem() = default;
    ~CMatchRankItem() override = default;

    uint32_t OnEvent(const EventRecord* record) override;

    // bDraw false leaves the row to be drawn by its owner (Draw), once its width is settled.
    virtual void Create(uint32_t nOwner, int nWidth, int nHeight, const MatchRankingEntry& entry, int nStyle,
                        bool bDraw = true);
    virtual void Draw();
    bool IsDrawn() const { return m_bDrawn; }
    virtual void SetHighlight(BOOL bOn);
    virtual const char* GetName() { return m_szName; }
    virtual uint32_t GetUserId() { return m_entry.nUserId; }

    int GetStyle() const { return m_nStyle; }
    BOOL IsHighlighted() const { return m_bHighlight; }
    const MatchRankingEntry& GetEntry() const { return m_entry; }

private:
    MatchRankingEntry m_entry{};
    char m_szName[33] = {};
    int m_nStyle = 1;
    BOOL m_bHighlight = FALSE;
    bool m_bDrawn = false; // Draw has drawn it since it was made
    CCanvasObject* m_pCanvas = nullptr;
};
