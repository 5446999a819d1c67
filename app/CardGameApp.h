#pragma once
// The card-game tier of the application: the replay file type and a replay file on the command line, the
// reaction to a failed network, and the game sounds.

#include <thread>

#include "app/GameApp.h"

struct GameSettings;
class CCardGameApp;

// The application of the process as its card-game tier, as GetGameApp for the platform tier.
CCardGameApp* GetCardGameApp();

class CCardGameApp : public CGameApp {
public:
    CCardGameApp(LPCSTR pszProgramName, int nDefaultPort, int nVersionMajor, int nVersionMinor);
    ~CCardGameApp() override;

    virtual void ParseReplayArgument();
    virtual void OnNetworkFailure();
    virtual BOOL IsRejectKanPaiAsk() { return FALSE; }
    virtual int GetStateWord16() { return 20; }
    virtual int GetValue13() { return 0; }
    virtual int GetCardCount() { return 64; }
    BOOL IsRecordingEnabled() override { return FALSE; }
    // The player's [GAMESET] settings that the settings board edits; null when the game keeps none.
    virtual GameSettings* GetGameSettingsRecord() { return nullptr; }
    void PlayGameSound(UINT nResourceId, UINT nFlags) override;

    int ExitInstance() override;
    // Registers ".zrrep" with the desktop: a shared-mime-info entry and a .desktop file under XDG_DATA_HOME,
    // written only when missing or different. The files are written, and the desktop's type database rebuilt
    // (tens of milliseconds), on a thread of their own, off the way to the first frame.
    void RegisterReplayFileType();
    // Returns when the registration's files are written; the end of the program waits for it too.
    void WaitReplayFileType();
    const CString& GetReplayPath() const { return m_strReplayPath; }

protected:
    CString m_strReplayPath;

private:
    std::thread m_fileTypeWriter;
};
