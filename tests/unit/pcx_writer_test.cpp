// The PCX writer: the header and the palette, the composition (the live view's transform and
// both layouts on white), the run-length code to the byte, failures by injected DOS faults,
// and files read back by independent decoders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "capture/view.h"
#include "pictures/pcx_writer.h"
#include "pictures/save_feedback.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/file_bytes.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame is 256 rows of 256 bytes, so the fill covers a whole 64 KB segment; the count 65536
// itself does not fit in 16 bits.
void fill_frame(std::uint8_t value)
{
    mem_fill(app.frame_buf, 0, value, 65536);
}

// Row and column may each run from 0 to 255: the highest offset, 255 * 256 + 255 = 65535, still
// fits the 16-bit offset, so the cast loses nothing in that range.
std::uint8_t frame_at(int row, int col)
{
    return peek8(app.frame_buf, static_cast<std::uint16_t>(row * 256 + col));
}

// The composed picture is 320 bytes a row, so (319, 199) is offset 63999. Callers must keep x and
// y inside the picture: x = -1 would read the last pixel of the row above, not fail.
std::uint8_t picture_at(int x, int y)
{
    return peek8(app.compose_buf, static_cast<std::uint16_t>(y * 320 + x));
}

// Stored values 0x11 to 0x50, different in neighbouring rows and columns.
void fill_frame_pattern()
{
    // The unequal factors 7 and 3 make a swap of rows and columns visible: (1, 0) holds 0x18 but
    // (0, 1) holds 0x14. The product term keeps the pattern from being a plain slope that a
    // shifted copy could match.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            poke8(app.frame_buf, static_cast<std::uint16_t>(r * 256 + c),
                  static_cast<std::uint8_t>(0x11 + (r * 7 + c * 3 + (r * c) / 5) % 64));
}

// The tests' own model of a frame pixel's way into the picture. It works in int so that a boost
// larger than the value cannot wrap: 0x30 with boost 0x20 gives 0x10, which is held at 0x11.
int transform(int stored, int boost)
{
    return stored - boost < 0x11 ? 0x11 : stored - boost;
}

// A one-row sprite of w pixels in the given colour, for the error sprite's place.
std::uint16_t make_sprite(std::uint16_t w, std::uint16_t h, std::uint8_t colour)
{
    // A sprite is its width and height as two 16-bit words, then w * h pixel bytes row by row from
    // offset 4, hence the 4 extra bytes.
    const std::uint16_t seg = *arena_alloc(4u + w * h);
    poke16(seg, 0, w);
    poke16(seg, 2, h);
    mem_fill(seg, 4, colour, static_cast<std::uint32_t>(w) * h);
    return seg;
}

// Used to build the expected image data of a picture whose 200 rows are coded alike; each row's
// codes stand alone, so they can simply be joined.
Bytes repeat(const Bytes& row, int times)
{
    Bytes all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), row.begin(), row.end());
    return all;
}

// The divisors of the tones the speaker played from event `first` on, in order.
std::vector<std::uint32_t> tone_divisors(Machine& m, std::size_t first = 0)
{
    // `first` counts speaker events of both kinds, on and off, so a test takes
    // speaker.all().size() before an action and passes it here to get only that action's tones.
    // Events that switch the speaker off are skipped.
    std::vector<std::uint32_t> divisors;
    const auto events = m.speaker.all();
    for (std::size_t i = first; i < events.size(); ++i)
        if (events[i].on) divisors.push_back(events[i].divisor);
    return divisors;
}

// Integer division truncates these to 1325 and 2651. The order matters, as the tests compare the
// whole list: the 900 Hz tone comes before the 450 Hz one.
const std::vector<std::uint32_t> error_tones = {1'193'182 / 900, 1'193'182 / 450};

// Each test gets a fresh machine with its work buffers allocated, a known sprite where the error
// feedback looks for one, and a screen of one colour the sprite does not use. The tests set the
// view through `app`, run the writer and inspect buffers, files, screen and speaker.
class PcxWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The buffers come first: the tests fill app.frame_buf and app.compose_buf directly and
        // need them to exist by then.
        m.allocate_work_buffers();
        app.sprite_table[7] = make_sprite(3, 2, 0x42);
        mem_fill(graphics_screen, 0, 0x05, 64000);
    }
    std::filesystem::path path(const char* name) const { return m.dir() / name; }
    bool error_sprite_shown() const
    {
        // Looks at the sprite's top left pixel (90, 120), its bottom right (92, 121) and the pixel
        // just right of it, which must still be background. This works only on a screen filled
        // with 0x05 beforehand, so tests that save repeatedly refill it before each attempt.
        return peek8(graphics_screen, 120 * 320 + 90) == 0x42 &&
               peek8(graphics_screen, 121 * 320 + 92) == 0x42 &&
               peek8(graphics_screen, 120 * 320 + 93) == 0x05;
    }
    TestMachine m;
};

