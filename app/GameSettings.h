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
};
