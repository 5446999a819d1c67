#pragma once
// The replay panels of this program: the table view asks for one through the factory registered here.

#include "game/view/ReplayPanelPort.h"

// A tournament room's panel (bMatch) or a normal room's.
CReplayPanelPort* CreateReplayPanel(BOOL bMatch);
// Registers CreateReplayPanel and the desktop's file chooser for the panel's open button.
void RegisterReplayPanels();
