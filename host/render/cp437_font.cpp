// host/render/cp437_font.cpp — our own 8 x 16 text-mode font. Letters, digits, punctuation
// and the symbols are drawn as pictures below; shades, blocks and the box-drawing set are
// computed, so that neighbouring cells join without a seam.
//
// Metrics of the drawn glyphs: the pictures cover cell rows 2 to 14; capitals stand on rows
// 2 to 11, small letters on rows 5 to 11, descenders reach row 14. Vertical strokes are two
// pixels wide and column 7 stays empty, as on a VGA's 8-dot cells.
#include "host/render/cp437_font.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr int first_picture_row = 2;

// "@X" starts the glyph of character X ("@0xNN" by its code); the lines after it are its
// rows from cell row 2 down, '#' for a lit pixel. Missing rows are blank.
constexpr std::string_view pictures = R"(
@0x20
@!
..##...
.####..
.####..
.####..
..##...
..##...
..##...
.......
..##...
..##...
@"
.##.##.
.##.##.
.##.##.
..#..#.
@#
.......
.##.##.
.##.##.
#######
.##.##.
.##.##.
.##.##.
#######
.##.##.
.##.##.
@$
..##...
.#####.
##...##
##.....
.#####.
.....##
.....##
##...##
.#####.
..##...
..##...
@%
.......
.......
##....#
##...##
....##.
...##..
..##...
.##....
##...##
#....##
@&
..###..
.##.##.
.##.##.
..###..
.###.##
##.###.
##..##.
##..##.
##..##.
.###.##
@'
..##...
..##...
..##...
.##....
@(
....##.
...##..
..##...
..##...
..##...
..##...
..##...
..##...
...##..
....##.
@)
.##....
..##...
...##..
...##..
...##..
...##..
...##..
...##..
..##...
.##....
@*
.......
.......
.......
.##.##.
..###..
#######
..###..
.##.##.
@+
.......
.......
.......
..##...
..##...
######.
..##...
..##...
@,
.......
.......
.......
.......
.......
.......
.......
..##...
..##...
..##...
.##....
@-
.......
.......
.......
.......
.......
######.
@.
.......
.......
.......
.......
.......
.......
.......
.......
..##...
..##...
@/
.......
.......
......#
.....##
....##.
...##..
..##...
.##....
##.....
#......
@0
.#####.
##...##
##...##
##..###
##.####
####.##
###..##
##...##
##...##
.#####.
@1
...##..
..###..
.####..
...##..
...##..
...##..
...##..
...##..
...##..
.######
@2
.#####.
##...##
.....##
....##.
...##..
..##...
.##....
##.....
##...##
#######
@3
.#####.
##...##
.....##
.....##
..####.
.....##
.....##
.....##
##...##
.#####.
@4
....##.
...###.
..####.
.##.##.
##..##.
#######
....##.
....##.
....##.
...####
@5
#######
##.....
##.....
##.....
######.
.....##
.....##
.....##
##...##
.#####.
@6
..###..
.##....
##.....
##.....
######.
##...##
##...##
##...##
##...##
.#####.
@7
#######
##...##
.....##
....##.
...##..
..##...
..##...
..##...
..##...
..##...
@8
.#####.
##...##
##...##
##...##
.#####.
##...##
##...##
##...##
##...##
.#####.
@9
.#####.
##...##
##...##
##...##
.######
.....##
.....##
.....##
....##.
.####..
@:
.......
.......
..##...
..##...
.......
.......
.......
..##...
..##...
@;
.......
.......
..##...
..##...
.......
.......
.......
..##...
..##...
.##....
@<
.......
....##.
...##..
..##...
.##....
##.....
.##....
..##...
...##..
....##.
@=
.......
.......
.......
######.
.......
.......
######.
@>
.......
.##....
..##...
...##..
....##.
.....##
....##.
...##..
..##...
.##....
@?
.#####.
##...##
##...##
....##.
...##..
...##..
...##..
.......
...##..
...##..
@@
.#####.
##...##
##...##
##.####
##.####
##.####
##.###.
##.....
##.....
.#####.
@A
...#...
..###..
.##.##.
##...##
##...##
#######
##...##
##...##
##...##
##...##
@B
######.
.##..##
.##..##
.##..##
.#####.
.##..##
.##..##
.##..##
.##..##
######.
@C
..####.
.##..##
##....#
##.....
##.....
##.....
##.....
##....#
.##..##
..####.
@D
#####..
.##.##.
.##..##
.##..##
.##..##
.##..##
.##..##
.##..##
.##.##.
#####..
@E
#######
.##..##
.##...#
.##.#..
.####..
.##.#..
.##....
.##...#
.##..##
#######
@F
#######
.##..##
.##...#
.##.#..
.####..
.##.#..
.##....
.##....
.##....
####...
@G
..####.
.##..##
##....#
##.....
##.....
##.####
##...##
##...##
.##..##
..###.#
@H
##...##
##...##
##...##
##...##
#######
##...##
##...##
##...##
##...##
##...##
@I
.####..
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
.####..
@J
...####
....##.
....##.
....##.
....##.
....##.
##..##.
##..##.
##..##.
.####..
@K
###..##
.##..##
.##.##.
.##.##.
.####..
.####..
.##.##.
.##..##
.##..##
###..##
@L
####...
.##....
.##....
.##....
.##....
.##....
.##....
.##...#
.##..##
#######
@M
##...##
###.###
#######
#######
##.#.##
##...##
##...##
##...##
##...##
##...##
@N
##...##
###..##
####.##
#######
##.####
##..###
##...##
##...##
##...##
##...##
@O
.#####.
##...##
##...##
##...##
##...##
##...##
##...##
##...##
##...##
.#####.
@P
######.
.##..##
.##..##
.##..##
.#####.
.##....
.##....
.##....
.##....
####...
@Q
.#####.
##...##
##...##
##...##
##...##
##...##
##...##
##.#.##
##.####
.#####.
....##.
....###
@R
######.
.##..##
.##..##
.##..##
.#####.
.##.##.
.##..##
.##..##
.##..##
###..##
@S
.#####.
##...##
##...##
.##....
..###..
....##.
.....##
##...##
##...##
.#####.
@T
######.
#.##.#.
..##...
..##...
..##...
..##...
..##...
..##...
..##...
.####..
@U
##...##
##...##
##...##
##...##
##...##
##...##
##...##
##...##
##...##
.#####.
@V
##...##
##...##
##...##
##...##
##...##
##...##
##...##
.##.##.
..###..
...#...
@W
##...##
##...##
##...##
##...##
##.#.##
##.#.##
##.#.##
#######
###.###
.##.##.
@X
##...##
##...##
.##.##.
..###..
...#...
..###..
.##.##.
##...##
##...##
##...##
@Y
##..##.
##..##.
##..##.
##..##.
.####..
..##...
..##...
..##...
..##...
.####..
@Z
#######
##...##
....##.
...##..
..##...
.##....
##.....
##....#
##...##
#######
@[
.####..
.##....
.##....
.##....
.##....
.##....
.##....
.##....
.##....
.####..
@\
.......
#......
##.....
.##....
..##...
...##..
....##.
.....##
......#
@]
.####..
...##..
...##..
...##..
...##..
...##..
...##..
...##..
...##..
.####..
@^
...#...
..###..
.##.##.
##...##
@_
.......
.......
.......
.......
.......
.......
.......
.......
.......
.......
.......
########
@`
..##...
..##...
...##..
@a
.......
.......
.......
.####..
....##.
.#####.
##..##.
##..##.
##..##.
.###.##
@b
###....
.##....
.##....
.####..
.##.##.
.##..##
.##..##
.##..##
.##..##
.#####.
@c
.......
.......
.......
.#####.
##...##
##.....
##.....
##.....
##...##
.#####.
@d
...###.
....##.
....##.
..####.
.##.##.
##..##.
##..##.
##..##.
##..##.
.###.##
@e
.......
.......
.......
.#####.
##...##
#######
##.....
##.....
##...##
.#####.
@f
..###..
.##.##.
.##..#.
.##....
####...
.##....
.##....
.##....
.##....
####...
@g
.......
.......
.......
.###.##
##..##.
##..##.
##..##.
##..##.
##..##.
.#####.
....##.
##..##.
.####..
@h
###....
.##....
.##....
.##.##.
.###.##
.##..##
.##..##
.##..##
.##..##
###..##
@i
..##...
..##...
.......
.###...
..##...
..##...
..##...
..##...
..##...
.####..
@j
....##.
....##.
.......
...###.
....##.
....##.
....##.
....##.
....##.
....##.
##..##.
##..##.
.####..
@k
###....
.##....
.##....
.##..##
.##.##.
.####..
.####..
.##.##.
.##..##
###..##
@l
.###...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
.####..
@m
.......
.......
.......
###.##.
#######
##.#.##
##.#.##
##.#.##
##.#.##
##...##
@n
.......
.......
.......
##.###.
.##..##
.##..##
.##..##
.##..##
.##..##
.##..##
@o
.......
.......
.......
.#####.
##...##
##...##
##...##
##...##
##...##
.#####.
@p
.......
.......
.......
##.###.
.##..##
.##..##
.##..##
.##..##
.##..##
.#####.
.##....
.##....
####...
@q
.......
.......
.......
.###.##
##..##.
##..##.
##..##.
##..##.
##..##.
.#####.
....##.
....##.
...####
@r
.......
.......
.......
##.###.
.###.##
.##..##
.##....
.##....
.##....
####...
@s
.......
.......
.......
.#####.
##...##
.##....
..###..
....##.
##...##
.#####.
@t
...#...
..##...
..##...
######.
..##...
..##...
..##...
..##...
..##.##
...###.
@u
.......
.......
.......
##..##.
##..##.
##..##.
##..##.
##..##.
##..##.
.###.##
@v
.......
.......
.......
##...##
##...##
##...##
##...##
.##.##.
..###..
...#...
@w
.......
.......
.......
##...##
##...##
##.#.##
##.#.##
##.#.##
#######
.##.##.
@x
.......
.......
.......
##...##
.##.##.
..###..
...#...
..###..
.##.##.
##...##
@y
.......
.......
.......
##...##
##...##
##...##
##...##
##...##
##...##
.######
.....##
....##.
#####..
@z
.......
.......
.......
#######
##..##.
...##..
..##...
.##....
##...##
#######
@{
....###
...##..
...##..
...##..
.###...
...##..
...##..
...##..
...##..
....###
@|
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
..##...
@}
###....
..##...
..##...
..##...
...###.
..##...
..##...
..##...
..##...
###....
@~
.###.##
##.###.
@0x10
#......
##.....
###....
####...
#####..
######.
#####..
####...
###....
##.....
#......
@0x11
.....#.
....##.
...###.
..####.
.#####.
######.
.#####.
..####.
...###.
....##.
.....#.
@0x1E
.......
.......
.......
...#...
..###..
..###..
.#####.
.#####.
#######
#######
@0x1F
.......
.......
.......
#######
#######
.#####.
.#####.
..###..
..###..
...#...
@0x18
..##...
.####..
######.
..##...
..##...
..##...
..##...
..##...
..##...
..##...
@0x19
..##...
..##...
..##...
..##...
..##...
..##...
..##...
######.
.####..
..##...
@0x1A
.......
.......
.......
...##..
....##.
#######
....##.
...##..
@0x1B
.......
.......
.......
..##...
.##....
#######
.##....
..##...
@0x07
.......
.......
.......
.......
..##...
.####..
.####..
..##...
@0x04
.......
.......
...#...
..###..
.#####.
#######
.#####.
..###..
...#...
@0x03
.......
.......
.##.##.
#######
#######
#######
.#####.
..###..
...#...
@0xF9
.......
.......
.......
.......
.......
..##...
..##...
@0xFA
.......
.......
.......
.......
.......
.......
..##...
@0xF8
..###..
.##.##.
.##.##.
..###..
@0xF1
.......
.......
..##...
..##...
######.
..##...
..##...
.......
######.
)";

struct Font {
    std::array<std::array<std::uint8_t, glyph_height>, 256> rows{};
    std::array<bool, 256> drawn{};
};

void draw_pictures(Font& f)
{
    int code = -1, row = 0;
    std::size_t at = 0;
    while (at < pictures.size()) {
        std::size_t end = pictures.find('\n', at);
        if (end == std::string_view::npos) end = pictures.size();
        const std::string_view line = pictures.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '@') {
            const std::string_view name = line.substr(1);
            code = name.size() == 4 && name.substr(0, 2) == "0x"
                       ? static_cast<int>(
                             std::strtol(std::string(name.substr(2)).c_str(), nullptr, 16))
                       : static_cast<unsigned char>(name[0]);
            f.drawn[code] = true;
            row = first_picture_row;
            continue;
        }
        if (code < 0 || row >= glyph_height) continue;
        std::uint8_t bits = 0;
        for (std::size_t x = 0; x < line.size() && x < 8; ++x)
            if (line[x] == '#') bits |= static_cast<std::uint8_t>(0x80 >> x);
        f.rows[code][row++] = bits;
    }
}

void set_pixel(Font& f, int code, int x, int y)
{
    if (x >= 0 && x < glyph_width && y >= 0 && y < glyph_height)
        f.rows[code][y] |= static_cast<std::uint8_t>(0x80 >> x);
}
void clear_pixel(Font& f, int code, int x, int y)
{
    if (x >= 0 && x < glyph_width && y >= 0 && y < glyph_height)
        f.rows[code][y] &= static_cast<std::uint8_t>(~(0x80 >> x));
}

// The box-drawing set, by its arms: up, down, left, right, each 0 (none), 1 (single line)
// or 2 (double line), for codes 0xB3 to 0xDA.
constexpr std::uint8_t box_arms[][4] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1}};

// Line positions: a single vertical line covers columns 3 and 4, a double one columns 2
// and 5; a single horizontal line is row 7, a double one rows 5 and 9.
constexpr int single_col_lo = 3, single_col_hi = 4, double_col_lo = 2, double_col_hi = 5;
constexpr int single_row = 7, double_row_lo = 5, double_row_hi = 9;

void draw_box(Font& f, int code, const std::uint8_t arms[4])
{
    const int up = arms[0], down = arms[1], left = arms[2], right = arms[3];
    const int vertical = up > down ? up : down, horizontal = left > right ? left : right;

    // How far an arm reaches into the middle. Against a single perpendicular line it runs
    // through that line. A single arm against a double line stops at the near line when the
    // double line passes by on both sides and the arm ends there (a tee); otherwise it
    // reaches the far line (a corner, or a crossing with the opposite arm).
    auto reach = [](int weight, int perpendicular, bool through, bool opposite, int near_line,
                    int far_line, int single_far) {
        if (perpendicular != 2) return single_far;
        if (weight == 2) return far_line;
        return through && !opposite ? near_line : far_line;
    };
    const bool h_through = left && right, v_through = up && down;

    auto vline = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) set_pixel(f, code, x, y);
    };
    auto hline = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) set_pixel(f, code, x, y);
    };
    auto columns = [](int weight, int& a, int& b) {
        a = weight == 1 ? single_col_lo : double_col_lo;
        b = weight == 1 ? single_col_hi : double_col_hi;
    };
    auto rows = [](int weight, int& a, int& b) {
        a = weight == 1 ? single_row : double_row_lo;
        b = weight == 1 ? single_row : double_row_hi;
    };

    if (up) {
        int a, b;
        columns(up, a, b);
        const int end = reach(up, horizontal, h_through, down != 0, double_row_lo, double_row_hi,
                              horizontal == 2 ? double_row_hi : single_row);
        vline(a, 0, end);
        vline(b, 0, end);
    }
    if (down) {
        int a, b;
        columns(down, a, b);
        const int start = reach(down, horizontal, h_through, up != 0, double_row_hi, double_row_lo,
                                horizontal == 2 ? double_row_lo : single_row);
        vline(a, start, glyph_height - 1);
        vline(b, start, glyph_height - 1);
    }
    if (left) {
        int a, b;
        rows(left, a, b);
        const int end = reach(left, vertical, v_through, right != 0, double_col_lo, double_col_hi,
                              vertical == 2 ? double_col_hi : single_col_hi);
        hline(a, 0, end);
        hline(b, 0, end);
    }
    if (right) {
        int a, b;
        rows(right, a, b);
        const int start = reach(right, vertical, v_through, left != 0, double_col_hi, double_col_lo,
                                vertical == 2 ? double_col_lo : single_col_lo);
        hline(a, start, glyph_width - 1);
        hline(b, start, glyph_width - 1);
    }
    // Double meets double: open the channel between each double arm's two lines, so the
    // lines turn corners instead of crossing.
    if (vertical == 2 && horizontal == 2) {
        for (int y = 0; y < glyph_height; ++y)
            for (int x = 0; x < glyph_width; ++x) {
                const bool in_v_channel = x > double_col_lo && x < double_col_hi;
                const bool in_h_channel = y > double_row_lo && y < double_row_hi;
                if ((up == 2 && in_v_channel && y < double_row_hi) ||
                    (down == 2 && in_v_channel && y > double_row_lo) ||
                    (left == 2 && in_h_channel && x < double_col_hi) ||
                    (right == 2 && in_h_channel && x > double_col_lo))
                    clear_pixel(f, code, x, y);
            }
    }
}

void draw_computed(Font& f)
{
    for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
            const bool light = (x % 4) == ((y % 2) * 2);
            if (light) set_pixel(f, 0xB0, x, y);
            if ((x + y) % 2 == 0) set_pixel(f, 0xB1, x, y);
            if (!light) set_pixel(f, 0xB2, x, y);
            set_pixel(f, 0xDB, x, y);
            if (y >= glyph_height / 2) set_pixel(f, 0xDC, x, y);
            if (x < glyph_width / 2) set_pixel(f, 0xDD, x, y);
            if (x >= glyph_width / 2) set_pixel(f, 0xDE, x, y);
            if (y < glyph_height / 2) set_pixel(f, 0xDF, x, y);
            if (x >= 1 && x <= 6 && y >= 5 && y <= 10) set_pixel(f, 0xFE, x, y);
        }
    }
    for (int code : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE}) f.drawn[code] = true;
    for (int i = 0; i < 40; ++i) {
        draw_box(f, 0xB3 + i, box_arms[i]);
        f.drawn[0xB3 + i] = true;
    }
    f.drawn[0x00] = f.drawn[0xFF] = true; // blank by definition
}

const Font& font()
{
    static const Font f = [] {
        Font built;
        draw_pictures(built);
        draw_computed(built);
        return built;
    }();
    return f;
}

} // namespace

const std::uint8_t* cp437_glyph(std::uint8_t code)
{
    return font().rows[code].data();
}

bool cp437_has_glyph(std::uint8_t code)
{
    return font().drawn[code];
}
