/*
 * Holds CBase64Coder::Encode against known pairs of plain and encoded text, then against generated
 * bytes that cover the alphabet, a long input and a null pointer. Each test uses one coder for
 * several calls in a row, so a call may not depend on what an earlier one left behind.
 */
#include "net/Base64Coder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
    const char* pszPlain;
    const char* pszEncoded;
};

} // namespace

TEST(Base64Coder, StandardVectorsWithPadding)
{
    // The test vectors of the standard, and the forms of one, two and three final bytes.
    const Vector vectors[] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"},
                              {"a", "YQ=="},
                              {"ab", "YWI="},
                              {"abc", "YWJj"},
                              {"alice:s3cret", "YWxpY2U6czNjcmV0"}};
    CBase64Coder coder;
    for (const Vector& v : vectors) {
        // The old text must be replaced; an encoder that appends to its output would fail here.
        CString strText("stale");
        ASSERT_TRUE(coder.Encode(v.pszPlain, std::char_traits<char>::length(v.pszPlain), strText)) << v.pszPlain;
        EXPECT_EQ(strText, v.pszEncoded) << v.pszPlain;
    }
}

TEST(Base64Coder, WholeAlphabetOnOneLine)
{
    // Every 6-bit value once, and far more than a line of the line-breaking encoders.
    std::string strBytes;
    // Packs the four values i to i+3 into three bytes, the reverse of what the encoder does. For i
    // = 0 the bytes are 0, 16 and 131, which encode to "ABCD"; 16 rounds give 48 bytes and 64
    // characters.
    for (int i = 0; i < 64; i += 4) {
        strBytes += static_cast<char>(i << 2 | (i + 1) >> 4);
        strBytes += static_cast<char>(((i + 1) & 15) << 4 | (i + 2) >> 2);
        strBytes += static_cast<char>(((i + 2) & 3) << 6 | (i + 3));
    }
    // With all bits set each 6-bit group is 63, the '/' character. 300 bytes make 400 characters
    // without padding, so a single line break would change the length.
    std::string strLong(300, '\xff');
    CBase64Coder coder;
    CString strText;
    ASSERT_TRUE(coder.Encode(strBytes.data(), strBytes.size(), strText));
    EXPECT_EQ(strText, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    ASSERT_TRUE(coder.Encode(strLong.data(), strLong.size(), strText));
    EXPECT_EQ(strText.GetLength(), 400);
    EXPECT_EQ(strText.View().find_first_not_of('/'), std::string::npos);
    // A null pointer with a length is refused, and the 400 characters of the call before must be
    // gone from the output.
    EXPECT_FALSE(coder.Encode(nullptr, 3, strText));
    EXPECT_TRUE(strText.IsEmpty());
}
