// The text screen as the window and the screenshots show it: glyph cells, the 16 colours
// through the attribute controller and the DAC, blinking characters and the cursor.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "host/render/cp437_font.h"
#include "host/render/screen_image.h"
#include "host/render/text_mode.h"
#include "support/test_machine.h"

namespace {

struct Pixel {
    std::uint8_t r, g, b;
    bool operator==(const Pixel&) const = default;
};

Pixel at(const RgbImage& img, int x, int y)
{
    const std::uint8_t* p = img.rgb.data() + (y * img.width + x) * 3;
    return Pixel{p[0], p[1], p[2]};
}

void put_cell(Machine& m, int row, int col, std::uint8_t code, std::uint8_t attr)
{
    std::uint8_t* cell = m.memory.data() + 0xB8000 + (row * 80 + col) * 2;
    cell[0] = code;
    cell[1] = attr;
}

// Every pixel of the cell has this colour.
void expect_cell_filled(const RgbImage& img, int row, int col, Pixel want, const std::string& what)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(img, col * 8 + x, row * 16 + y), want)
                << what << " at cell " << row << "," << col << " pixel " << x << "," << y;
}

std::string edge_pattern(const std::uint8_t* g, char edge)
{
    std::string s;
    for (int i = 0; i < (edge == 'U' || edge == 'D' ? 8 : 16); ++i) {
        bool lit = false;
        if (edge == 'U') lit = g[0] & (0x80 >> i);
        if (edge == 'D') lit = g[15] & (0x80 >> i);
        if (edge == 'L') lit = g[i] & 0x80;
        if (edge == 'R') lit = g[i] & 0x01;
        s.push_back(lit ? '#' : '.');
    }
    return s;
}

}  // namespace

TEST(TextMode, ColoursComeThroughTheAttributeControllerAndTheDac)
{
    TestMachine m;
    m->vga.set_mode(0x03, m->memory);
    struct Case {
        std::uint8_t attr;
        Pixel fg, bg;
    };
    // Foreground on a full block, background on a blank. Brown is entry 0x14 (dark yellow
    // with the green halved), the bright colours are entries 0x38 to 0x3F.
    const Case cases[] = {
        {0x07, {0xAA, 0xAA, 0xAA}, {0, 0, 0}},    {0x1E, {0xFF, 0xFF, 0x55}, {0, 0, 0xAA}},
        {0x46, {0xAA, 0x55, 0x00}, {0xAA, 0, 0}}, {0x78, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}},
        {0x2D, {0xFF, 0x55, 0xFF}, {0, 0xAA, 0}}, {0x6F, {0xFF, 0xFF, 0xFF}, {0xAA, 0x55, 0x00}},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        put_cell(*m, 1, 2 * i, 0xDB, cases[i].attr);
        put_cell(*m, 1, 2 * i + 1, ' ', cases[i].attr);
    }
    const RgbImage img = render_text_mode(*m, true, false);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 400);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const std::string what = "attribute " + std::to_string(cases[i].attr);
        expect_cell_filled(img, 1, 2 * i, cases[i].fg, what + " foreground");
        expect_cell_filled(img, 1, 2 * i + 1, cases[i].bg, what + " background");
    }
    // A freshly set text mode is blanks in light grey on black.
    expect_cell_filled(img, 24, 79, Pixel{0, 0, 0}, "cleared screen");

    // The DAC decides: turning entry 1 (blue) to 6-bit (63, 32, 0) turns every blue cell.
    m->vga.set_dac_entry(0x01, Rgb6{63, 32, 0});
    expect_cell_filled(render_text_mode(*m, true, false), 1, 3, Pixel{0xFF, 0x82, 0x00},
                       "blue background after a DAC change");
}

TEST(TextMode, GlyphsDrawInTheForegroundOverTheBackground)
{
    TestMachine m;
    m->vga.set_mode(0x03, m->memory);
    put_cell(*m, 5, 10, 0xDC, 0x1C);  // lower half block, light red on blue
    put_cell(*m, 5, 11, 0xDD, 0x1C);  // left half block
    put_cell(*m, 5, 12, 'A', 0x1C);
    const RgbImage img = render_text_mode(*m, true, false);
    const Pixel red{0xFF, 0x55, 0x55}, blue{0, 0, 0xAA};
    EXPECT_EQ(at(img, 80, 80 + 7), blue);
    EXPECT_EQ(at(img, 80, 80 + 8), red);
    EXPECT_EQ(at(img, 87, 80 + 15), red);
    EXPECT_EQ(at(img, 88 + 3, 80), red);
    EXPECT_EQ(at(img, 88 + 4, 80), blue);
    // The letter has both colours and matches its glyph pixel for pixel.
    const std::uint8_t* g = cp437_glyph('A');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(at(img, 96 + x, 80 + y), (g[y] & (0x80 >> x)) ? red : blue) << x << "," << y;
}

