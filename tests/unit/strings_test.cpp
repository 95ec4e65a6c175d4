// The text helpers: copying, appending, length and numbers as digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/strings.h"

namespace {

// Sixteen binary digits and the zero byte make 17, the longest result a 16-bit value can give. The
// buffer is filled with 0x55 first, so a changed byte 17 betrays a write past that limit, and the
// 8 spare bytes keep a small overrun inside the array.
std::string digits(std::uint16_t value, std::uint16_t base)
{
    char out[17 + 8];
    std::memset(out, 0x55, sizeof out);
    decimal_text(out, value, base);
    EXPECT_EQ(static_cast<unsigned char>(out[17]), 0x55) << "written past 17 bytes";
    return out;
}

}  // namespace

TEST(DecimalText, AnyBaseFromTwoUp)
{
    struct Case {
        std::uint16_t value, base;
        const char* want;
    };
    // Digits above 9 are capital letters: 65535 in base 36 is 1*46656 + 14*1296 + 20*36 + 15, so
    // 1EKF.
    const Case cases[] = {
        {0, 10, "0"},
        {7, 10, "7"},
        {10, 10, "10"},
        {999, 10, "999"},
        {65535, 10, "65535"},
        {0, 2, "0"},
        {5, 2, "101"},
        {65535, 2, "1111111111111111"},
        {32768, 2, "1000000000000000"},
        {255, 16, "FF"},
        {0xBEEF, 16, "BEEF"},
        {16, 16, "10"},
        {35, 36, "Z"},
        {36, 36, "10"},
        {65535, 36, "1EKF"},
        {8, 3, "22"},
        {5, 1, ""},  // no base below 2: the empty text, not a loop for ever
        {5, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digits(c.value, c.base), c.want) << c.value << " base " << c.base;
    char out[17];
    decimal_text(out, 1234);
    EXPECT_STREQ(out, "1234") << "base 10 by default";
}

TEST(TextHelpers, CopyAppendLength)
{
    char buffer[16];
    std::memset(buffer, 0x55, sizeof buffer);
    str_copy(buffer, "AB");
    // Compared with an explicit length of 3, so the zero byte is checked too.
    EXPECT_EQ(std::string(buffer, 3), std::string("AB\0", 3));
    EXPECT_EQ(buffer[3], 0x55) << "copies the zero byte and no more";
    str_append(buffer, "CDE");
    EXPECT_STREQ(buffer, "ABCDE");
    // ABCDE and its zero byte fill indices 0 to 5, so index 6 must still hold the fill.
    EXPECT_EQ(buffer[6], 0x55);
    str_append(buffer, "");
    EXPECT_STREQ(buffer, "ABCDE");
    str_copy(buffer, "");
    EXPECT_EQ(str_length(buffer), 0);
    const char* lengths[] = {"", "A", "ABCDEFGH.PCX"};
    for (const char* s : lengths) EXPECT_EQ(str_length(s), std::strlen(s)) << s;
}
