/*
 * Builds the contents of the scene root. LoadResourcePacks turns the application's state into a
 * list of packs and loads them in that order; CreateChildren makes the children through virtual
 * methods, so a derived class can replace one, and hands them to the base class to attach. The
 * remaining methods answer requests for the detail board, the help box and the round banner.
 */
#include "client/MainGame.h"

#include "app/GameApp.h"
#include "app/MatchPanels.h"
#include "app/PlayerDetailBoard.h"
#include "engine/widgets/CImageFontText.h"
#include "game/view/GameTableView.h"
#include "panels/CSplitterBar.h"
#include "panels/CSubSystem.h"
#include "platform/base/Path.h"

// With both flags false the list has 8 packs, with both true 10. The pointers are to string
// literals, so they stay valid after the return.
std::vector<const char*> CMainGame::PackPaths(bool bCardCounter, bool bReplay)
{
    std::vector<const char*> packs = {"skins\\frame.kwr", "skins\\common.kwr"};
    if (bCardCounter) packs.push_back("skins\\cardmaster.kwr");
    for (const char* p : {"skins\\聊天框资源包.kwr", "skins\\kwface_pelpel.kwr", "skins\\kwfaces_pelpel.kwr"})
        packs.push_back(p);
    if (bReplay) packs.push_back("skins\\replay.kwr");
    for (const char* p : {"skins\\MaleSound.kwr", "skins\\FemaleSound.kwr", "skins\\抽奖活动资源.kwr"})
        packs.push_back(p);
    return packs;
}

std::string CMainGame::GetPackFolder() { return GetProgramFolder(); }

void CMainGame::LoadResourcePacks()
{
    CGameApp* pApp = App();
    const std::string strFolder = GetPackFolder();
    // Without an application both flags are false and the 8 common packs are loaded. The folder
    // already ends in a separator, so the names are simply appended.
    for (const char* pszPack : PackPaths(pApp && pApp->IsCardCounterEnabled(), pApp && pApp->IsReplayMode()))
        LoadResourcePack((strFolder + pszPack).c_str());
}

CSystemAreaPort* CMainGame::CreateSystemArea()
{
    return new CSubSystem(App());
}

CSplitterPort* CMainGame::CreateSplitter()
{
    return new CSplitterBar(App());
}

void CMainGame::CreateChildren()
{
    AttachSubSystem(CreateSystemArea());
    const int nSide = GetSideWidth();
    // The second value is the side width only when some reserve is set: a width of 200 with
    // reserve 0 gives 200 and 0.
    SetSideFields(nSide, GetSideReserve() == 0 ? 0 : nSide);
    AttachTableView(CreateTableView());
}

CTableViewPort* CMainGame::CreateTableView() { return new CGameTableView(App()); }

void CMainGame::PlaceUserDetail(int nUserId, int x, int y) { Detail().PlaceBeside(nUserId, x, y, TRUE); }

void CMainGame::OpenHelp()
{
    if (CGameApp* pApp = App())
        pApp->ShowConfirmBox(HELP_TEXT, nullptr, nullptr, HELP_BOX_SECONDS, 0, nullptr); // a message box's OK leaves
}

void CMainGame::ShowEliminationRound()
{
    CImageFontText* pText = Match().GetRoundText();
    // Without a round text there is nothing to show, and the call has no effect.
    if (!pText) return;
    CString strText;
    strText.Format("定局淘汰第%d轮", 1);
    pText->SetText(strText);
    pText->Show();
    pText->Changed();
}
