/*
 * Loads scripted modules into a started core and checks the result codes of an accepted load, a
 * repeated id, a refused initialisation and an unload of an absent id.
 */
#include "engine/core/GameCore.h"

#include <gtest/gtest.h>

#include "engine/core/EngineModule.h"
#include "engine/support/EngineBench.h"
#include "engine/support/ScriptedModule.h"

using enginebench::EngineBench;
using enginebench::ModuleTrace;
using enginebench::ScriptedModule;

namespace {

TEST(GameCoreTest, LoadsModulesAndAnswersResultCodes)
{
    ModuleTrace trace;  // outlives the bench, whose core deletes the modules
    EngineBench bench;
    bench.Start();
    EXPECT_EQ(bench.Load(new ScriptedModule(1002, "ObjectModule", &trace)), LUMADEX_RETURN_OK);
    EXPECT_EQ(bench.Load(new ScriptedModule(1002, "Other", &trace)), LUMADEX_RETURN_MODULE_CRASH);
    auto* refusing = new ScriptedModule(1003, "PaintModule", &trace);
    refusing->m_bInitResult = FALSE;
    EXPECT_EQ(bench.Load(refusing), LUMADEX_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(bench.Core().UnloadModule(1004), LUMADEX_RETURN_NO_MODULE);
    // Just the first module counts; the repeated id and the refused module leave nothing behind in
    // the list.
    EXPECT_EQ(bench.Core().GetModuleCount(), 1u);
}

}  // namespace
