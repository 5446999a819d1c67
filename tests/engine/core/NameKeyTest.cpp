#include "engine/core/NameKey.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct KeyCase {
    const char* text;
    NameKey key;
};

TEST(NameKeyTest, KnownTextsHashToKnownKeys)
{
    const KeyCase cases[] = {
        {"abc", {822160044u, 446371745u, 96354u}},
        {"", {0u, 1315423911u, 0u}},
        // 按钮 as GBK bytes: the first two hashes take them as negative.
        {"\xB0\xB4\xC5\xA5", {1397204828u, 1085795246u, 5422468u}},
    };
    for (const KeyCase& c : cases) {
        NameKey key = MakeNameKey(c.text);
        EXPECT_EQ(key.rs, c.key.rs) << c.text;
        EXPECT_EQ(key.js, c.key.js) << c.text;
        EXPECT_EQ(key.h31, c.key.h31) << c.text;
    }
    // The source is compiled to GBK, so a literal Chinese name hashes as its GBK bytes.
    EXPECT_EQ(MakeNameKey("按钮"), MakeNameKey("\xB0\xB4\xC5\xA5"));
    EXPECT_EQ(NameHash("abc"), 822160044u);
}

TEST(NameKeyTest, NullTextIsTheEmptyKeyAndOrderComparesWordByWord)
{
    EXPECT_EQ(MakeNameKey(nullptr), MakeNameKey(""));
    NameKey a{1, 9, 9}, b{2, 0, 0}, c{2, 0, 1}, big{0x80000000u, 0, 0};
    EXPECT_TRUE(NameKeyLess(a, b));
    EXPECT_TRUE(NameKeyLess(b, c));
    EXPECT_FALSE(NameKeyLess(c, b));
    EXPECT_FALSE(NameKeyLess(b, b));
    EXPECT_TRUE(NameKeyLess(c, big)); // unsigned comparison

    std::map<NameKey, int, NameKeyOrder> cache;
    cache[MakeNameKey("card.imge")] = 1;
    cache[MakeNameKey("back.imge")] = 2;
    EXPECT_EQ(cache.at(MakeNameKey("card.imge")), 1);
}

} // namespace
