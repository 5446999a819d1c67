#pragma once
// This game's scene root.

#include "app/MainGameBase.h"

class CMainGame : public CMainGameBase {
public:
    ~CMainGame() override = default;
};
