#include "client/MainGame.h"

#include "app/GameApp.h"
#include "app/MatchPanels.h"
#include "app/PlayerDetailBoard.h"
#include "engine/widgets/CImageFontText.h"
#include "platform/base/Path.h"

void CMainGame::LoadResourcePacks()
{
    CGameApp* pApp = App();
    const bool bCounter = pApp && pApp->IsCardCounterEnabled();
    const bool bReplay = pApp && pApp->IsReplayMode();
    const char* const packs[] = {
        "skins\\frame.kwr",           "skins\\common.kwr",          bCounter ? "skins\\cardmaster.kwr" : nullptr,
        "skins\\聊天框资源包.kwr",    "skins\\kwface_pelpel.kwr",   "skins\\kwfaces_pelpel.kwr",
        bReplay ? "skins\\replay.kwr" : nullptr, "skins\\MaleSound.kwr", "skins\\FemaleSound.kwr",
        "skins\\抽奖活动资源.kwr",
    };
    for (const char* pszPack : packs)
        if (pszPack) LoadResourcePack((GetProgramFolder() + pszPack).c_str());
}

void CMainGame::CreateChildren()
{
    AttachSubSystem(CreateSystemArea());
    const int nSide = GetSideWidth();
    SetSideFields(nSide, GetSideReserve() == 0 ? 0 : nSide);
    AttachTableView(CreateTableView());
}

void CMainGame::PlaceUserDetail(int nUserId, int x, int y) { Detail().PlaceBeside(nUserId, x, y, TRUE); }

void CMainGame::ShowEliminationRound()
{
    CImageFontText* pText = Match().GetRoundText();
    if (!pText) return;
    CString strText;
    strText.Format("定局淘汰第%d轮", 1);
    pText->SetText(strText);
    pText->Show();
    pText->Changed();
}