TEST(TextMode, BlinkingCharactersLoseTheirForegroundInTheOffPhase)
{
    TestMachine m;
    m->vga.set_mode(0x03, m->memory);
    put_cell(*m, 0, 0, 0xDB, 0x9E);  // blinking yellow on blue
    put_cell(*m, 0, 1, 0xDB, 0x1E);  // the same without blink
    const Pixel yellow{0xFF, 0xFF, 0x55}, blue{0, 0, 0xAA};
    const RgbImage on = render_text_mode(*m, true, false);
    const RgbImage off = render_text_mode(*m, false, false);
    expect_cell_filled(on, 0, 0, yellow, "blink on phase");
    expect_cell_filled(off, 0, 0, blue, "blink off phase: background only, not bright");
    expect_cell_filled(off, 0, 1, yellow, "steady cell in the off phase");
}

TEST(TextMode, CursorIsAnUnderlineInTheCellsForeground)
{
    TestMachine m;
    m->vga.set_mode(0x03, m->memory);
    put_cell(*m, 3, 5, ' ', 0x1A);
    m->vga.set_cursor(3, 5);
    const Pixel green{0x55, 0xFF, 0x55}, blue{0, 0, 0xAA};
    const RgbImage shown = render_text_mode(*m, true, true);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(at(shown, 40 + x, 48 + 13), blue);
        EXPECT_EQ(at(shown, 40 + x, 48 + 14), green);
        EXPECT_EQ(at(shown, 40 + x, 48 + 15), green);
    }
    expect_cell_filled(render_text_mode(*m, true, false), 3, 5, blue, "cursor in its off phase");

    // Placed below the 25 rows (the help screen puts it on row 26) it shows nowhere.
    m->vga.set_cursor(26, 39);
    const RgbImage hidden = render_text_mode(*m, true, true);
    const RgbImage none = render_text_mode(*m, true, false);
    EXPECT_EQ(hidden.rgb, none.rgb);
    m->vga.set_cursor(25, 0);
    EXPECT_EQ(render_text_mode(*m, true, true).rgb, none.rgb);
}

TEST(TextMode, ScreenshotsOfTextModeAre640By400)
{
    TestMachine m;
    m->vga.set_mode(0x03, m->memory);
    const RgbImage img = render_screen(*m);
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 400);
    m->vga.set_mode(0x13, m->memory);
    EXPECT_EQ(render_screen(*m).width, 320);
}

TEST(TextMode, BlinkPhasesFollowTheRetraceFrames)
{
    // A frame is 1/70 s of machine time; the cursor toggles every 8 frames, blinking
    // characters every 16.
    struct Case {
        double frame;
        bool characters, cursor;
    };
    const Case cases[] = {{0.5, true, true},    {7.5, true, true},   {8.5, true, false},
                          {15.5, true, false},  {16.5, false, true}, {24.5, false, false},
                          {31.5, false, false}, {32.5, true, true},  {1000.5, true, false}};
    for (const Case& c : cases) {
        const auto clock = static_cast<std::uint64_t>(c.frame * 1'193'182.0 / 70.0);
        const BlinkPhase p = blink_phase_at(clock);
        EXPECT_EQ(p.characters_visible, c.characters) << "frame " << c.frame;
        EXPECT_EQ(p.cursor_visible, c.cursor) << "frame " << c.frame;
    }
}

TEST(Cp437Font, DrawsTheCharactersTheScreensUse)
{
    std::vector<int> codes = {0x10, 0x11, 0x1E, 0x1F, 0xFE};
    for (int c = 0x21; c < 0x7F; ++c) codes.push_back(c);
    for (int c = 0xB0; c <= 0xDF; ++c) codes.push_back(c);
    for (int c : codes) {
        EXPECT_TRUE(cp437_has_glyph(static_cast<std::uint8_t>(c))) << std::hex << c;
        const std::uint8_t* g = cp437_glyph(static_cast<std::uint8_t>(c));
        int lit = 0;
        for (int y = 0; y < 16; ++y) lit += __builtin_popcount(g[y]);
        EXPECT_GT(lit, 0) << "glyph " << std::hex << c << " is empty";
    }
    // Letters and digits stay clear of the cursor rows and of column 7, so neighbouring
    // cells do not touch.
    for (int c = '0'; c <= 'z'; ++c) {
        const std::uint8_t* g = cp437_glyph(static_cast<std::uint8_t>(c));
        EXPECT_EQ(g[15], 0) << static_cast<char>(c);
        if (std::isalnum(c)) {
            for (int y = 0; y < 16; ++y) EXPECT_EQ(g[y] & 1, 0) << static_cast<char>(c);
        }
    }
    // Distinct letters look distinct.
    for (int a = 'A'; a <= 'z'; ++a) {
        for (int b = a + 1; b <= 'z'; ++b) {
            if (!std::isalpha(a) || !std::isalpha(b)) continue;
            EXPECT_NE(0, std::memcmp(cp437_glyph(static_cast<std::uint8_t>(a)),
                                     cp437_glyph(static_cast<std::uint8_t>(b)), 16))
                << static_cast<char>(a) << " " << static_cast<char>(b);
        }
    }
}

