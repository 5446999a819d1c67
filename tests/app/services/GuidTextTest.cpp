/*
 * Checks that NewGuidText fills only an empty buffer, returning 1, and leaves a used or null one
 * alone, returning 0.
 */
#include "app/services/GuidText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

namespace {

TEST(GuidText, FillsAnEmptyTextWithThirtyHexDigits)
{
    char text[32];
    std::memset(text, 'x', sizeof(text));
    text[0] = '\0';
    ASSERT_EQ(NewGuidText(text), 1);
    EXPECT_EQ(std::strlen(text), 30u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) && !std::isupper(text[i])) << text;
    }
    // Thirty digits and the NUL take indexes 0 to 30, so index 31 must keep its filler.
    EXPECT_EQ(text[31], 'x');

    char other[31] = {};
    ASSERT_EQ(NewGuidText(other), 1);
    EXPECT_STRNE(text, other);
}

TEST(GuidText, LeavesATextThatIsNotEmpty)
{
    char text[31] = "abc";
    EXPECT_EQ(NewGuidText(text), 0);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(NewGuidText(nullptr), 0);
}

} // namespace
