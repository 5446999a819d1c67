#pragma once
// The player's settings of [GAMESET] as the application keeps them between its start and its exit.

struct GameSettings {
    int nSoundEffect = 0;
    int nMusic = 0;
    int nRejectKanPaiAsk = 0;
    int nRejectPassSound = 0;
    int nSortType = 9;
    int nRejectStartSound = 0;
    int nRejectDialect = 0;
    // The seconds of the own turn's clock that auto-play lets pass before it plays (1 to 10).
    int nAutoPlayTicks = 2;
};
