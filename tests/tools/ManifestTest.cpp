#include "tools/assets/Manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Seven tab-separated columns: name, kind, frame count, size, target, a column the tests do not
// check, and the style followed by its key=value settings.
const char* const GOOD = "btnThrow\timage\t4\t72x32\tskins/frame.kwr\tgame/view CGameTableView\tbutton tone=gold\n";

TEST(ManifestTest, ALineGivesEveryColumnAndItsSettings)
{
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Parse(std::string("# a comment\n\n") + GOOD, &error)) << error;
    ASSERT_EQ(manifest.GetEntries().size(), 1u);
    const ManifestEntry& e = manifest.GetEntries()[0];
    EXPECT_EQ(e.name, "btnThrow");
    EXPECT_EQ(e.kind, AssetKind::Image);
    EXPECT_EQ(e.frames, 4);
    EXPECT_EQ(e.width, 72);
    EXPECT_EQ(e.height, 32);
    EXPECT_TRUE(e.InPack());
    EXPECT_EQ(e.style, "button");
    EXPECT_EQ(e.Setting("tone"), "gold");
    // An absent setting gives the caller's fallback.
    EXPECT_EQ(e.Setting("text", "none"), "none");
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(Manifest::ResourceName(e), "btnThrow.imge");
}

TEST(ManifestTest, ResourceNamesTakeTheSuffixOfTheirKind)
{
    Manifest manifest;
    ASSERT_TRUE(manifest.Parse("Snd_Throw\tsound\t1\t-\tskins/common.kwr\tx\tsynth recipe=throw\n"
                               "default\tmusic\t1\t-\tskins/common.kwr\tx\ttune abc=default.abc\n"
                               "faces\ttext\t1\t-\tskins/common.kwr\tx\tfaceindex names=a\n"
                               "Vesk.ini\tfile\t1\t-\tVesk.ini\tx\tcopy\n",
                               nullptr));
    // Sound and music share the .sound suffix, while a file entry keeps its name as it is.
    const char* const expected[] = {"Snd_Throw.sound", "default.sound", "faces.text", "Vesk.ini"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Manifest::ResourceName(manifest.GetEntries()[i]), expected[i]);
}

TEST(ManifestTest, BadLinesAreRefusedWithTheirLineNumber)
{
    struct Case {
        const char* line;
        const char* why;
    };
    // The second string is a fragment of the expected message, so rewording an error in the parser
    // means changing it here too. Each line breaks one rule and is otherwise well formed.
    const Case cases[] = {
        {"btnThrow\timage\t4\t72x32\tskins/frame.kwr\tx\n", "7 tab-separated columns"},
        {"btnThrow\tpicture\t4\t72x32\tskins/frame.kwr\tx\tbutton\n", "unknown kind"},
        {"btnThrow\timage\t0\t72x32\tskins/frame.kwr\tx\tbutton\n", "bad frame count"},
        {"btnThrow\timage\tfour\t72x32\tskins/frame.kwr\tx\tbutton\n", "bad frame count"},
        {"btnThrow\timage\t4\t72\tskins/frame.kwr\tx\tbutton\n", "bad size"},
        {"btnThrow\timage\t4\t0x32\tskins/frame.kwr\tx\tbutton\n", "bad size"},
        {"btnThrow\timage\t4\t-\tskins/frame.kwr\tx\tbutton\n", "needs its size"},
        {"btnThrow\timage\t4\t72x32\t../frame.kwr\tx\tbutton\n", "bad target"},
        {"btnThrow\timage\t4\t72x32\t/etc/frame.kwr\tx\tbutton\n", "bad target"},
        {"btnThrow\timage\t4\t72x32\tskins/frame.kwr\tx\tbutton tone\n", "without '='"},
        {"btnThrow\timage\t4\t72x32\tskins/frame.kwr\tx\t\n", "no style"},
        {"btnThrow\timage\t4\t72x32\tbtnThrow.png\tx\tbutton\n", "goes into a pack"},
        {"Vesk.ini\tfile\t1\t-\tskins/frame.kwr\tx\tcopy\n", "cannot go into a pack"},
    };
    for (const Case& c : cases) {
        Manifest manifest;
        std::string error;
        EXPECT_FALSE(manifest.Parse(std::string(GOOD) + c.line, &error)) << c.line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // The valid first line must not survive either: a failed parse leaves no entries.
        EXPECT_TRUE(manifest.GetEntries().empty());
    }
}

// The resource module keeps one entry a name, whichever pack it comes from.
TEST(ManifestTest, ANameInTwoPacksIsRefused)
{
    Manifest manifest;
    std::string error;
    // The second line repeats the name with another pack and tone; the name alone makes it a
    // duplicate.
    EXPECT_FALSE(manifest.Parse(
        std::string(GOOD) + "btnThrow\timage\t4\t72x32\tskins/common.kwr\tx\tbutton tone=blue\n", &error));
    EXPECT_NE(error.find("twice"), std::string::npos) << error;
    // Names differing in case are different keys.
    EXPECT_TRUE(manifest.Parse("Snd_msg\tsound\t1\t-\tskins/common.kwr\tx\tsynth recipe=bell\n"
                               "snd_msg\tsound\t1\t-\tskins/common.kwr\tx\tsynth recipe=bell\n",
                               &error))
        << error;
}

} // namespace
