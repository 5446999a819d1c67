// The settings board's OK through the program's own settings: kept in the application, written to [GAMESET] at
// exit, read at the next start and shown again by a new board.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/VeskApp.h"
#include "engine/widgets/CCheckBox.h"
#include "game/view/GameSetBoard.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "tests/support/BuiltAssets.h"
#include "tests/support/WidgetBench.h"

namespace {

TEST(GameSetSavedTest, TheBoardsOkIsWrittenAtExitAndShownByTheNextStartsBoard)
{
    {
        CVeskApp app;
        ::DeleteFile(app.GetAppIniPath());
        app.LoadGameSet();
        {
            widgetbench::WidgetBench bench(640, 480);
            builtassets::LoadBuiltPacks(&bench.Resources());
            CGameSetBoard* board = bench.Add(new CGameSetBoard(1, &app));
            // Music on, effects off, dialect voices off.
            for (uint32_t code : {EVT_GAMESET_MUSIC, EVT_GAMESET_SOUND, EVT_GAMESET_DIALECT, EVT_GAMESET_OK}) {
                const EventRecord r = MakeEventRecord(board->GetId(), code);
                board->OnEvent(&r);
            }
        }
        EXPECT_TRUE(app.IsSoundMuted());
        // At exit.
        app.SaveGameSet();
    }
    std::vector<uint8_t> bytes;
    ReadAllBytesPosix(GetProgramFolderPosix() + "/Vesk.ini", bytes, 1 << 20);
    const std::string text(bytes.begin(), bytes.end());
    for (const char* key : {"Music=1", "SoundEffect=1", "RejectDialect=1", "RejectPassSound=0"})
        EXPECT_NE(text.find(key), std::string::npos) << key;

    CVeskApp again;
    again.LoadGameSet();
    widgetbench::WidgetBench bench(640, 480);
    builtassets::LoadBuiltPacks(&bench.Resources());
    CGameSetBoard* board = bench.Add(new CGameSetBoard(1, &again));
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_MUSIC)->IsChecked(), 1);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_SOUND)->IsChecked(), 0);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_DIALECT)->IsChecked(), 1);
    EXPECT_EQ(board->BoxOf(EVT_GAMESET_PASS_SOUND)->IsChecked(), 0);
    ::DeleteFile(again.GetAppIniPath());
}

} // namespace
