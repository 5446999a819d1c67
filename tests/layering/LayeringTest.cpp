// The tree's own layering: every source folder is a layer whose README.md says what it uses, no include and no
// link line reaches outside that, and the declared uses point one way. LayerCheckTest.cpp shows on small trees
// that each wrong form is caught.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "layering/LayerCheck.h"

namespace {

const layering::Layers& Tree()
{
    static const layering::Layers layers = layering::FindLayers(VESK_SOURCE_DIR);
    return layers;
}

// Each line of the files under the folders that reaches for the process's application object rather than the one
// its maker handed over; a delegating constructor that takes it where no maker gave one (the tests' benches) may.
std::string GlobalApplicationCalls(std::initializer_list<const char*> folders)
{
    static const std::regex call(R"(\b(GetPanelApp|GetGameApp|GetCardGameApp|AfxGetApp)\s*\()");
    static const std::regex delegating(R"(^(\w+)::\1\(\)\s*:\s*\w+\(GetGameApp\(\)\)\s*\{\})");
    std::string found;
    for (const auto& file : layering::SourceFiles(Tree().root)) {
        const std::string rel = file.lexically_relative(Tree().root).generic_string();
        bool bUnder = false;
        for (const char* folder : folders)
            bUnder = bUnder || rel.rfind(std::string(folder) + "/", 0) == 0;
        if (!bUnder) continue;
        std::ifstream in(file);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, call) && !std::regex_search(line, delegating))
                found += rel + ":" + std::to_string(n) + ": " + line + "\n";
    }
    return found;
}

} // namespace

TEST(Layering, TheLayersAreFound)
{
    for (const char* folder : {"platform/base", "platform/window", "engine/core", "engine/host", "net", "game/rules"})
        EXPECT_TRUE(Tree().uses.count(folder)) << folder << " has no README.md with a \"Uses:\" line";
}

TEST(Layering, EverySourceFileBelongsToALayer)
{
    for (const auto& file : layering::SourceFiles(Tree().root)) {
        const std::string rel = file.lexically_relative(Tree().root).generic_string();
        EXPECT_NE(layering::LayerOf(Tree(), rel.substr(0, rel.rfind('/'))), "")
            << rel << " is in no folder whose README.md says what it uses";
    }
}

TEST(Layering, IncludesStayWithinWhatEachFolderUses) { EXPECT_EQ(layering::CheckIncludes(Tree()), ""); }

TEST(Layering, LinkLinesStayWithinWhatEachFolderUses) { EXPECT_EQ(layering::CheckLinks(Tree()), ""); }

TEST(Layering, UsesNameLayersAndPointOneWay) { EXPECT_EQ(layering::CheckUses(Tree()), ""); }

// The panels, the table view with its boards and the replay panel are handed their application when they are made.
TEST(Layering, ThePanelsAndTheViewReachNoGlobalApplication)
{
    EXPECT_EQ(GlobalApplicationCalls({"panels", "game/view", "replay"}), "");
}
