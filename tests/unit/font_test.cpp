// The 8 x 8 font: the glyphs the counter and the documented texts rely on are exact, and the
// rest keep the layout (row 7 for descenders only) and can be told apart.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

#include "gfx/font8x8.h"

namespace {

// Checks the 8 x 8 glyph table through glyph_of, which turns a character code into a pointer to
// eight row bytes. One test pins chosen glyphs byte for byte and another pins where glyphs sit in
// the table. The others sweep code ranges for layout rules and for duplicates, so a redrawn glyph
// can fail several of them. The tests share no state and run in any order.
struct GlyphCase {
    char code;
    // Row 0 is the top and bit 7 the leftmost pixel: the upper left stroke of '5' is 0xC0, binary
    // 11000000.
    std::array<std::uint8_t, 8> rows;
};

TEST(Font, DocumentedGlyphsAreExact)
{
    const GlyphCase cases[] = {
        {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {'0', {0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00}},
        {'1', {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},
        {'2', {0x7C, 0xC6, 0x06, 0x1C, 0x70, 0xC0, 0xFE, 0x00}},
        {'3', {0x7C, 0xC6, 0x06, 0x3C, 0x06, 0xC6, 0x7C, 0x00}},
        {'4', {0x0E, 0x1E, 0x36, 0x66, 0xFF, 0x06, 0x06, 0x00}},
        {'5', {0xFE, 0xC0, 0xFC, 0x06, 0x06, 0xC6, 0x7C, 0x00}},
        {'6', {0x3C, 0x60, 0xC0, 0xFC, 0xC6, 0xC6, 0x7C, 0x00}},
        {'7', {0xFE, 0xC6, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00}},
        {'8', {0x7C, 0xC6, 0xC6, 0x7C, 0xC6, 0xC6, 0x7C, 0x00}},
        {'9', {0x7C, 0xC6, 0xC6, 0x7E, 0x06, 0x0C, 0x78, 0x00}},
        {'A', {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
        {',', {0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x1C, 0x38}},
        {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}},
        {'g', {0x00, 0x00, 0x7C, 0xC6, 0xC6, 0x7E, 0x06, 0x7C}},
    };
    for (const GlyphCase& c : cases) {
        const std::uint8_t* g = glyph_of(static_cast<std::uint8_t>(c.code));
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(g[row], c.rows[row]) << "'" << c.code << "' row " << row;
    }
}

TEST(Font, GlyphOfIndexesTheTableInCodeOrder)
{
    EXPECT_EQ(glyph_of(0x20), &Font8x8[0]);
    // Eight bytes a glyph, starting at the space: 'A' is 0x41 - 0x20 = 0x21, so its rows start at
    // byte 264. Comparing addresses also proves that the pointer leads into the table itself.
    EXPECT_EQ(glyph_of(0x41), &Font8x8[8 * 0x21]);
    EXPECT_EQ(glyph_of(0x7F), &Font8x8[8 * 95]);
}

TEST(Font, OnlyDescendersAndTheUnderscoreUseRowSeven)
{
    // The check works both ways: a listed character with an empty row 7 fails too.
    const std::string below = "gjpqy,;_";
    for (int code = 0x20; code <= 0x7F; ++code) {
        const bool uses_row_7 = glyph_of(static_cast<std::uint8_t>(code))[7] != 0;
        EXPECT_EQ(uses_row_7, below.find(static_cast<char>(code)) != std::string::npos)
            << "code 0x" << std::hex << code;
    }
}

TEST(Font, CapitalsAndDigitsReachTheTopAndBottomOfRowsZeroToSix)
{
    // A capital or a digit is a full-height shape: ink in row 0 and in row 6.
    for (int code = 0x30; code <= 0x5A; ++code) {
        // Skips the punctuation between '9' and 'A', 0x3A to 0x40, which need not be full height.
        if (code > 0x39 && code < 0x41) continue;
        const std::uint8_t* g = glyph_of(static_cast<std::uint8_t>(code));
        EXPECT_NE(g[0], 0) << static_cast<char>(code);
        EXPECT_NE(g[6], 0) << static_cast<char>(code);
    }
}

TEST(Font, EveryPrintableGlyphHasInkAndNoTwoAreAlike)
{
    std::set<std::string> seen;
    // Starts after the space, whose glyph is blank.
    for (int code = 0x21; code <= 0x7F; ++code) {
        const std::uint8_t* g = glyph_of(static_cast<std::uint8_t>(code));
        // The explicit length keeps zero rows, which would otherwise end the string early.
        const std::string rows(reinterpret_cast<const char*>(g), 8);
        EXPECT_NE(rows, std::string(8, '\0')) << "code 0x" << std::hex << code;
        // insert reports false in second when an earlier code has the same eight rows.
        EXPECT_TRUE(seen.insert(rows).second) << "code 0x" << std::hex << code << " repeats";
    }
}

TEST(Font, ZeroIsNotTheCapitalO)
{
    EXPECT_NE(std::memcmp(glyph_of('0'), glyph_of('O'), 8), 0);
    EXPECT_NE(glyph_of('0')[3], glyph_of('O')[3]);  // the diagonal crosses the middle row
}

}  // namespace
