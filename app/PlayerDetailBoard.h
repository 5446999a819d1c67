#pragma once
// One player's details in a board over the table, kept by the scene root: the character picture, the name and the
// statistics of a normal room, or the standing in a tournament; placed beside a point or at the side of the table,
// faded in and out with the pointer, locked while the server placed it. The board is one canvas made on the first
// draw and reused; drawing never shows it. UI thread.

#include <cstddef>
#include <cstdint>

#include "app/services/PlayerRecord.h"
#include "net/protocol/MatchRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CButtonObject;
class CCanvasObject;
class CMainGameBase;
struct InputState;

MatchPlayerDetail MakeMatchPlayerDetail(const MatchPlayerRecord& record);
// "100%" without games, else the share of wins; "0.00%" without games, else the share of disconnects.
CString FormatWinRate(int nWins, int nLosses, int nDraws);
CString FormatDisconnectRate(int nDisconnects, int nWins, int nLosses, int nDraws);

// The names of a character's picture of one size class: the picture "Character<id>Type<size>" (the first
// nameLength bytes) and its resource entry, the same with ".imge" after it. Written digit by digit: every player
// board, row and ranking line asks for them at each drawing.
struct AvatarNames {
    char entry[48];
    int nameLength;
};
AvatarNames MakeAvatarNames(int nCharacterId, int nSize);

class CPlayerDetailBoard {
public:
    explicit CPlayerDetailBoard(CMainGameBase& root) : m_root(root) {}

    void DrawNormal(const PlayerRecord& record);
    void DrawMatch(const MatchPlayerDetail& detail);
    void OnMatchDetail(const MatchPlayerDetail& detail);
    // Beside the point, opening towards the table's middle; bKeepInside applies the game tier's margin rule.
    void PlaceBeside(int nUserId, int x, int y, BOOL bGameTier);
    void PlaceAtSide(int nUserId, BOOL bLock);
    void OnAvatarClick(int nUserId, int x, int y);
    void FadeOut(int nUserId);
    void OnMouseEnter();
    void OnMouseLeave(const InputState* pInput);
    void Close();
    void Hide();
    void Refresh();
    void RefreshShownMatchPlayer();
    CString AvatarImageName(int nCharacterId, int nSize);

    BOOL IsShownFor(int nUserId);
    BOOL IsBoardObject(uint32_t nId) const;
    int GetShownUserId() const { return m_nShownUserId; }
    int GetShownCharacterId() const { return m_nShownCharacterId; }
    BOOL IsLocked() const { return m_bLocked; }
    CCanvasObject* GetBoard() const { return m_pBoard; }
    CButtonObject* GetBuyButton() const { return m_pBuy; }

private:
    // The canvas on first use, cleared and drawn with its ground.
    BOOL BeginDraw(int nUserId, int nCharacterId);
    void DrawAvatar(int nCharacterId);
    void Line(int x, int y, COLORREF color, const CString& text);

    CMainGameBase& m_root;
    CCanvasObject* m_pBoard = nullptr;
    CButtonObject* m_pClose = nullptr;
    CButtonObject* m_pBuy = nullptr;
    int m_nShownUserId = -1;
    int m_nShownCharacterId = -1;
    BOOL m_bLocked = FALSE;
};
