// The check itself on trees of a few files: a tree that keeps its layers passes, and each wrong form of reaching
// up a layer is caught on its own: a quoted include, an angle include, a path through "..", and a link line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "layering/LayerCheck.h"
#include "support/TempFolder.h"

namespace {

// Two layers, low and high (high uses low), and a folder of the system's name that the tree does not hold.
const std::map<std::string, std::string> kGoodTree = {
    {"low/README.md", "# low\n\nUses: no folder of ours.\n"},
    {"low/Low.h", "#pragma once\n#include <vector>\n#include <net/if.h>\n"},
    {"low/Low.cpp", "#include \"low/Low.h\"\n"},
    {"low/CMakeLists.txt", "vesk_library(t_low DEPS Threads::Threads)\n"},
    {"high/README.md", "# high\n\nUses: `low`.\n"},
    {"high/High.h", "#pragma once\n#include \"low/Low.h\"\n#include <low/Low.h>\n#include \"../low/Low.h\"\n"},
    {"high/High.cpp", "#include \"high/High.h\"\n"},
    {"high/CMakeLists.txt", "# the high layer\nvesk_library(t_high DEPS t_low\n             ZLIB::ZLIB)\n"},
};

class LayerTree : public ::testing::Test {
protected:
    // The good tree with some files replaced or added.
    layering::Layers Make(const std::map<std::string, std::string>& changes)
    {
        std::map<std::string, std::string> files = kGoodTree;
        for (const auto& [path, text] : changes)
            files[path] = text;
        for (const auto& [path, text] : files) {
            const std::filesystem::path p = std::filesystem::path(m_dir.Path()) / path;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
        return layering::FindLayers(m_dir.Path());
    }

private:
    TempFolder m_dir;
};

// Every check of the good tree is empty, so that each test below fails for its one wrong line alone.
void ExpectAllPass(const layering::Layers& layers)
{
    EXPECT_EQ(layering::CheckIncludes(layers), "");
    EXPECT_EQ(layering::CheckLinks(layers), "");
    EXPECT_EQ(layering::CheckUses(layers), "");
}

} // namespace

TEST_F(LayerTree, AGoodTreePasses) { ExpectAllPass(Make({})); }

TEST_F(LayerTree, AQuotedIncludeUpALayerFails)
{
    const auto layers = Make({{"low/Low.cpp", "#include \"low/Low.h\"\n#include \"high/High.h\"\n"}});
    EXPECT_EQ(layering::CheckIncludes(layers), "low/Low.cpp (low) includes \"high/High.h\" of high\n");
    EXPECT_EQ(layering::CheckLinks(layers), "");
}

TEST_F(LayerTree, AnAngleIncludeUpALayerFails)
{
    const auto layers = Make({{"low/Low.cpp", "#include \"low/Low.h\"\n  #  include <high/High.h>\n"}});
    EXPECT_EQ(layering::CheckIncludes(layers), "low/Low.cpp (low) includes <high/High.h> of high\n");
}

TEST_F(LayerTree, AnIncludeThroughDotDotUpALayerFails)
{
    // Beside the file first, as the compiler looks: "../high/High.h" from low/ is high/High.h.
    const auto layers = Make({{"low/Low.cpp", "#include \"low/Low.h\"\n#include \"../high/High.h\"\n"},
                              {"low/sub/Deep.h", "#include \"../../high/./High.h\"\n"}});
    EXPECT_EQ(layering::CheckIncludes(layers), "low/Low.cpp (low) includes \"../high/High.h\" of high\n"
                                               "low/sub/Deep.h (low) includes \"../../high/./High.h\" of high\n");
}

TEST_F(LayerTree, AnIncludeOutOfTheTreeFails)
{
    const auto layers = Make({{"low/Low.cpp", "#include \"../../../elsewhere/Secret.h\"\n"}});
    EXPECT_EQ(layering::CheckIncludes(layers), "low/Low.cpp: \"../../../elsewhere/Secret.h\" leads out of the tree\n");
}

TEST_F(LayerTree, ALinkUpALayerFails)
{
    // Over two lines, after a comment, in either of the CMake forms.
    const auto layers = Make({{"low/CMakeLists.txt", "# t_high is not ours to link\n"
                                                     "vesk_library(t_low DEPS Threads::Threads\n  t_high)\n"
                                                     "add_executable(t_tool Tool.cpp)\n"
                                                     "target_link_libraries(t_tool PRIVATE t_low t_high)\n"}});
    EXPECT_EQ(layering::CheckIncludes(layers), "");
    EXPECT_EQ(layering::CheckLinks(layers), "low/CMakeLists.txt: t_low (low) links t_high of high\n"
                                            "low/CMakeLists.txt: t_tool (low) links t_high of high\n");
}

TEST_F(LayerTree, UsesThatGoRoundFail)
{
    const auto layers = Make({{"low/README.md", "# low\n\nUses: `high`.\n"}});
    EXPECT_NE(layering::CheckUses(layers).find("go round in a circle"), std::string::npos);
}