// One coded row at view_x 33 and boost 1 for a frame of 0x30: 33 white (0xE1 is 0xC0 + 33), then
// 256 pixels of 0x2F as four runs of 63 and one of 4, then 31 white. That is 33 + 256 + 31 = 320
// pixels in 14 bytes.
const Bytes start_row = {0xE1, 0xFF, 0xFF, 0x2F, 0xFF, 0x2F, 0xFF,
                         0x2F, 0xFF, 0x2F, 0xC4, 0x2F, 0xDF, 0xFF};

// Neighbours in a row always differ; both values stay singles below 0xC0 after the boost.
void fill_frame_alternating()
{
    // With boost 1 the two values become 0x4F and 0x3F. Adding the row to the column shifts the
    // phase by one pixel in each row, so a picture taken from the wrong row shows.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            poke8(app.frame_buf, static_cast<std::uint16_t>(r * 256 + c),
                  static_cast<std::uint8_t>((c + r) % 2 ? 0x50 : 0x40));
}

}  // namespace

TEST(PcxPalette, FixedColoursAndTheRamps)
{
    struct Entry {
        int index, r, g, b;
    };
    // These pin the first and last entries of the ramps and the fixed colours around them; the
    // loops below then check the steps between, so a wrong entry inside a ramp cannot hide behind
    // correct ends.
    const Entry anchors[] = {
        {0, 0, 0, 0},        {1, 0, 0, 170},      {6, 170, 85, 0},      {7, 170, 170, 170},
        {8, 85, 85, 85},     {15, 255, 255, 255}, {16, 255, 255, 255},  {17, 251, 251, 251},
        {26, 215, 215, 215}, {27, 207, 207, 207}, {77, 7, 7, 7},        {78, 0, 0, 0},
        {79, 0, 0, 0},       {80, 255, 255, 255}, {81, 255, 247, 247},  {141, 255, 7, 7},
        {142, 255, 0, 0},    {143, 255, 0, 0},    {144, 255, 255, 255}, {145, 247, 255, 247},
        {205, 7, 255, 7},    {206, 0, 255, 0},    {207, 0, 255, 0},     {208, 191, 122, 74},
        {223, 42, 32, 15},   {224, 0, 0, 0},      {231, 0, 0, 0},       {232, 199, 43, 43},
        {247, 47, 43, 199},  {254, 199, 43, 43},  {255, 255, 255, 255},
    };
    for (const auto& e : anchors) {
        EXPECT_EQ(pcx_palette[3 * e.index], e.r) << e.index;
        EXPECT_EQ(pcx_palette[3 * e.index + 1], e.g) << e.index;
        EXPECT_EQ(pcx_palette[3 * e.index + 2], e.b) << e.index;
    }
    // The grey ramp falls by 4 a step, except the 8 from 26 to 27; greys are grey.
    for (int i = 17; i <= 77; ++i) {
        EXPECT_EQ(pcx_palette[3 * i], pcx_palette[3 * i + 1]) << i;
        EXPECT_EQ(pcx_palette[3 * i], pcx_palette[3 * i + 2]) << i;
        // Starting at 16 ties the ramp to white: 60 steps of 4 and one of 8 take 255 down by 248
        // to the 7 of entry 77.
        EXPECT_EQ(pcx_palette[3 * (i - 1)] - pcx_palette[3 * i], i == 27 ? 8 : 4) << i;
    }
    // The red and green ramps fall by 4 a step from 81 (145) to 141 (205).
    for (int i = 82; i <= 141; ++i) {
        // In the red ramp the green part is what falls, from 247 at 81 by 60 steps of 4 to 7 at
        // 141. The next line follows the red part of the green ramp, which lies 64 entries higher.
        EXPECT_EQ(pcx_palette[3 * (i - 1) + 1] - pcx_palette[3 * i + 1], 4) << i;
        EXPECT_EQ(pcx_palette[3 * (i + 63)] - pcx_palette[3 * (i + 64)], 4) << i + 64;
    }
}

