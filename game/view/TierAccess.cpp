/*
 * Narrows the base pointers the application hands out to the tier types through one checked cast,
 * so callers have a single null test to make whatever was absent.
 */
#include "game/view/TierAccess.h"

#include "app/CardGameApp.h"
#include "app/GameApp.h"
#include "game/view/GameDataHolder.h"
#include "game/view/GameTableView.h"
#include "net/GameRequestSender.h"

// The one place the view's side casts what the application's getters return.
namespace {

// dynamic_cast needs the complete class types, which is why the tier headers are included here
// while callers manage with forward declarations.
template <typename T, typename U> T* As(U* p) { return p ? dynamic_cast<T*>(p) : nullptr; }

} // namespace

CCardGameApp* GetCardApp(CGameApp* pApp)
{
    return As<CCardGameApp>(pApp);
}

CCardRequestSender* GetCardRequestSender(CGameApp* pApp)
{
    return pApp ? As<CCardRequestSender>(pApp->GetRequestSender()) : nullptr;
}

CGameRequestSender* GetGameRequestSender(CGameApp* pApp)
{
    return pApp ? As<CGameRequestSender>(pApp->GetRequestSender()) : nullptr;
}

CCardTableView* GetCardTableView(CGameApp* pApp) { return pApp ? As<CCardTableView>(pApp->GetTableView()) : nullptr; }

CGameTableView* GetGameTableView(CGameApp* pApp) { return pApp ? As<CGameTableView>(pApp->GetTableView()) : nullptr; }

CGameDataHolder* GetHeldGameData(CGameApp* pApp)
{
    return pApp ? As<CGameDataHolder>(pApp->GetGameDataHolder()) : nullptr;
}

// The holder's type is checked by GetHeldGameData before its table state is asked for.
VeskTableState* GetHeldTableState(CGameApp* pApp)
{
    CGameDataHolder* pHolder = GetHeldGameData(pApp);
    return pHolder ? pHolder->GetTableState() : nullptr;
}
