#pragma once
// This game's scene root: its resource packs, its two children (the system area, then the table view), the
// player-detail board's place beside a point, and the elimination-round banner.

#include <string>
#include <vector>

#include "app/MainGameBase.h"

// What the help button shows.
constexpr char HELP_TEXT[] =
    "四人两队，对家是同伴，先出完牌的一队获胜。\r\n"
    "进攻方出一张牌；防守方用同花色更大的牌、主牌或王挨牌，挨不住就收牌。\r\n"
    "挨住后进攻方可补出桌上已有点数的牌，全部挨住后防守方过牌。\r\n"
    "点一张牌选中，再按出牌或挨牌；在空处按右键取消选择。";
constexpr int HELP_BOX_SECONDS = 60;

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
    // The help button: the platform's help pages are not here, so the game's rules and controls in a box.
    void OpenHelp() override;
};
