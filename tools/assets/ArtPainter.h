/*
 * Declares a painter that holds no data of its own: the text of a style is looked up as a pointer
 * to one of the private drawing methods, which share one signature so that a single pointer type
 * can hold any of them. Draw is the way in and fills the frames of a strip its caller owns.
 * AssetBuilder::MakeImage takes out the card styles first and hands the remaining ones to Draw, so
 * a new picture style needs a method here and an entry in the lookup, not a change in the builder.
 */
#pragma once
// Every picture of the manifest that is not a playing card: buttons in their four states, boards, boxes and
// dialog frames, the table's felt and ornaments, digit strips, icons, faces, animations, the lottery's prizes
// and the avatars. A style names the drawing; its settings (caption, tone, colour...) come from the manifest.

#include <string>

#include "tools/assets/Manifest.h"

// Both classes appear below only as references, so these declarations are enough here; code that
// calls their methods needs the full headers.
class AssetPainter;
class FrameStrip;

// There are no fields and the drawing methods are const, so a temporary object serves for one
// call. The lock that keeps text drawing to one thread belongs to the caller,
// AssetBuilder::MakeImage; another caller that draws from several threads has to hold one of its
// own.
class ArtPainter {
public:
    // Draws every frame of the entry into the strip; false with a message for a style it does not know.
    bool Draw(const ManifestEntry& entry, FrameStrip& strip, std::string* error) const;
    // Static, so a style can be checked before any strip or painter exists. MakeImage handles
    // "cards", "cardback", "corner" and "rank" itself, whatever is answered here.
    static bool Knows(const std::string& style);

private:
    using Style = void (ArtPainter::*)(const ManifestEntry&, AssetPainter&, int frame, double w, double h) const;
    // The result is a pointer to a member, so it still needs an object to run on:
    // (this->*style)(entry, painter, frame, w, h).
    static Style Find(const std::string& style);

    // From here to the last style the parameter list must match Style exactly, const included, or
    // the method's address cannot be stored in that type. The unnamed int is the frame and the two
    // doubles are the width and height, in that order. Glyph, at the end, takes a position and a
    // colour as well, so it can only be a helper that styles call, not a style itself.
    void Slot(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Panel(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void TrumpFrame(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void SuitButton(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Felt(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Tile(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Paper(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Halo(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void CornerOrnament(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Label(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Blink(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Dots(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Badge(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void AvatarMark(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Seal(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Bomb(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void PlayerBoard(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Ribbon(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Medal(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Digits(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Word(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Button(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Chrome(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void IconButton(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void GameIcon(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Splitter(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void ResultBox(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void NineFrame(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void FaceBackground(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void CheckBox(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Face(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Plaque(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Bar(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Header(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Rows(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void InputBox(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Arrow(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Tab(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Divider(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Scroll(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Coin(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Safe(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Key(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void WaitBar(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Progress(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Chest(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Prize(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Banner(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Mark(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void Avatar(const ManifestEntry&, AssetPainter&, int, double, double) const;
    void ReplayIcon(const ManifestEntry&, AssetPainter&, int, double, double) const;

    // A glyph drawn in white-ish lines in the box (close, min, max, arrows, play...).
    void Glyph(AssetPainter& p, const std::string& glyph, double x, double y, double w, double h, uint32_t color) const;
};