// Sets no view, boost or layout, so the expected row also pins the state a fresh machine starts
// with.
TEST_F(PcxWriter, StartValuesGiveRowsOf14BytesAndAFileOf3697)
{
    fill_frame(0x30);
    ASSERT_TRUE(write_pcx("START.PCX"));
    const Bytes file = file_bytes(path("START.PCX"));
    // 128 bytes of header, 200 rows of 14, one marker byte and 768 of palette make 3697. It is an
    // ASSERT because the slices below would run past the end of a shorter file.
    ASSERT_EQ(file.size(), 3697u);

    const Bytes header(file.begin(), file.begin() + 128);
    Bytes want(128, 0);
    // The picture's window is given as 1 to 320 and 1 to 200, low byte first (0x40, 1 is 320). As
    // both ends count, starting at 1 and not 0 still gives 320 by 200 pixels.
    const std::uint8_t fixed[] = {0x0A, 5, 1, 8, 1, 0, 1, 0, 0x40, 1, 200, 0, 0x40, 1, 200, 0};
    std::memcpy(want.data(), fixed, sizeof fixed);
    // The header repeats the first 16 palette entries, 48 bytes at offset 16; the full 256 follow
    // the image data. Bytes 66 and 67 below are the 320 bytes of a row.
    std::memcpy(want.data() + 16, pcx_palette, 48);
    want[65] = 1;
    want[66] = 0x40;
    want[67] = 1;
    EXPECT_EQ(header, want);

    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 128 + 2800), repeat(start_row, 200));
    // The marker stands between the image data and the palette, so the palette starts one byte
    // later, at 2929, and ends with the file.
    EXPECT_EQ(file[128 + 2800], 0x0C);
    EXPECT_EQ(Bytes(file.begin() + 129 + 2800, file.end()), Bytes(pcx_palette, pcx_palette + 768));
    // A successful save must be silent and leave the screen alone; only a failure draws and
    // sounds.
    EXPECT_FALSE(error_sprite_shown());
    EXPECT_TRUE(tone_divisors(*m).empty());
    EXPECT_EQ(m->files.open_count(), 0);
}

TEST_F(PcxWriter, WhiteMarginsAtEveryViewPlace)
{
    // The 256 frame pixels alone: 4 * 63 + 4 of 0x2F. The margins around them share the remaining
    // 64 white pixels.
    const Bytes picture = {0xFF, 0x2F, 0xFF, 0x2F, 0xFF, 0x2F, 0xFF, 0x2F, 0xC4, 0x2F};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        std::uint16_t view_x;
        Bytes row;
    };
    // The ends and near-ends of view_x's range, 0 to 320 - 256 = 64. A margin of 64 needs a run of
    // 63 and one more, and that single 0xFF still needs its count byte 0xC1, since a bare byte of
    // 0xC0 or above would be read as a count.
    const Case cases[] = {
        {0, cat({picture, {0xFF, 0xFF, 0xC1, 0xFF}})},
        {1, cat({{0xC1, 0xFF}, picture, {0xFF, 0xFF}})},
        {33, start_row},
        {63, cat({{0xFF, 0xFF}, picture, {0xC1, 0xFF}})},
        {64, cat({{0xFF, 0xFF, 0xC1, 0xFF}, picture})},
    };
    fill_frame(0x30);
    for (const auto& c : cases) {
        app.view_x = c.view_x;
        // The same name each time, so from the second case on the save must also replace an
        // existing file.
        ASSERT_TRUE(write_pcx("PLACE.PCX"));
        const Bytes file = file_bytes(path("PLACE.PCX"));
        const std::size_t n = c.row.size() * 200;
        ASSERT_EQ(file.size(), 897 + n) << c.view_x;
        EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 128 + static_cast<long>(n)),
                  repeat(c.row, 200))
            << c.view_x;
    }
}

