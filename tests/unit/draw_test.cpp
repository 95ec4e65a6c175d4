// Drawing primitives: sprites with their transparent colour, 8 x 8 text with spacing, tab
// and codes without a glyph, the whole-screen fill and the palette round trip. Every test
// compares the whole screen with what it expects, so a stray write anywhere is caught.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/start_up.h"
#include "gfx/draw.h"
#include "gfx/font8x8.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "support/arena.h"
#include "support/test_machine.h"

namespace {

using Screen = std::vector<std::uint8_t>;

constexpr std::uint8_t background = 0x5A;

Screen screen_bytes()
{
    Screen s(64000);
    for (std::uint32_t i = 0; i < 64000; ++i)
        s[i] = peek8(graphics_screen, static_cast<std::uint16_t>(i));
    return s;
}

void paint_screen(std::uint8_t colour)
{
    mem_fill(graphics_screen, 0, colour, 64000);
}

// The offsets where two screens differ.
std::vector<int> differences(const Screen& a, const Screen& b)
{
    std::vector<int> d;
    for (int i = 0; i < 64000; ++i)
        if (a[i] != b[i]) d.push_back(i);
    return d;
}

// A sprite block in the arena: width, height, pixels.
std::uint16_t make_sprite(std::uint16_t w, std::uint16_t h, const std::vector<std::uint8_t>& px)
{
    const std::uint16_t seg = *arena_alloc(std::uint32_t{w} * h + 16);
    poke16(seg, 0, w);
    poke16(seg, 2, h);
    for (std::size_t i = 0; i < px.size(); ++i)
        poke8(seg, static_cast<std::uint16_t>(4 + i), px[i]);
    return seg;
}

// What draw_text must leave: the glyphs' set bits at the given cells, in the colour.
Screen expected_text(const Screen& before, const std::vector<std::pair<int, char>>& cells, int y,
                     std::uint8_t colour)
{
    Screen s = before;
    for (const auto& [x, ch] : cells) {
        const std::uint8_t* g = glyph_of(static_cast<std::uint8_t>(ch));
        for (int row = 0; row < 8; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (g[row] & (0x80 >> bit)) s[(y + row) * 320 + x + bit] = colour;
    }
    return s;
}

class Draw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(arena_reserve(work_paragraphs, 0), work_paragraphs);
        set_video_mode(0x13);
        paint_screen(background);
    }
    TestMachine machine;
};

// A sprite's pixels at (x, y) on, row under row from the same column; 0xFF leaves the
// screen as it was (0xFE and 0x00 are ordinary colours); the last column and the bottom
// right corner are reached and nothing beyond them is touched.
TEST_F(Draw, SpritesAreDrawnRowByRowExceptTheTransparentColour)
{
    std::vector<std::uint8_t> ramp(5 * 3);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i + 1);
    struct Case {
        const char* what;
        std::uint16_t index, w, h, x, y;
        std::vector<std::uint8_t> px;
    };
    const Case cases[] = {
        {"transparent", 4, 3, 2, 100, 50, {0xFE, 0xFF, 0x00, 0xFF, 0x11, 0xFF}},
        {"rows from one column", 0, 5, 3, 10, 20, ramp},
        {"last column", 12, 1, 5, 319, 0, {1, 2, 3, 4, 5}},
        {"bottom right corner", 1, 2, 2, 318, 198, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        paint_screen(background);
        app.sprite_table[c.index] = make_sprite(c.w, c.h, c.px);
        Screen want = screen_bytes();
        for (int r = 0; r < c.h; ++r)
            for (int col = 0; col < c.w; ++col)
                if (c.px[r * c.w + col] != 0xFF)
                    want[(c.y + r) * 320 + c.x + col] = c.px[r * c.w + col];
        draw_sprite(graphics_screen, c.x, c.y, c.index, app.sprite_table);
        EXPECT_EQ(differences(screen_bytes(), want), std::vector<int>{}) << c.what;
    }
}

TEST_F(Draw, SevenOfTheSequenceCounter)
{
    const Screen before = screen_bytes();
    draw_text(graphics_screen, 61, 46, 15, 1, "7");
    EXPECT_EQ(differences(screen_bytes(), expected_text(before, {{61, '7'}}, 46, 15)),
              std::vector<int>{});
}

TEST_F(Draw, TextLeavesClearBitsAsTheyWere)
{
    // A glyph over a patterned background keeps the background wherever its bits are clear.
    for (int i = 0; i < 64000; ++i)
        poke8(graphics_screen, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 7));
    const Screen before = screen_bytes();
    draw_text(graphics_screen, 200, 100, 3, 0, "A");
    EXPECT_EQ(differences(screen_bytes(), expected_text(before, {{200, 'A'}}, 100, 3)),
              std::vector<int>{});
}

