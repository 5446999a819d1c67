/*
 * Feeds one-line manifests that parse but cannot be made to the builder, first as a single entry
 * through Make, then whole through Build, and expects both to refuse with an error text that helps
 * find the cause.
 */
#include "tools/assets/AssetBuilder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace {

// What the builder cannot make fails with a message naming the cause, never as an empty success.
TEST(AssetBuilderTest, WhatCannotBeMadeFailsWithItsCause)
{
    struct Case {
        const char* line;
        const char* why;
    };
    // Each line must still get through Parse, so the mistake sits in a field's value, not in the
    // tab-separated layout.
    const Case cases[] = {
        {"x\timage\t1\t8x8\tskins/a.kwr\tx\tsparkles\n", "no picture style"},
        {"x\tsound\t1\t-\tskins/a.kwr\tx\tsynth recipe=kazoo\n", "no sound recipe"},
        {"x.wav\tfile\t1\t-\tx.wav\tx\tsynth recipe=kazoo\n", "no sound recipe"},
        {"x.ini\tfile\t1\t-\tnowhere/x.ini\tx\tcopy\n", "cannot read"},
        {"x\tvoice\t1\t-\tskins/a.kwr\tx\tspeak voice=male text=x\n", "needs its pinyin"},
        {"x\tmusic\t1\t-\tskins/a.kwr\tx\ttune abc=missing.abc\n", "abc2midi"},
        {"x.gif\tfile\t1\t8x8\tx.gif\tx\tcoin\n", "no picture format"},
    };
    TempFolder folder;
    const AssetBuilder builder(VESK_ASSET_SOURCE, folder.Path(), 1);
    for (const Case& c : cases) {
        Manifest manifest;
        std::string error;
        // Stops the whole test on a parse failure, since GetEntries()[0] below needs an entry.
        ASSERT_TRUE(manifest.Parse(c.line, &error)) << error;
        AssetBytes bytes;
        EXPECT_FALSE(builder.Make(manifest.GetEntries()[0], &bytes, &error)) << c.line;
        // Checked before Build, which is handed the same error string.
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << ": " << error;
        // A failed build names the line.
        EXPECT_FALSE(builder.Build(manifest, &error)) << c.line;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

} // namespace