// Rows of compose_buf set directly, then coded: each row by itself, runs of at most 63.
TEST_F(PcxWriter, RunLengthCodeOfSinglesPairsAndLongRuns)
{
    struct Stretch {
        std::uint8_t value;
        int count;
    };
    struct Case {
        const char* what;
        std::vector<Stretch> row;  // the rest of the row is 0x11
        Bytes codes;               // the codes of the segments alone
    };
    // Neighbouring stretches must differ in value, and the last must not be 0x11, or they would
    // merge into longer runs and the listed codes would be wrong. A run over 63 is split, and what
    // is left is coded afresh: 64 of 0x22 gives 0xFF 0x22 and a bare 0x22, but 64 of 0xC0 needs
    // 0xC1 for its last pixel.
    const Case cases[] = {
        {"single below 0xC0", {{0xBF, 1}}, {0xBF}},
        {"single 0xC0", {{0xC0, 1}}, {0xC1, 0xC0}},
        {"single 0xFF", {{0xFF, 1}}, {0xC1, 0xFF}},
        {"pair", {{0x20, 2}}, {0xC2, 0x20}},
        {"singles alternating", {{0x20, 1}, {0xD0, 1}, {0x21, 1}}, {0x20, 0xC1, 0xD0, 0x21}},
        {"63", {{0x22, 63}}, {0xFF, 0x22}},
        {"64", {{0x22, 64}}, {0xFF, 0x22, 0x22}},
        {"64 of 0xC0", {{0xC0, 64}}, {0xFF, 0xC0, 0xC1, 0xC0}},
        {"65", {{0x23, 65}}, {0xFF, 0x23, 0xC2, 0x23}},
        {"127", {{0x24, 127}}, {0xFF, 0x24, 0xFF, 0x24, 0x24}},
        // Runs that end at, just past and just before a multiple of eight bytes.
        {"8, 9, 17 and 7",
         {{0x25, 8}, {0x26, 9}, {0x27, 17}, {0x28, 7}},
         {0xC8, 0x25, 0xC9, 0x26, 0xD1, 0x27, 0xC7, 0x28}},
    };
    for (const auto& c : cases) {
        Bytes row;
        for (const auto& s : c.row) row.insert(row.end(), s.count, s.value);
        const int rest = 320 - static_cast<int>(row.size());
        row.insert(row.end(), rest, 0x11);
        // Every row the same, so a run that reached across a row's end would show.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                poke8(app.compose_buf, static_cast<std::uint16_t>(y * 320 + x), row[x]);
        Bytes want = c.codes;
        // Codes the 0x11 remainder by the same rule: a single 0x20 leaves 319 pixels, which is
        // five runs of 63 and one of 4. A leftover of one would be the bare 0x11, as it is below
        // 0xC0.
        for (int left = rest; left > 0; left -= 63) {
            const int n = left < 63 ? left : 63;
            if (n > 1) want.push_back(static_cast<std::uint8_t>(0xC0 + n));
            want.push_back(0x11);
        }
        const std::uint16_t n = encode_picture();
        // The encoder returns the number of bytes it put in encode_buf. This must hold before the
        // bytes are compared, or the loop would read codes that were never written.
        ASSERT_EQ(n, want.size() * 200) << c.what;
        Bytes got(n);
        for (std::uint16_t i = 0; i < n; ++i) got[i] = peek8(app.encode_buf, i);
        EXPECT_EQ(got, repeat(want, 200)) << c.what;
    }
}

TEST_F(PcxWriter, EveryRowStartsAfresh)
{
    // Row y ends with white, row y + 1 starts with white: the runs stop at the row's end.
    mem_fill(app.compose_buf, 0, 0xFF, 64000);
    const std::uint16_t n = encode_picture();
    // 320 white pixels are five runs of 63 and one of 5, 12 bytes a row and 2400 in all. Runs that
    // crossed the row ends would need only 1016 codes, 2032 bytes, for the 64,000 pixels.
    ASSERT_EQ(n, 200u * 12);
    const Bytes row = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC5, 0xFF};
    for (int y = 0; y < 200; ++y)
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(peek8(app.encode_buf, static_cast<std::uint16_t>(y * 12 + i)), row[i]) << y;
}

