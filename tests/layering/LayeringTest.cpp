// The tree's own layering: every source folder is a layer whose README.md says what it uses, no include and no
// link line reaches outside that, and the declared uses point one way. LayerCheckTest.cpp shows on small trees
// that each wrong form is caught.

#include <gtest/gtest.h>

#include "layering/LayerCheck.h"

namespace {

const layering::Layers& Tree()
{
    static const layering::Layers layers = layering::FindLayers(VESK_SOURCE_DIR);
    return layers;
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