TEST(Cp437Font, BoxDrawingLinesMeetTheCellEdgesWhereTheyJoin)
{
    // The arms of 0xB3 to 0xDA, up, down, left, right: '-' none, 's' single, 'd' double.
    const char* arms[] = {"ss--", "sss-", "ssd-", "dds-", "-ds-", "-sd-", "ddd-", "dd--",
                          "-dd-", "d-d-", "d-s-", "s-d-", "-ss-", "s--s", "s-ss", "-sss",
                          "ss-s", "--ss", "ssss", "ss-d", "dd-s", "d--d", "-d-d", "d-dd",
                          "-ddd", "dd-d", "--dd", "dddd", "s-dd", "d-ss", "-sdd", "-dss",
                          "d--s", "s--d", "-s-d", "-d-s", "ddss", "ssdd", "s-s-", "-s-s"};
    // The pattern on an edge: vertical lines across the top and bottom edges (8 pixels),
    // horizontal lines across the left and right edges (16 pixels).
    const std::string v_none = "........", v_single = "...##...", v_double = "..#..#..";
    const std::string h_none(16, '.');
    std::string h_single = h_none, h_double = h_none;
    h_single[7] = '#';
    h_double[5] = h_double[9] = '#';
    for (int i = 0; i < 40; ++i) {
        const std::uint8_t* g = cp437_glyph(static_cast<std::uint8_t>(0xB3 + i));
        const char edges[] = {'U', 'D', 'L', 'R'};
        for (int e = 0; e < 4; ++e) {
            const bool vertical = e < 2;
            const char w = arms[i][e];
            const std::string& want = w == '-'   ? (vertical ? v_none : h_none)
                                      : w == 's' ? (vertical ? v_single : h_single)
                                                 : (vertical ? v_double : h_double);
            EXPECT_EQ(edge_pattern(g, edges[e]), want)
                << "code " << std::hex << 0xB3 + i << " edge " << edges[e];
        }
    }
    // Where double lines meet, the channels stay open: the middle of 0xCE is empty.
    const std::uint8_t* cross = cp437_glyph(0xCE);
    for (int y = 6; y <= 8; ++y) EXPECT_EQ(cross[y] & 0x18, 0) << y;
    // Single lines cross: 0xC5 is lit in its middle.
    EXPECT_NE(cp437_glyph(0xC5)[7] & 0x18, 0);
}

TEST(Cp437Font, AccentedLettersAreTheirLetterWithAMarkAbove)
{
    struct Case {
        std::uint8_t code;
        char base;
    };
    // Small letters keep rows 4 to 15 of their letter; capitals rows 2 to 15.
    const Case cases[] = {{0x81, 'u'}, {0x82, 'e'}, {0x84, 'a'}, {0x94, 'o'}, {0xA4, 'n'},
                          {0x8E, 'A'}, {0x90, 'E'}, {0x99, 'O'}, {0x9A, 'U'}, {0xA5, 'N'}};
    for (const Case& c : cases) {
        const std::uint8_t* g = cp437_glyph(c.code);
        const std::uint8_t* base = cp437_glyph(static_cast<std::uint8_t>(c.base));
        const int first = std::isupper(static_cast<unsigned char>(c.base)) ? 2 : 4;
        EXPECT_EQ(0, std::memcmp(g + first, base + first, 16 - first)) << std::hex << int(c.code);
        int mark = 0;
        for (int y = 0; y < first; ++y) mark += g[y] != base[y];
        EXPECT_GT(mark, 0) << "no accent on " << std::hex << int(c.code);
    }
    // The cedilla hangs below the C.
    EXPECT_NE(cp437_glyph(0x80)[13], 0);
    EXPECT_EQ(0, std::memcmp(cp437_glyph(0x80), cp437_glyph('C'), 12));
}