TEST_F(PcxWriter, UprightLayoutIsTheLiveViewsTransformOnWhite)
{
    fill_frame_pattern();
    struct Case {
        std::uint16_t boost, view_row, view_x;
    };
    // 56 is the last view_row that leaves 200 rows of the 256, and 64 the last view_x that leaves
    // room for 256 columns, so the cases include both ends of each range.
    const Case cases[] = {{1, 8, 33}, {1, 0, 0}, {32, 56, 64}, {17, 30, 5}};
    for (const auto& c : cases) {
        app.boost = c.boost;
        app.view_row = c.view_row;
        app.view_x = c.view_x;
        compose_picture();
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Maps the picture column back to the frame. With view_x 33, x = 32 gives -1 and
                // is white, x = 33 to 288 give columns 0 to 255, and x = 289 is white again.
                const int c_col = x - c.view_x;
                const int want = c_col < 0 || c_col > 255
                                     ? 0xFF
                                     : transform(frame_at(c.view_row + y, c_col), c.boost);
                // Counted rather than expected one by one, so a wrong transform gives one failure
                // a case and not up to 64,000.
                if (picture_at(x, y) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "boost " << c.boost << " row " << c.view_row << " x " << c.view_x;
    }
}

TEST_F(PcxWriter, BoostSaturatesAtTheLightestGrey)
{
    // 256 is a multiple of 64, so each frame row holds the same values: column c has 0x11 + c %
    // 64, and each stored value occurs.
    for (int i = 0; i < 65536; ++i)
        poke8(app.frame_buf, static_cast<std::uint16_t>(i),
              static_cast<std::uint8_t>(0x11 + i % 64));
    // Boost 32 has to come last, because the checks after the loop read the picture it leaves in
    // compose_buf.
    for (std::uint16_t boost : {1, 32}) {
        app.boost = boost;
        app.view_row = 0;
        app.view_x = 33;
        compose_picture();
        std::set<int> used;
        for (int i = 0; i < 64000; ++i)
            used.insert(peek8(app.compose_buf, static_cast<std::uint16_t>(i)));
        // The highest stored value, 0x50, is at most 0x4F after the smaller boost; 0xFF is the
        // margin. Anything below 0x11 would leave the grey ramp for the fixed colours.
        for (int v : used) EXPECT_TRUE((v >= 0x11 && v <= 0x4F) || v == 0xFF) << v;
        // Row 0 holds stored values 0x11 to 0x50 at columns 0 to 63.
        for (int c = 0; c < 64; ++c)
            EXPECT_EQ(picture_at(33 + c, 0), transform(0x11 + c, boost)) << boost << " " << c;
    }
    // With boost 32, 0x11 to 0x31 all become 0x11; 0x32 becomes 0x12; 0x50 0x30.
    EXPECT_EQ(picture_at(33 + 0x31 - 0x11, 0), 0x11);
    EXPECT_EQ(picture_at(33 + 0x32 - 0x11, 0), 0x12);
    EXPECT_EQ(picture_at(33 + 0x50 - 0x11, 0), 0x30);
}

// In this layout a frame row becomes a picture column and a frame column a picture row counted
// from the bottom; view_row picks the first of the 200 frame columns shown.
TEST_F(PcxWriter, QuarterTurnedLayout)
{
    app.rotate_mode = 1;
    // Marked pixels: (frame row, frame column) and where they must land.
    struct Mark {
        int row, col;
        std::uint8_t value;
    };
    struct Case {
        std::uint16_t view_row, view_x;
        std::vector<Mark> marks;
        std::vector<std::pair<int, int>> at;  // picture (x, y) of each mark; x -1: not shown
    };
    // With view_row 8 and view_x 33, frame pixel (200, 100) lands at x = 33 + 200 = 233 and y =
    // 199 - (100 - 8) = 107. Column 200 at view_row 0 and column 55 at view_row 56 lie just
    // outside the 200 columns shown.
    const Case cases[] = {
        {0,
         0,
         {{0, 0, 0x50}, {0, 199, 0x40}, {255, 0, 0x3F}, {5, 200, 0x20}},
         {{0, 199}, {0, 0}, {255, 199}, {-1, 0}}},
        {56, 0, {{5, 56, 0x50}, {5, 255, 0x40}, {5, 55, 0x3F}}, {{5, 199}, {5, 0}, {-1, 0}}},
        {8, 33, {{0, 8, 0x50}, {200, 100, 0x40}}, {{33, 199}, {233, 107}}},
    };
    for (const auto& c : cases) {
        fill_frame(0x30);
        for (const auto& k : c.marks)
            poke8(app.frame_buf, static_cast<std::uint16_t>(k.row * 256 + k.col), k.value);
        app.view_row = c.view_row;
        app.view_x = c.view_x;
        compose_picture();
        // A count of each value in the picture. After boost 1 the marks are 0x4F, 0x3F, 0x3E and
        // 0x1F, none equal to the 0x2F background or white, so a count of 1 proves a mark was
        // drawn once and 0 that it was left out.
        std::vector<int> count(256, 0);
        for (int i = 0; i < 64000; ++i)
            ++count[peek8(app.compose_buf, static_cast<std::uint16_t>(i))];
        for (std::size_t i = 0; i < c.marks.size(); ++i) {
            const int shown = transform(c.marks[i].value, 1);
            if (c.at[i].first < 0) {
                EXPECT_EQ(count[shown], 0) << "mark " << i << " of view_row " << c.view_row;
                // A mark that is not shown has no picture place, and x = -1 must not reach
                // picture_at.
                continue;
            }
            EXPECT_EQ(picture_at(c.at[i].first, c.at[i].second), shown)
                << "mark " << i << " of view_row " << c.view_row;
            EXPECT_EQ(count[shown], 1) << "mark " << i;
        }
        for (int y = 0; y < 200; ++y) {
            // Checks the margin columns that touch the picture. The guards skip a margin of no
            // width, where the column would belong to a neighbouring row.
            if (c.view_x > 0) {
                EXPECT_EQ(picture_at(c.view_x - 1, y), 0xFF);
            }
            if (c.view_x + 256 < 320) {
                EXPECT_EQ(picture_at(c.view_x + 256, y), 0xFF);
            }
        }
    }
    // Every pixel: picture (view_x + r, 199 - k) is frame row r, column view_row + k.
    fill_frame_pattern();
    app.view_row = 56;
    app.view_x = 64;
    app.boost = 9;
    compose_picture();
    int wrong = 0;
    // The marks above fix the direction of the turn; this covers all 256 * 200 frame pixels shown,
    // with the view at the far end of both ranges.
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 200; ++k)
            if (picture_at(64 + r, 199 - k) != transform(frame_at(r, 56 + k), 9)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// The screen the live view draws, its surround made white, is the composed picture.
TEST_F(PcxWriter, ComposedPictureIsWhatTheLiveViewShows)
{
    fill_frame_pattern();
    struct Case {
        std::uint16_t rotate, boost, view_row, view_x;
    };
    const Case cases[] = {{0, 1, 8, 33}, {0, 32, 56, 0}, {1, 1, 0, 64}, {1, 12, 56, 17}};
    for (const auto& c : cases) {
        app.rotate_mode = c.rotate;
        app.boost = c.boost;
        app.view_row = c.view_row;
        app.view_x = c.view_x;
        show_frame(app.frame_buf);
        compose_picture();
        int wrong = 0;
        for (int i = 0; i < 64000; ++i) {
            const std::uint8_t s = peek8(graphics_screen, static_cast<std::uint16_t>(i));
            // The live view's surround is colour 3 where the picture has white. Frame pixels are
            // never below 0x11 after the boost, so a 3 on the screen cannot be one of them.
            if ((s == 3 ? 0xFF : s) != peek8(app.compose_buf, static_cast<std::uint16_t>(i)))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "rotate " << c.rotate << " view_x " << c.view_x;
    }
}

// Independent decoders read back exactly the composed picture through the palette:
// netpbm, PIL (Debian's python3) and ImageMagick, each where it is installed.
TEST_F(PcxWriter, DecodersReadBackTheComposedPicture)
{
    const bool have_netpbm = std::system("command -v pcxtoppm >/dev/null 2>&1") == 0;
    const bool have_pil = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    const bool have_magick = std::system("/usr/bin/convert -version >/dev/null 2>&1") == 0;
    // The bools add up as 0 or 1. A single decoder is not enough, since it might share a
    // misreading of the format with the writer.
    if (have_netpbm + have_pil + have_magick < 2)
        GTEST_SKIP() << "needs two of netpbm's pcxtoppm, python3-pil and imagemagick";

    fill_frame_pattern();
    struct Case {
        const char* name;
        std::uint16_t rotate, boost, view_row, view_x;
    };
    const Case cases[] = {{"UPRIGHT.PCX", 0, 3, 8, 33}, {"TURNED.PCX", 1, 20, 56, 64}};
    for (const auto& c : cases) {
        app.rotate_mode = c.rotate;
        app.boost = c.boost;
        app.view_row = c.view_row;
        app.view_x = c.view_x;
        ASSERT_TRUE(write_pcx(c.name));
        // What a decoder should give: each palette index of compose_buf turned into three colour
        // bytes, 192,000 in all. compose_buf still holds the picture write_pcx has just saved.
        Bytes want(320 * 200 * 3);
        for (int i = 0; i < 64000; ++i) {
            const std::uint8_t index = peek8(app.compose_buf, static_cast<std::uint16_t>(i));
            for (int k = 0; k < 3; ++k) want[3 * i + k] = pcx_palette[3 * index + k];
        }
        const std::string in = "'" + path(c.name).string() + "'";
        const std::string out = (m.dir() / "decoded").string();
        const std::string ppm_header = "P6\n320 200\n255\n";
        // The PPM header is 15 bytes and is cut off before the comparison. An ASSERT in a lambda
        // leaves only the lambda, so the remaining decoders still run. The bytes are compared as a
        // bool to keep a mismatch from printing both pictures.
        auto check_ppm = [&](const char* decoder) {
            Bytes got = file_bytes(out);
            ASSERT_GE(got.size(), ppm_header.size()) << decoder;
            EXPECT_EQ(std::string(got.begin(), got.begin() + 15), ppm_header) << decoder;
            got.erase(got.begin(), got.begin() + 15);
            EXPECT_TRUE(got == want) << c.name << ": " << decoder << " decodes another picture";
        };
        if (have_netpbm) {
            // The decoders write to the same output path, so each result has to be checked before
            // the next one runs.
            ASSERT_EQ(std::system(("pcxtoppm " + in + " > '" + out + "' 2>/dev/null").c_str()), 0);
            check_ppm("pcxtoppm");
        }
        if (have_magick) {
            ASSERT_EQ(
                std::system(("/usr/bin/convert " + in + " -depth 8 ppm:'" + out + "'").c_str()), 0);
            check_ppm("ImageMagick");
        }
        if (have_pil) {
            // The script writes bare RGB bytes with no header, so they are compared directly; its
            // own size assertion makes the command return non-zero.
            ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                   "im = Image.open(sys.argv[1]); assert im.size == (320, 200); "
                                   "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\" " +
                                   in + " '" + out + "'")
                                      .c_str()),
                      0);
            EXPECT_TRUE(file_bytes(out) == want) << c.name << ": PIL decodes another picture";
        }
    }
}

