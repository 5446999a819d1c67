#pragma once
// The replay panels of this program: the table view asks for one through the factory registered here.

#include "game/view/ReplayPanelPort.h"
#include "replay/CReplayPanel.h"

// A tournament room's panel (bMatch) or a normal room's.
CReplayPanelPort* CreateReplayPanel(BOOL bMatch);
// The desktop's file chooser (zenity, started with an argument vector, never a shell), opened in the start folder
// (Windows form). Its answer is checked: an absolute path of a regular ".zrrep" file with a GBK name, or None.
// Unavailable when zenity cannot be started.
ReplayChoice ChooseReplayFile(const CString& strStartFolder, CString& strPath);
// Registers CreateReplayPanel and ChooseReplayFile for the panel's open button.
void RegisterReplayPanels();
