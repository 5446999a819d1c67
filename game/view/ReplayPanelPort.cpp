/*
 * Keeps one process-wide factory pointer, null until set; a later call replaces it.
 */
#include "game/view/ReplayPanelPort.h"

namespace {

ReplayPanelFactory g_replayPanelFactory = nullptr;

} // namespace

void SetReplayPanelFactory(ReplayPanelFactory factory) { g_replayPanelFactory = factory; }

ReplayPanelFactory GetReplayPanelFactory() { return g_replayPanelFactory; }