TEST_F(PcxWriter, RefusedNamesWriteNothingAnywhere)
{
    fill_frame(0x30);
    // Each name breaks a DOS file name rule: a space, a path or drive, a device name with an
    // extension, a second dot, brackets, a wildcard, or nine characters before the dot.
    const char* names[] = {"A B.PCX", "A/B.PCX", "..\\X.PCX", "C:X.PCX", "CON.PCX",
                           "NUL.PCX", "A.B.PCX", "[X].PCX",   "X*.PCX",  "ABCDEFGHI.PCX"};
    for (const char* name : names) {
        // The mark and the fresh screen separate the attempts: without them the sprite and tones
        // of the previous name would satisfy the checks for this one.
        const std::size_t mark = m->speaker.all().size();
        mem_fill(graphics_screen, 0, 0x05, 64000);
        EXPECT_FALSE(write_pcx(name)) << name;
        EXPECT_TRUE(error_sprite_shown()) << name;
        EXPECT_EQ(tone_divisors(*m, mark), error_tones) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m.dir()));
    // A backslash path that was followed would put the file beside the test's directory, where the
    // emptiness check above cannot see it.
    EXPECT_FALSE(std::filesystem::exists(m.dir() / ".." / "X.PCX"));
    EXPECT_EQ(m->files.open_count(), 0);
}

