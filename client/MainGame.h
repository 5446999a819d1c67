#pragma once
// This game's scene root: its resource packs, its two children (the system area, then the table view), the
// player-detail board's place beside a point, and the elimination-round banner.

#include <string>
#include <vector>

#include "app/MainGameBase.h"

class CMainGame : public CMainGameBase {
public:
    CMainGame() = default;
    ~CMainGame() override = default;

    void LoadResourcePacks() override;
    // The packs in the order they are loaded, as paths under the program folder.
    static std::vector<const char*> PackPaths(bool bCardCounter, bool bReplay);
    // The folder the packs are read from (Windows form, with its trailing separator).
    virtual std::string GetPackFolder();
    void CreateChildren() override;
    // The table view "MainGame".
    CTableViewPort* CreateTableView() override;
    // The system area beside the table and the splitter before it.
    CSystemAreaPort* CreateSystemArea() override;
    CSplitterPort* CreateSplitter() override;
    void PlaceUserDetail(int nUserId, int x, int y) override;
    // "定局淘汰第1轮" in the elimination-round text, shown.
    virtual void ShowEliminationRound();
};