struct PenCase {
    std::string text;
    int spacing;
    std::vector<std::pair<int, char>> cells;  // where the glyphs must land, from x 10
};

TEST_F(Draw, PenMovesBySpacingAndTab)
{
    const PenCase cases[] = {
        {"", 1, {}},
        {"AB", 0, {{10, 'A'}, {18, 'B'}}},
        {"AB", 1, {{10, 'A'}, {19, 'B'}}},
        {"4096", 1, {{10, '4'}, {19, '0'}, {28, '9'}, {37, '6'}}},
        {"AB", 5, {{10, 'A'}, {23, 'B'}}},
        {"\tA", 1, {{91, 'A'}}},  // a tab is nine cells of 8 + spacing: 81
        {"\tA", 0, {{82, 'A'}}},
        {"A\tB", 2, {{10, 'A'}, {110, 'B'}}},  // 10 + 10, then 72 + 18
        {"  Z", 1, {{28, 'Z'}}},               // spaces move the pen and draw nothing
    };
    for (const PenCase& c : cases) {
        paint_screen(background);
        const Screen before = screen_bytes();
        draw_text(graphics_screen, 10, 60, 15, static_cast<std::uint16_t>(c.spacing),
                  c.text.c_str());
        EXPECT_EQ(differences(screen_bytes(), expected_text(before, c.cells, 60, 15)),
                  std::vector<int>{})
            << "text of " << c.text.size() << " bytes, spacing " << c.spacing;
    }
}

TEST_F(Draw, CodesWithoutAGlyphDrawNothingAndLeaveThePen)
{
    // Control codes (line feed and carriage return among them) and the codes from 0x80 up.
    const char between[] = {0x01,
                            0x07,
                            0x08,
                            0x0A,
                            0x0D,
                            0x1B,
                            0x1F,
                            static_cast<char>(0x80),
                            static_cast<char>(0xC0),
                            static_cast<char>(0xFF)};
    for (const char code : between) {
        paint_screen(background);
        const Screen before = screen_bytes();
        const char text[] = {'A', code, 'B', 0};
        draw_text(graphics_screen, 10, 60, 15, 1, text);
        EXPECT_EQ(
            differences(screen_bytes(), expected_text(before, {{10, 'A'}, {19, 'B'}}, 60, 15)),
            std::vector<int>{})
            << "code " << static_cast<int>(static_cast<std::uint8_t>(code));
    }
}

TEST_F(Draw, FillScreenWritesExactly64000Bytes)
{
    // Sentinels right before and after the screen's 64,000 bytes.
    poke8(0x9FFF, 15, 0x77);
    mem_fill(graphics_screen, 64000, 0x66, 1536);
    fill_screen(graphics_screen, 0x3C);
    for (std::uint32_t i = 0; i < 64000; ++i)
        ASSERT_EQ(peek8(graphics_screen, static_cast<std::uint16_t>(i)), 0x3C) << i;
    EXPECT_EQ(peek8(0x9FFF, 15), 0x77);
    for (std::uint32_t i = 64000; i < 65536; ++i)
        ASSERT_EQ(peek8(graphics_screen, static_cast<std::uint16_t>(i)), 0x66) << i;
}

TEST_F(Draw, PaletteRoundTrip)
{
    std::array<std::uint8_t, 768> colours{};
    for (int i = 0; i < 768; ++i) colours[i] = static_cast<std::uint8_t>((i * 37 + i / 3) % 64);
    set_palette(colours.data());
    for (int e = 0; e < 256; ++e) {
        const Rgb6 c = machine->vga.dac()[e];
        ASSERT_EQ(c.r, colours[3 * e]) << e;
        ASSERT_EQ(c.g, colours[3 * e + 1]) << e;
        ASSERT_EQ(c.b, colours[3 * e + 2]) << e;
    }
    save_palette();
    EXPECT_EQ(std::memcmp(saved_palette, colours.data(), 768), 0);

    // A mode set loads the default colours; restore_palette brings the saved ones back.
    set_video_mode(0x13);
    ASSERT_NE(machine->vga.dac()[1].r, colours[3]);
    restore_palette();
    for (int e = 0; e < 256; ++e) {
        const Rgb6 c = machine->vga.dac()[e];
        ASSERT_EQ(c.r, colours[3 * e]) << e;
        ASSERT_EQ(c.g, colours[3 * e + 1]) << e;
        ASSERT_EQ(c.b, colours[3 * e + 2]) << e;
    }
}

TEST_F(Draw, PaletteFromConventionalMemory)
{
    for (int i = 0; i < 768; ++i)
        poke8(0x2000, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(63 - i % 64));
    set_palette_at(0x2000, 0);
    save_palette();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(saved_palette[i], 63 - i % 64) << i;
}

}  // namespace