TEST_F(PcxWriter, FailuresLeaveNoPictureAndGiveTheFeedback)
{
    fill_frame(0x30);
    struct Case {
        const char* what;
        bool refuse_create;
        int fail_write_number;
        std::optional<std::uint64_t> disk_free;
    };
    // Writes count from 0: header, image data, palette; -1 fails none. The free space makes one
    // write fall short in turn: 100 is less than the 128 of the header, 1000 leaves 872 for the
    // 2800 of image data, and 2938 leaves 10 for the 769 of marker and palette.
    const Case cases[] = {
        {"creation refused", true, -1, {}},
        {"header write failed", false, 0, {}},
        {"image write failed", false, 1, {}},
        {"palette write failed", false, 2, {}},
        {"header short", false, -1, 100},
        {"image short", false, -1, 1000},
        {"palette short", false, -1, 128 + 2800 + 10},
    };
    for (const auto& c : cases) {
        const std::size_t mark = m->speaker.all().size();
        mem_fill(graphics_screen, 0, 0x05, 64000);
        // Clears the previous case's faults first, so each case fails for its own reason only.
        m->files.faults() = DosFaults{};
        m->files.faults().refuse_create = c.refuse_create;
        m->files.faults().fail_write_number = c.fail_write_number;
        m->files.faults().disk_free_bytes = c.disk_free;
        EXPECT_FALSE(write_pcx("FAULT.PCX")) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(m.dir())) << c.what << ": no cut picture";
        EXPECT_TRUE(error_sprite_shown()) << c.what;
        EXPECT_EQ(tone_divisors(*m, mark), error_tones) << c.what;
        EXPECT_EQ(m->files.open_count(), 0) << c.what << ": the file was left open";
    }
}

TEST_F(PcxWriter, FailedCloseIsReportedAndLeavesNoPicture)
{
    fill_frame(0x30);
    // All three writes succeed here, so the failure shows only at the close; the complete-looking
    // file must still be removed and the save reported as failed.
    m->files.faults().fail_close = true;
    EXPECT_FALSE(write_pcx("CLOSE.PCX"));
    EXPECT_FALSE(std::filesystem::exists(path("CLOSE.PCX")));
    EXPECT_TRUE(error_sprite_shown());
    EXPECT_EQ(tone_divisors(*m), error_tones);
}

