// The crunched text screens: the renderer's codes and its limits, the help screen cell by
// cell, the closing screen's promise to the prompt, and the help flow between the menu
// and text mode.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/menu.h"
#include "app/text_screens.h"
#include "gfx/sprites.h"
#include "support/menu_fixture.h"
#include "support/scripted_input.h"

namespace {

// Checks the crunched-screen renderer by drawing into a test machine's text memory and reading
// back character and attribute pairs. The code tests paint the screen and the bytes behind it with
// a sentinel, render a code list behind a two-byte count and compare every cell, so a stray write
// shows as plainly as a missing one. The help screen is compared with a 2,000-cell table built
// here; the closing screen is searched for its text and its untouched rows. The flow tests run
// show_help, or the menu that opens it, against input timed in milliseconds.
constexpr std::uint8_t sentinel_char = 0xB1, sentinel_attr = 0x5A;
constexpr int screen_bytes = 4000;
constexpr int guard_bytes = 4096 + 256;  // checked beyond the 4,000 bytes of the screen

// Equality covers both bytes, so a right character in a wrong colour still counts as a wrong cell.
struct Cell {
    std::uint8_t ch, attr;
    bool operator==(const Cell&) const = default;
};

// Fills the text screen and the memory after it with a sentinel, then renders the codes
// with their count in front (or the count given).
void render_codes(const std::vector<std::uint8_t>& codes, int count = -1)
{
    // Each step paints one cell: 4,352 bytes make 2,176 cells, of which 2,000 to 2,175 lie behind
    // the screen. A blank drawn by the renderer is still seen as written, since 0x20 differs from
    // the sentinel character.
    for (int i = 0; i < guard_bytes; i += 2) {
        poke8(text_screen, static_cast<std::uint16_t>(i), sentinel_char);
        poke8(text_screen, static_cast<std::uint16_t>(i + 1), sentinel_attr);
    }
    // Any negative count means the list's own size. A smaller count leaves the extra bytes in the
    // buffer, so a renderer that reads too far finds real codes there and draws something the test
    // can see.
    const auto n = static_cast<std::uint16_t>(count < 0 ? codes.size() : count);
    // The count goes low byte first: 901 codes (0x0385) are stored as 0x85, 0x03.
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(n),
                                       static_cast<std::uint8_t>(n >> 8)};
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    // The screen only points into the local vector, so it must not be kept after this call.
    render_crunched(CrunchedScreen{bytes.data()});
}

Cell cell(int index)
{
    // A cell is its character byte followed by its attribute byte. Row 1, column 0 is index 80, so
    // it reads offsets 160 and 161.
    return {peek8(text_screen, static_cast<std::uint16_t>(2 * index)),
            peek8(text_screen, static_cast<std::uint16_t>(2 * index + 1))};
}

