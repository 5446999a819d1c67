#pragma once
// Playing cards: faces with corner indices, pips, court figures and two jokers; backs; the enlarged corner of
// the information box; the rank glyphs of the card counter. Card ids are the game's: suit = id / 13 (diamonds,
// clubs, hearts, spades), rank = id % 13 from the "2" to the ace, 52 the small joker and 53 the big joker.

#include <string>

class AssetPainter;

class CardPainter {
public:
    // jokerSmall and jokerBig are the jokers' corner words (UTF-8, two characters stacked).
    CardPainter(std::string jokerSmall, std::string jokerBig)
        : m_strJokerSmall(std::move(jokerSmall)), m_strJokerBig(std::move(jokerBig))
    {
    }

    void DrawFace(AssetPainter& p, int card, double w, double h) const;
    void DrawBack(AssetPainter& p, double w, double h) const;
    // The card's rank over its suit, large, on a white corner piece.
    void DrawCorner(AssetPainter& p, int card, double w, double h) const;
    // Counter glyph for a card value 1..15 (the "2" to the ace, then the jokers).
    // Light glyphs stand on a dark field.
    void DrawRankGlyph(AssetPainter& p, int value, double w, double h, bool bLight = false) const;

    static const char* RankText(int rank); // 0..12

private:
    void DrawIndex(AssetPainter& p, int card, double w) const;
    void DrawPips(AssetPainter& p, int suit, int rank, double w, double h) const;
    void DrawCourt(AssetPainter& p, int suit, int rank, double w, double h) const;
    void DrawCourtFigure(AssetPainter& p, int suit, int rank, double fw, double fh) const;
    void DrawJoker(AssetPainter& p, bool big, double w, double h) const;
    void DrawJester(AssetPainter& p, bool big, double cx, double cy, double size) const;

    std::string m_strJokerSmall;
    std::string m_strJokerBig;
};
