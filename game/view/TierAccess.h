#pragma once
// The application's shared objects as the view, its boards, the notification handlers and the replay panel reach
// them: one typed accessor for each tier's object, so that no caller casts what the application's getters return.
// Each answers null outside a client, before the object exists, or where it is of another kind (a test's fake).
// Each caller passes the application its maker handed it. UI thread.

class CCardGameApp;
class CCardRequestSender;
class CCardTableView;
class CGameApp;
class CGameDataHolder;
class CGameRequestSender;
class CGameTableView;
struct VeskTableState;

// The application as its card-game tier.
CCardGameApp* GetCardApp(CGameApp* pApp);
// The request sender as the card layer's and as this game's.
CCardRequestSender* GetCardRequestSender(CGameApp* pApp);
CGameRequestSender* GetGameRequestSender(CGameApp* pApp);
// The table view "MainGame" as the card tier and as this game's tier.
CCardTableView* GetCardTableView(CGameApp* pApp);
CGameTableView* GetGameTableView(CGameApp* pApp);
// This game's data holder, and the table state it holds.
CGameDataHolder* GetHeldGameData(CGameApp* pApp);
VeskTableState* GetHeldTableState(CGameApp* pApp);