std::vector<std::uint8_t> text(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Cells written, as (index, cell); everything else must still be the sentinel, and so must
// the memory behind the screen.
using Written = std::vector<std::pair<int, Cell>>;

// Pairs are applied in order, so a later one replaces an earlier one for the same cell. Indexes
// are not checked and must stay below 2,176.
void expect_only(const Written& want, const std::string& what)
{
    std::vector<Cell> expected(guard_bytes / 2, Cell{sentinel_char, sentinel_attr});
    for (const auto& [i, c] : want) expected[i] = c;
    int wrong = 0;
    for (int i = 0; i < guard_bytes / 2; ++i) {
        if (cell(i) == expected[i]) continue;
        // Only the first five wrong cells are printed, which keeps a shifted picture from flooding
        // the log; one is enough to fail the test.
        if (++wrong <= 5)
            ADD_FAILURE() << what << ": cell " << i << " (row " << i / 80 << ", column " << i % 80
                          << ") is " << int(cell(i).ch) << "/" << int(cell(i).attr) << ", want "
                          << int(expected[i].ch) << "/" << int(expected[i].attr);
    }
}

Written run_of(int first, int count, std::uint8_t ch, std::uint8_t attr)
{
    Written w;
    for (int i = 0; i < count; ++i) w.push_back({first + i, Cell{ch, attr}});
    return w;
}

Written operator+(Written a, const Written& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The help screen as its cell table describes it.
std::array<Cell, 2000> help_cells()
{
    std::array<Cell, 2000> s;
    s.fill(Cell{0x20, 0x78});
    // Returns the column just after the text, so that the result can go straight to blanks_to_78
    // as its starting column.
    auto put = [&](int row, int col, const std::string& t, std::uint8_t attr) {
        for (std::size_t i = 0; i < t.size(); ++i)
            s[row * 80 + col + i] = Cell{static_cast<std::uint8_t>(t[i]), attr};
        return col + static_cast<int>(t.size());
    };
    // Stops at 78 because column 79 holds the right edge of the frame; a start beyond 78 writes
    // nothing.
    auto blanks_to_78 = [&](int row, int from, std::uint8_t attr) {
        for (int col = from; col <= 78; ++col) s[row * 80 + col] = Cell{0x20, attr};
    };
    for (int col = 1; col <= 78; ++col) {
        s[col] = Cell{0xDC, 0x78};
        s[24 * 80 + col] = Cell{0xDF, 0x78};
    }
    s[0] = s[79] = s[24 * 80] = s[24 * 80 + 79] = Cell{0xFE, 0x78};
    for (int row = 1; row <= 23; ++row) {
        s[row * 80] = Cell{0xDE, 0x78};
        s[row * 80 + 79] = Cell{0xDD, 0x78};
    }
    const struct {
        int row;
        const char* t;
        std::uint8_t attr;
    } lines[] = {
        {2, "Single capture toggle: Single video capture mode.", 0x70},
        {3, "Sequence capture toggle: Multiple capture mode.", 0x70},
        {7, "Horizontal: Flips capture sideways.", 0x70},
        {9, "Save Picture: Save current capture from buffer memory.", 0x70},
        {10, "Warning: Automatically overwrites files with duplicate names.", 0x7C},
        {13, "Capture bar: Activate capture mode.", 0x70},
        {15, "Key features available in capture mode:", 0x78},
    };
    // The padding takes the colour of the text, not the 0x78 of the empty rows. On row 13 the 35
    // characters fill columns 7 to 41 and the blanks run from 42 to 78.
    for (const auto& l : lines) blanks_to_78(l.row, put(l.row, 7, l.t, l.attr), l.attr);
    put(5, 7, "R", 0x74);
    put(5, 8, "G", 0x72);
    put(5, 9, "B", 0x71);
    blanks_to_78(5, put(5, 10, ": Red, Green, and Blue color filter capture mode.", 0x70), 0x70);
    // The text starts at column 8, so column 7 keeps the 0x78 of the initial fill; row 19 is built
    // the same way.
    blanks_to_78(17, put(17, 8, "\x1E", 0x70), 0x70);
    // Five characters fill columns 7 to 11, two trailing blanks included, so the 0x78 text has to
    // start at column 12. In rows 21 and 22 the key takes three cells and the text starts at 10.
    put(18, 7, "\x11 \x10  ", 0x70);
    blanks_to_78(18, put(18, 12, "Arrow keys move screen around.", 0x78), 0x78);
    blanks_to_78(19, put(19, 8, "\x1F", 0x70), 0x70);
    put(21, 7, "+  ", 0x70);
    blanks_to_78(21, put(21, 10, "Boost screen brightness.", 0x78), 0x78);
    put(22, 7, "-  ", 0x70);
    blanks_to_78(22, put(22, 10, "Subtract brightness boost.", 0x78), 0x78);
    return s;
}

std::uint16_t count_of(const CrunchedScreen& screen)
{
    return static_cast<std::uint16_t>(screen.bytes[0] | screen.bytes[1] << 8);
}

}  // namespace

TEST(RenderCrunched, CodesTable)
{
    TestMachine m;
    struct CodeCase {
        const char* name;
        std::vector<std::uint8_t> codes;
        Written want;
    };
    // Colour codes change only their own part of the attribute. In the second case 0x1B, 0x13,
    // 0x02 and 0x05 take it from 0x00 through 0x80, 0xB0 and 0xB2 to 0xB5. Repeat counts are
    // stored one less than the cells drawn, so 0x18 after 0x19 gives 25 blanks and is not read as
    // a new line.
    const CodeCase cases[] = {
        {"characters before any colour code are black on black",
         text("AB"),
         {{0, {'A', 0x00}}, {1, {'B', 0x00}}}},
        {"foreground keeps background and blink",
         {0x1B, 0x13, 0x02, 0x05, 'A'},
         {{0, {'A', 0xB5}}}},
        {"background keeps foreground and blink",
         {0x0E, 0x1B, 0x14, 'A', 0x17, 'B'},
         {{0, {'A', 0xCE}}, {1, {'B', 0xFE}}}},
        {"two blink codes leave the bit as it was",
         {0x0E, 0x1B, 0x1B, 'A', 0x1B, 'B'},
         {{0, {'A', 0x0E}}, {1, {'B', 0x8E}}}},
        {"a blanks count of 0x18 writes 25 cells, no new line",
         {0x07, 0x19, 0x18, 'X'},
         run_of(0, 25, ' ', 0x07) + Written{{25, {'X', 0x07}}}},
        {"0x19 with count 0 writes one blank",
         {0x07, 0x19, 0x00, 'X'},
         {{0, {' ', 0x07}}, {1, {'X', 0x07}}}},
        {"0x1A with count 0 writes one cell",
         {0x0F, 0x1A, 0x00, '*', 'X'},
         {{0, {'*', 0x0F}}, {1, {'X', 0x0F}}}},
        {"0x1A with count 255 writes 256 cells",
         {0x0F, 0x1A, 0xFF, '*', 'X'},
         run_of(0, 256, '*', 0x0F) + Written{{256, {'X', 0x0F}}}},
        {"0x1A repeats any byte, codes and arrows included",
         {0x0A, 0x1A, 0x01, 0x18, 0x1A, 0x00, 0x1B, 0x1A, 0x00, 0x10},
         {{0, {0x18, 0x0A}}, {1, {0x18, 0x0A}}, {2, {0x1B, 0x0A}}, {3, {0x10, 0x0A}}}},
        {"codes 0x1C to 0x1F use one byte and change nothing",
         {0x0C, 'A', 0x1C, 'B', 0x1D, 'C', 0x1E, 'D', 0x1F, 'E'},
         {{0, {'A', 0x0C}},
          {1, {'B', 0x0C}},
          {2, {'C', 0x0C}},
          {3, {'D', 0x0C}},
          {4, {'E', 0x0C}}}},
        {"a new line goes to the start of the next row",
         cat({{0x07}, text("ab"), {0x18}, text("c")}),
         {{0, {'a', 0x07}}, {1, {'b', 0x07}}, {80, {'c', 0x07}}}},
        {"a line of 90 cells runs on; the new line goes below its first row",
         cat({{0x07, 0x1A, 89, 'L', 0x18}, text("N")}),
         run_of(0, 90, 'L', 0x07) + Written{{80, {'N', 0x07}}}},
        {"characters from 0x80 up are characters",
         {0x07, 0x80, 0xFF},
         {{0, {0x80, 0x07}}, {1, {0xFF, 0x07}}}},
        {"a count of 0 draws nothing", {}, {}},
    };
    for (const auto& c : cases) {
        // Every case repaints the sentinel first, so cases do not depend on their order.
        render_codes(c.codes);
        expect_only(c.want, c.name);
    }
}

TEST(RenderCrunched, StopsCleanlyAtTheCountAndAtTheEndOfTheScreen)
{
    TestMachine m;
    struct LimitCase {
        const char* name;
        std::vector<std::uint8_t> codes;
        int count;
        Written want;
    };
    // Each run draws 256 cells, so eight ask for 2,048. The last 48 would land in the guard cells
    // if the renderer did not stop at cell 2,000.
    std::vector<std::uint8_t> eight_long_runs = {0x07};
    for (int i = 0; i < 8; ++i) eight_long_runs.insert(eight_long_runs.end(), {0x1A, 0xFF, 'Z'});
    // At 160 bytes a row, 900 new lines amount to 144,000 bytes, more than a 16-bit offset can
    // hold. The closing X shows whether the position came back into view.
    std::vector<std::uint8_t> many_lines(900, 0x18);
    many_lines.push_back('X');
    std::vector<std::uint8_t> last_row = std::vector<std::uint8_t>(24, 0x18);
    last_row.insert(last_row.end(), {0x07, 0x1A, 0x59, 'W'});  // 90 cells from row 24 on
    // A count of -1 uses the whole list. The shorter counts cut a code off from its operands, and
    // the operands still follow in memory: with count 4, the '*' after 0x1A 0x03 must not be
    // fetched.
    const LimitCase cases[] = {
        {"2,048 cells fill the screen and stop", eight_long_runs, -1, run_of(0, 2000, 'Z', 0x07)},
        {"900 new lines do not wrap to the top", many_lines, -1, {}},
        {"a run from row 24 stops at its last cell", last_row, -1, run_of(1920, 80, 'W', 0x07)},
        {"0x1A with only its count inside the count",
         {0x07, 'A', 0x1A, 0x03, '*'},
         4,
         {{0, {'A', 0x07}}}},
        {"0x1A with no operand inside the count",
         {0x07, 'A', 0x1A, 0x03, '*'},
         3,
         {{0, {'A', 0x07}}}},
        {"0x19 with no operand inside the count", {0x07, 'A', 0x19, 0x03}, 3, {{0, {'A', 0x07}}}},
        {"bytes past the count are not codes", {0x07, 'A', 'B', 'C'}, 2, {{0, {'A', 0x07}}}},
    };
    for (const auto& c : cases) {
        render_codes(c.codes, c.count);
        expect_only(c.want, c.name);
    }
}

TEST(HelpScreen, RendersTheCellTableToTheByte)
{
    TestMachine m;
    set_video_mode(0x03);
    render_crunched(help_screen);
    const auto want = help_cells();
    int wrong = 0;
    // No sentinel is needed here, because the table gives a wanted value for each of the 2,000
    // cells, blanks included.
    for (int i = 0; i < 2000; ++i) {
        if (cell(i) == want[i]) continue;
        if (++wrong <= 10)
            ADD_FAILURE() << "row " << i / 80 << ", column " << i % 80 << ": " << int(cell(i).ch)
                          << "/0x" << std::hex << int(cell(i).attr) << ", want " << std::dec
                          << int(want[i].ch) << "/0x" << std::hex << int(want[i].attr);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(count_of(help_screen), 655);
}

TEST(HelpScreen, EndsExactlyPastRow24)
{
    // Cut the codes after each of their new lines and add one character: after the k-th it
    // lands at the start of row k; after the 25th, the last code, it lands past the screen.
    TestMachine m;
    const std::uint16_t n = count_of(help_screen);
    const std::uint8_t* codes = help_screen.bytes + 2;
    std::vector<int> new_line_ends;
    for (int i = 0; i < n;) {
        const std::uint8_t b = codes[i];
        // Operands are skipped along with their code, because a count or a repeated character may
        // itself be 0x18 and would otherwise be taken for a new line.
        const int used = b == 0x19 ? 2 : b == 0x1A ? 3 : 1;
        i += used;
        // Stores the index just past the new line, so a cut made there still includes it.
        if (b == 0x18) new_line_ends.push_back(i);
    }
    ASSERT_EQ(new_line_ends.size(), 25u);
    EXPECT_EQ(new_line_ends.back(), n) << "the 25th new line is the last code";
    for (int k = 1; k <= 25; ++k) {
        std::vector<std::uint8_t> cut(codes, codes + new_line_ends[k - 1]);
        cut.push_back('@');
        render_codes(cut);
        // -1 means the marker was not drawn at all. The search covers the guard cells too, so a
        // marker written just behind the screen, at cell 2,000, would also be found.
        int found = -1;
        for (int i = 0; i < guard_bytes / 2; ++i)
            if (cell(i).ch == '@') found = i;
        // After the third new line the marker belongs at cell 240.
        EXPECT_EQ(found, k < 25 ? k * 80 : -1) << "after new line " << k;
    }
}

TEST(ClosingScreen, NamesTheProgramAndLeavesTheRowsOfThePrompt)
{
    TestMachine m;
    // The codes are copied without their count so that render_codes can paint the sentinel first;
    // cells that still hold it afterwards were never written.
    std::vector<std::uint8_t> codes(closing_screen.bytes + 2,
                                    closing_screen.bytes + 2 + count_of(closing_screen));
    render_codes(codes);
    std::string shown;
    int visible = 0;
    for (int i = 0; i < 2000; ++i) {
        const Cell c = cell(i);
        if (c == Cell{sentinel_char, sentinel_attr}) continue;
        // Rows 23 and 24 must stay unwritten, even by blanks.
        EXPECT_LT(i / 80, 23) << "row " << i / 80 << ", column " << i % 80;
        shown.push_back(static_cast<char>(c.ch));
        // A character counts as visible only if its foreground differs from its background. The
        // background has three bits, as bit 7 is blink: 0x07 shows, 0x11 does not.
        visible += c.ch != ' ' && (c.attr & 0x0F) != ((c.attr >> 4) & 0x07);
    }
    EXPECT_NE(shown.find("FRAMEGET"), std::string::npos);
    EXPECT_GT(visible, 20);
    for (int i = 2000; i < guard_bytes / 2; ++i)
        ASSERT_EQ(cell(i), (Cell{sentinel_char, sentinel_attr})) << "cell " << i;
}

TEST(ShowHelp, OpenedByAClickStaysWhileHeldClosesOnANewPressAndTheMenuIgnoresThatPress)
{
    TestMachine m;
    prepare_menu_machine(m);
    struct Seen {
        std::uint8_t mode, border;
        bool pointer_visible;
        int clicks;
    };
    std::vector<Seen> seen;
    auto look = [&](double ms) {
        return call_at(ms, [&](Machine& mm) {
            seen.push_back({mm.vga.mode(), mm.vga.border(), mm.mouse.visible(), click_tones(mm)});
        });
    };
    // These start false, so a scripted call that never runs fails its check.
    bool text_cursor_hidden = false, help_shown = false, palette_back = false, menu_back = false;
    ScriptedInput input(*m, {move_at(5, 25, 180), press_at(10, left_button), look(100),
                             call_at(110,
                                     [&](Machine& mm) {
                                         // Text rows run from 0 to 24, so a cursor at row 26 is
                                         // off the screen.
                                         text_cursor_hidden = mm.vga.cursor_row() == 26 &&
                                                              mm.vga.cursor_column() == 39;
                                         help_shown = cell(2 * 80 + 7) == Cell{'S', 0x70};
                                     }),
                             look(250), release_at(300, left_button), look(400),
                             press_at(500, left_button), look(800),
                             call_at(810,
                                     [&](Machine& mm) {
                                         palette_back = dac_is_saved_palette(mm);
                                         menu_back = box_at(19, 51) == 1 &&
                                                     screen_pixel(200, 20) == menu_pixel(200, 20);
                                     }),
                             release_at(900, left_button), stop_at(1000)});
    // The tones: the click as help opens, still in graphics mode; the noise as it closes,
    // still in text mode.
    std::vector<std::uint8_t> mode_at_tone;
    bool was_on = false;
    // Records the video mode only when the speaker goes from off to on, so a tone that lasts over
    // several calls is counted once.
    input.watch = [&](Machine& mm, CallKind) {
        const bool on = mm.timer.speaker_on();
        if (on && !was_on) mode_at_tone.push_back(mm.vga.mode());
        was_on = on;
    };
    // The stop at 1000 ms arrives as HostStop and is caught here so that the checks can run.
    try {
        menu_entry();
    } catch (const HostStop&) {
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].mode, 0x03);
    EXPECT_EQ(seen[0].border, 1);
    EXPECT_FALSE(seen[0].pointer_visible);
    EXPECT_EQ(seen[0].clicks, 1);
    EXPECT_TRUE(text_cursor_hidden);
    EXPECT_TRUE(help_shown);
    EXPECT_EQ(seen[1].mode, 0x03) << "the button that opened it is still held";
    EXPECT_EQ(seen[2].mode, 0x03) << "released: help stays";
    EXPECT_EQ(seen[3].mode, 0x13) << "a new press closed it";
    EXPECT_EQ(seen[3].border, menu_border_colour);
    EXPECT_TRUE(seen[3].pointer_visible);
    // The second press is still held at 800 ms, with the menu back, and no second click tone may
    // have sounded.
    EXPECT_EQ(seen[3].clicks, 1) << "the press that closed help does not open it again";
    EXPECT_TRUE(palette_back) << "the menu's colours are saved_palette";
    EXPECT_TRUE(menu_back);
    ASSERT_GE(mode_at_tone.size(), 2u);
    EXPECT_EQ(mode_at_tone.front(), 0x13);
    EXPECT_EQ(mode_at_tone[1], 0x03);
    EXPECT_EQ(mode_at_tone.size(), 31u) << "click_tone, then the 30 tones of noise_burst";
    EXPECT_EQ(m->vga.mode(), 0x13);
    EXPECT_EQ(click_tones(*m), 1);
}

TEST(ShowHelp, AnyButtonPressedAfterTheOpeningOneClosesIt)
{
    for (const std::uint16_t button : {left_button, right_button, middle_button}) {
        TestMachine m;
        prepare_menu_machine(m);
        mouse_show();  // as the menu calls it: pointer shown
        // The stop at 400 ms is a limit: if help failed to close, HostStop would leave show_help
        // uncaught and fail the test.
        ScriptedInput input(*m, {press_at(100, button), release_at(150, button), stop_at(400)});
        show_help();
        EXPECT_GE(m->now(), at_ms(100)) << button;
        // Returning before the release at 150 ms proves that the press itself closes help.
        EXPECT_LT(m->now(), at_ms(150)) << button;
        // The latch stays set because the button is still down on return; the menu must not take
        // it for a new click.
        EXPECT_EQ(app.click_latch, 1) << button;
        EXPECT_EQ(m->vga.mode(), 0x13) << button;
        EXPECT_TRUE(dac_is_saved_palette(*m)) << button;
        // The counter has to be hidden by exactly one step, so that a single mouse_show by the
        // caller brings the pointer back.
        EXPECT_EQ(m->mouse.show_counter(), -1) << button << ": the pointer left hidden";
    }
}

TEST(ShowHelp, AKeyClosesItAndIsUsedUpButScanCodeZeroDoesNot)
{
    TestMachine m;
    prepare_menu_machine(m);
    std::uint8_t mode_after_alt_digits = 0;
    // Starts at 9 so that the expected 0 can come only from the scripted call.
    std::size_t waiting_after_alt_digits = 9;
    ScriptedInput input(*m, {key_at(10, 0x00, 'A'),
                             call_at(50,
                                     [&](Machine& mm) {
                                         mode_after_alt_digits = mm.vga.mode();
                                         waiting_after_alt_digits = mm.keyboard.size();
                                     }),
                             key_at(60, 0x2E, 'c'), stop_at(400)});
    show_help();
    EXPECT_EQ(mode_after_alt_digits, 0x03);
    EXPECT_EQ(waiting_after_alt_digits, 0u) << "the scan code 0 key is used up";
    EXPECT_GE(m->now(), at_ms(60));
    EXPECT_EQ(m->keyboard.size(), 0u) << "the key that closed help does nothing else";
    EXPECT_EQ(m->vga.mode(), 0x13);
    EXPECT_EQ(app.click_latch, 1);
}

TEST(ShowHelp, KeysWaitWhileAButtonIsDown)
{
    TestMachine m;
    prepare_menu_machine(m);
    std::uint8_t mode_while_held = 0;
    std::size_t waiting_while_held = 9;
    // The right button is down from before help opened, as after a click.
    m->mouse.press(right_button);
    // The key arrives at 20 ms while the button is down, so it must still be queued at 100 ms.
    // After the release at 120 ms it is read and closes help, which leaves the queue empty.
    ScriptedInput input(*m, {key_at(20, 0x10, 'q'),
                             call_at(100,
                                     [&](Machine& mm) {
                                         mode_while_held = mm.vga.mode();
                                         waiting_while_held = mm.keyboard.size();
                                     }),
                             release_at(120, right_button), stop_at(400)});
    show_help();
    EXPECT_EQ(mode_while_held, 0x03);
    EXPECT_EQ(waiting_while_held, 1u);
    EXPECT_GE(m->now(), at_ms(120));
    EXPECT_EQ(m->keyboard.size(), 0u);
}
