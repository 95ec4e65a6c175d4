// The text screen as terminal text: code page 437 glyphs as UTF-8, colours as ANSI.
#include <gtest/gtest.h>

#include "host/terminal_screen.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "support/test_machine.h"

namespace {

void put(int row, int col, std::uint8_t c, std::uint8_t a)
{
    poke8(text_screen, static_cast<std::uint16_t>((row * 80 + col) * 2), c);
    poke8(text_screen, static_cast<std::uint16_t>((row * 80 + col) * 2 + 1), a);
}

TEST(TerminalScreen, GlyphsRowsAndTrimming)
{
    TestMachine m;
    set_video_mode(0x03);
    put(1, 2, 'A', 0x07);
    put(1, 3, 0xDB, 0x07);  // full block
    put(1, 4, 0x1E, 0x07);  // triangle up
    put(3, 0, 0xFE, 0x07);
    put(24, 0, 'Z', 0x07);  // below the last row asked for
    EXPECT_EQ(text_screen_for_terminal(*m, 22, false), "\n  A█▲\n\n■\n");
}

TEST(TerminalScreen, AttributesBecomeAnsiColours)
{
    TestMachine m;
    set_video_mode(0x03);
    put(0, 0, 'x', 0x1E);  // yellow on blue
    put(0, 1, 'y', 0xCF);  // bright white on red, blinking
    EXPECT_EQ(text_screen_for_terminal(*m, 22, true), "\x1b[0;93;44mx\x1b[0;97;41;5my\x1b[0m\n");
    put(0, 5, ' ', 0x10);  // a blank on blue still shows
    EXPECT_NE(text_screen_for_terminal(*m, 22, false).find("xy   "), std::string::npos);
}

}  // namespace
