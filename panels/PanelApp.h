#pragma once
// The application as the panels reach it: the one CGameApp of the process, its request sender, and the few
// services of the scene root and the notification handler that the panels ask for (player details, the local hail
// line, avatars, the round history). The program hands it to the system area and the splitter when it makes them;
// each panel hands it on to the panels and dialogs it makes. A panel made without an application (a test's bench)
// holds an empty one, whose members answer as outside a client. UI thread.

#include <cstdint>

#include "net/protocol/PlatformRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CGameApp;
class CRequestSenderBase;
class CServiceObject;
struct RoundHistoryRecord;

class CPanelApp {
public:
    // Implicit: a panel's maker passes its CGameApp* (or null) as it stands.
    CPanelApp(CGameApp* pApp = nullptr) : m_pApp(pApp) {}

    // Null outside a client.
    CGameApp* App() const { return m_pApp; }
    CRequestSenderBase* GetSender() const;
    int GetChairCount() const;

    // The player's details at the cursor (the hall shows them on line).
    void ShowPlayerDetails(int nUserId) const;
    // The hail line in this client's own chat, from the 40-byte record the hail request carried.
    void ShowHailLocally(CServiceObject* pFrom, const HailBody& hail) const;
    // The engine image of an avatar: size class 1 list rows and menus, 2 the tournament bar, 3 the figure.
    CString GetAvatarImageName(int nAvatarId, int nSizeClass) const;
    // The table's round history (null outside a client) and its reset.
    RoundHistoryRecord* GetRoundHistory() const;
    void ResetRoundHistory() const;
    // The base silver of the table state held for the game in progress; 0 without one.
    int GetHeldBaseSilver() const;
    // The frame's status line; nothing outside a client.
    void StatusText(const char* pszText, BOOL bShow) const;
    // A web address from a link: opened in the browser on a worker thread, with the player's id and sign appended
    // only when the platform's list allows the address (never in stand-alone play).
    void OpenPlatformPage(const char* pszUrl) const;
    // As OpenPlatformPage, where the caller has judged the address already (bAllowed: its list allows it).
    void OpenJudgedPage(const char* pszUrl, BOOL bAllowed) const;
    // The address as a "zrvold:" link reopens it: signed on line when allowed, else as it stands.
    CString SignJudgedAddress(const char* pszUrl, BOOL bAllowed) const;
    // The player's name on the clipboard as CF_TEXT, for the main window; FALSE when the clipboard cannot be opened.
    BOOL CopyNameToClipboard(const char* pszName) const;

private:
    // The player's sign is a credential of the hall: it goes only to the platform's own pages, and never in
    // stand-alone play.
    bool MaySign(BOOL bAllowed) const;

    CGameApp* m_pApp;
};

// An engine integer setting; the fallback where the scene root has not set it.
int32_t GetPanelSetting(CServiceObject* pObject, uint32_t nId, int32_t nFallback);