// Failed saves close their files, so a long run of them cannot use up the DOS handles.
TEST_F(PcxWriter, ManyFailedSavesKeepTheHandlesFree)
{
    fill_frame(0x30);
    for (int i = 0; i < 40; ++i) {
        // Set again in each round and not cleared before the good save after the loop: the test
        // counts on a fault being spent once it has struck.
        m->files.faults().fail_write_number = 1;
        EXPECT_FALSE(write_pcx("FULL.PCX")) << i;
    }
    EXPECT_EQ(m->files.open_count(), 0);
    ASSERT_TRUE(write_pcx("FULL.PCX"));
    EXPECT_EQ(std::filesystem::file_size(path("FULL.PCX")), 3697u);
}

TEST_F(PcxWriter, ErrorFeedbackDrawsThenSoundsAndPauses)
{
    const std::uint64_t start = m->now();
    EXPECT_FALSE(show_save_error());
    EXPECT_TRUE(error_sprite_shown());
    const auto& events = m->speaker.all();
    // Two tones, each an on event followed by an off event; the loop below relies on this pairing
    // when it steps by two.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_FALSE(m->timer.speaker_on());
    EXPECT_EQ(tone_divisors(*m), error_tones);
    // Two tones of 10 hundredths on the tick clock (one to two ticks each), then a
    // silent second.
    for (int i = 0; i < 4; i += 2) {
        // A tick is 65,536 clocks, about 55 ms. The 100 clocks in the upper bound leave room for
        // the cost of the calls around the wait.
        EXPECT_GE(events[i + 1].clock - events[i].clock, 65'536u) << i;
        EXPECT_LE(events[i + 1].clock - events[i].clock, 2u * 65'536 + 100) << i;
    }
    // Measured from the last tone's end to now, so it holds only while nothing else runs in
    // between. The bound sits 10 ms under the full second.
    EXPECT_GE(m->now() - events.back().clock, clocks_from_ms(990));
    EXPECT_GE(events[0].clock, start);
}

// The bounds: the largest image data a frame can give (no two neighbours equal) and the
// file reaching the disk in exactly three writes.
// Every picture byte a single: 256 bytes a row and at most 4 for the white margins, 260 a
// row, 52,000 in all; the image data is one write, so header, data and palette are three.
TEST(PcxWriterBounds, AFrameWithoutRunsGivesTheLargestFileInThreeWrites)
{
    TestMachine m;
    // This test stands outside the fixture, so it must allocate the buffers itself before the
    // frame is filled.
    m.allocate_work_buffers();
    fill_frame_alternating();
    struct Case {
        std::uint16_t view_x;
        Bytes left, right;  // the white margins' codes
    };
    // In each case the two margins total 64 white pixels and 4 code bytes: 33 + 31, 0 + 64, 1 + 63
    // and 64 + 0. The row length is therefore 260 at each of these places.
    const Case cases[] = {
        {33, {0xE1, 0xFF}, {0xDF, 0xFF}},
        {0, {}, {0xFF, 0xFF, 0xC1, 0xFF}},
        {1, {0xC1, 0xFF}, {0xFF, 0xFF}},
        {64, {0xFF, 0xFF, 0xC1, 0xFF}, {}},
    };
    for (const auto& c : cases) {
        app.view_x = c.view_x;
        app.view_row = 8;
        app.boost = 1;
        m->files.faults().fail_write_number = 3;  // a fourth write would fail the save
        ASSERT_TRUE(write_pcx("BIG.PCX")) << c.view_x;
        // The fault did not strike if the save succeeded, so it is switched off by hand.
        m->files.faults().fail_write_number = -1;
        const Bytes file = file_bytes(m.dir() / "BIG.PCX");
        ASSERT_EQ(file.size(), 128u + 52'000 + 769) << c.view_x;
        for (int y = 0; y < 200; ++y) {
            Bytes want = c.left;
            // The picture's row y is frame row y + 8, so the parity includes view_row: at y = 0
            // and col = 0 the stored 0x40 becomes 0x3F, and the next pixel is 0x4F.
            for (int col = 0; col < 256; ++col) want.push_back((col + y + 8) % 2 ? 0x4F : 0x3F);
            want.insert(want.end(), c.right.begin(), c.right.end());
            // Rows can be found by multiplication only because each is 260 bytes long here; a row
            // with any run in its frame part would shift those after it.
            const auto at = file.begin() + 128 + 260 * y;
            ASSERT_EQ(Bytes(at, at + 260), want) << "view_x " << c.view_x << " row " << y;
        }
        EXPECT_EQ(file[128 + 52'000], 0x0C);
    }
    EXPECT_EQ(m->files.open_count(), 0);
}
