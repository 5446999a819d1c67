#pragma once
// The application as the panels reach it: the one CGameApp of the process, its request sender, its engine
// settings with the scene root's defaults, and the few services of the scene root and the notification handler
// that the panels ask for (player details, the local hail line, avatars, the round history). UI thread.

#include <cstdint>

#include "net/protocol/PlatformRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CGameApp;
class CRequestSenderBase;
class CServiceObject;
struct PlayerRecord;
struct RoundHistoryRecord;

// Null outside a client (a test that makes no application).
CGameApp* GetPanelApp();
CRequestSenderBase* GetPanelSender();
// An engine integer setting; the fallback where the scene root has not set it.
int32_t GetPanelSetting(CServiceObject* pObject, uint32_t nId, int32_t nFallback);
int GetPanelChairCount();

// The player's details at the cursor (the hall shows them on line).
void ShowPlayerDetails(int nUserId);
// The hail line in this client's own chat, from the 40-byte record the hail request carried.
void ShowHailLocally(CServiceObject* pFrom, const HailBody& hail);
// The engine image of an avatar: size class 1 list rows and menus, 2 the tournament bar, 3 the figure.
CString GetAvatarImageName(int nAvatarId, int nSizeClass);
// The table's round history (null outside a client) and its reset.
RoundHistoryRecord* GetPanelRoundHistory();
void ResetPanelRoundHistory();
// The base silver of the table state held for the game in progress; 0 without one.
int GetHeldBaseSilver();
// A web address from a link: opened in the browser on a worker thread, with the player's id and sign appended only
// when the platform's list allows the address (never in stand-alone play).
void OpenPlatformPage(const char* pszUrl);
// As OpenPlatformPage, where the caller has judged the address already (bAllowed: its list allows it).
void OpenJudgedPage(const char* pszUrl, BOOL bAllowed);
// The address as a "zrvold:" link reopens it: signed on line when allowed, else as it stands.
CString SignJudgedAddress(const char* pszUrl, BOOL bAllowed);
// The player's name on the clipboard as CF_TEXT, for the main window; FALSE when the clipboard cannot be opened.
BOOL CopyNameToClipboard(const char* pszName);
