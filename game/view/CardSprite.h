#pragma once
// This game's card on the table. The sprite is not bound to a card: it shows whatever card id it is given, in
// the deck, in a hand, laid aside as the card to beat, on the table, played in front of its player (given cards)
// or gone. Other code sets the fields and asks UpdateImage; the sprite chooses its image, size, angle, depth and
// place from the fields alone, and answers the arrival events of its flights. UI thread.

#include <optional>

#include "engine/image/CImageRef.h"
#include "engine/scene/GeometryBlock.h"
#include "game/view/CardSpriteBase.h"

// This game's sprite states beside the card tier's deck (0) and hand (1).
constexpr int32_t SPRITE_STATE_ASIDE = 2;
constexpr int32_t SPRITE_STATE_ON_TABLE = 3;
constexpr int32_t SPRITE_STATE_PLAYED = 4;
constexpr int32_t SPRITE_STATE_GONE = 7;

// Arrival events of the sprite's flights.
constexpr uint32_t EVT_CARD_DEALT_LANDED = 80000162;
constexpr uint32_t EVT_CARD_TAKEN_LANDED = 80000163;
constexpr uint32_t EVT_CARD_SWAP_LANDED = 80000164;

constexpr int32_t CARD_RAISE_SELECTED = 14;

class CGameTableView;

// The picture of the deck's blank cards, looked up once for a whole deck stacked at a time (a lookup for each of the
// deck's cards was most of a reset's stacking), and the table's rectangle the deck lies in, which no card's
// stacking moves.
struct DeckBackImage {
    const char* pszName = nullptr; // the image the state was found for; none yet
    ImageRefState state{};
    std::optional<RECT> table; // none until the first card asks for it
};

class CCardSprite : public CCardSpriteBase {
public:
    explicit CCardSprite(CGameApp* pApp);
    ~CCardSprite() override = default;

    void Create() override;
    uint32_t OnEvent(const EventRecord* record) override;
    void UpdateImage() override;
    // Back to a blank deck card.
    void ResetSprite() override;
    CardPoint GetDeckPoint() override;
    CardPoint GetHandPoint() override;
    CardPoint GetTableCardPoint() override { return GetAsidePosition(); }
    int32_t GetSideSpacing() override { return 15; }

    // The game tier's names.
    void Reset() { ResetSprite(); }
    // Reset and placed as a blank card at nIndex in the deck, as UpdateImage places it; back keeps the picture
    // found for the deck's other cards. A card that lies as its last stacking left it is left so.
    void Restack(int32_t nIndex, DeckBackImage& back);
    CardPoint GetDeckPosition() { return GetDeckPoint(); }
    CardPoint GetHandPosition() { return GetHandPoint(); }
    CardPoint GetAsidePosition();
    CardPoint GetTablePosition();
    CardPoint GetPlayPosition();
    void EnableInput(int bOn);

private:
    // What a stacking leaves of the card: its fields and where and how it and its picture are drawn.
    static constexpr int STACKED_FIELDS = 22;
    struct StackedLook {
        int32_t fields[STACKED_FIELDS];
        GeometryBlock sprite;
        GeometryBlock picture;
    };
    void Look(StackedLook& out);
    void LookFields(int32_t (&out)[STACKED_FIELDS]);
    // Still as the last stacking at nIndex left it, to be placed at the same point with the picture back shows.
    bool LiesAsStacked(int32_t nIndex, const ImageRefState& back, const RECT& table);
    // GetDeckPoint in the table's rectangle rc.
    CardPoint DeckPointIn(const RECT& rc);

    CGameTableView* View();
    // The face strip of the size class for the own hand and the table, and for the small places.
    const char* LargeFace();
    const char* SmallFace();
    const char* SmallBack();
    const char* LargeBack();
    // pKnown: the state of the image's frame when the caller has found it already.
    void Place(const char* pszImage, int32_t nFrame, double angle, double alpha, CardPoint pt, double depth,
               bool bMove, bool bLarge, const ImageRefState* pKnown = nullptr);

    bool m_bStackedKept = false; // m_stacked is what the last stacking left
    StackedLook m_stacked{};
};
