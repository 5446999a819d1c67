#pragma once
// This game's scene root: its resource packs, its two children (the system area, then the table view), the
// player-detail board's place beside a point, and the elimination-round banner.

#include "app/MainGameBase.h"

class CMainGame : public CMainGameBase {
public:
    CMainGame() = default;
    ~CMainGame() override = default;

    void LoadResourcePacks() override;
    void CreateChildren() override;
    void PlaceUserDetail(int nUserId, int x, int y) override;
    // "定局淘汰第1轮" in the elimination-round text, shown.
    virtual void ShowEliminationRound();
};
