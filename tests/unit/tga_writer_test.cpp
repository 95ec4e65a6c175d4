// The TGA writer: file layout, placement of the window, the component mapping, the three
// staged writes, failures, and what two independent decoders read from the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "pictures/pcx_writer.h"
#include "pictures/tga_writer.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/file_bytes.h"
#include "support/ppm.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t tga_size = 192'018;

// Distinct stored values per plane so that a swapped plane or a misplaced row shows.
std::uint8_t red_stored(int row, int col)
{
    return static_cast<std::uint8_t>(0x11 + (row + 3 * col) % 64);
}
std::uint8_t green_stored(int row, int col)
{
    return static_cast<std::uint8_t>(0x50 - (row * 7 + col) % 64);
}
std::uint8_t blue_stored(int row, int col)
{
    return static_cast<std::uint8_t>(0x11 + (row ^ col) % 64);
}

// The component a stored value in 0x11..0x50 should give: its raw level, four steps apart.
std::uint8_t expected_component(std::uint8_t stored)
{
    return static_cast<std::uint8_t>((0x50 - stored) * 4);
}

void fill_planes()
{
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            const auto off = static_cast<std::uint16_t>(row * 256 + col);
            poke8(app.frame_buf, off, red_stored(row, col));
            poke8(app.compose_buf, off, green_stored(row, col));
            poke8(app.encode_buf, off, blue_stored(row, col));
        }
    }
}

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// What the picture should hold at screen pixel (x, y) for the view settings.
Rgb expected_pixel(int x, int y, int view_x, int view_row)
{
    if (x < view_x || x >= view_x + 256) return {0, 0, 0};
    const int row = view_row + y, col = x - view_x;
    return {expected_component(red_stored(row, col)), expected_component(green_stored(row, col)),
            expected_component(blue_stored(row, col))};
}

// The pixel as the file stores it: blue, green, red, top row first, after the header.
Rgb file_pixel(const std::vector<std::uint8_t>& file, int x, int y)
{
    const std::size_t at = 18 + (static_cast<std::size_t>(y) * 320 + x) * 3;
    return {file[at + 2], file[at + 1], file[at]};
}

// The sprite show_save_error draws, so a failure path can run.
void give_sprite_7()
{
    const std::uint16_t seg = *arena_alloc(4 + 4);
    poke16(seg, 0, 2);
    poke16(seg, 2, 2);
    for (std::uint16_t i = 0; i < 4; ++i) poke8(seg, static_cast<std::uint16_t>(4 + i), 0x0C);
    app.sprite_table[7] = seg;
}

struct TgaWriter : ::testing::Test {
    TestMachine m;
    void SetUp() override
    {
        m.allocate_work_buffers();
        fill_planes();
    }
    fs::path file(const std::string& name) const { return m.dir() / name; }
};

// Reads a binary PPM (P6, maxval 255) from a command's standard output.
bool read_ppm(const std::string& command, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    PpmImage ppm;
    if (!read_ppm_from_command(command, ppm)) return false;
    width = ppm.width;
    height = ppm.height;
    rgb = std::move(ppm.rgb);
    return true;
}

// The failure feedback since the speaker had `events_before` events: sprite 7 at (90, 120)
// and the save error tones, 900 Hz then 450 Hz. Clears the sprite for the next check.
bool gave_save_error(std::size_t events_before)
{
    const auto events = current_machine().speaker.all();
    std::vector<std::uint32_t> tones;
    for (std::size_t i = events_before; i < events.size(); ++i)
        if (events[i].on) tones.push_back(events[i].divisor);
    const bool sprite = peek8(graphics_screen, 120 * 320 + 90) == 0x0C;
    poke8(graphics_screen, 120 * 320 + 90, 0);
    return sprite && tones == std::vector<std::uint32_t>{1'325, 2'651};
}

bool have_tool(const std::string& check)
{
    return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(ComponentOf, FourStepsALevelAndNeverFalling)
{
    EXPECT_EQ(component_of(0), 0);
    EXPECT_EQ(component_of(1), 4);
    EXPECT_EQ(component_of(32), 128);
    EXPECT_EQ(component_of(63), 252);
    for (std::uint16_t level = 1; level < 64; ++level)
        EXPECT_GT(component_of(level), component_of(level - 1)) << level;
}

TEST(LevelOf, StoredValuesAndBytesOutsideTheirRange)
{
    struct Case {
        std::uint8_t stored;
        std::uint16_t level;
    };
    const Case cases[] = {{0x50, 0},
                          {0x4F, 1},
                          {0x30, 0x20},
                          {0x11, 63},
                          // only a plane's unwritten last byte can lie outside 0x11..0x50
                          {0x10, 63},
                          {0x00, 63},
                          {0x51, 0},
                          {0xFF, 0}};
    for (const auto& c : cases) EXPECT_EQ(level_of(c.stored), c.level) << int{c.stored};
}

TEST_F(TgaWriter, HeaderAndSizeAreTheSameForEverySetting)
{
    const std::array<std::uint8_t, 18> header = {0, 0, 2, 0,    0,    0,    0,    0,  1,
                                                 0, 1, 0, 0x40, 0x01, 0xC8, 0x00, 24, 0x20};
    struct Setting {
        std::uint16_t view_x, view_row, rotate, boost;
    };
    const Setting settings[] = {{0, 0, 0, 1}, {33, 8, 0, 1}, {64, 56, 1, 32}, {17, 23, 0, 5}};
    for (const auto& s : settings) {
        app.view_x = s.view_x;
        app.view_row = s.view_row;
        app.rotate_mode = s.rotate;
        app.boost = s.boost;
        ASSERT_TRUE(write_tga("PIC.TGA"));
        const auto data = file_bytes(file("PIC.TGA"));
        ASSERT_EQ(data.size(), tga_size) << s.view_x << "," << s.view_row;
        EXPECT_TRUE(std::equal(header.begin(), header.end(), data.begin()));
    }
    EXPECT_EQ(m->files.open_count(), 0);
}

TEST_F(TgaWriter, WindowPlacedWhereTheColourLiveViewShowsIt)
{
    struct Place {
        std::uint16_t view_x, view_row;
    };
    const Place places[] = {{0, 0}, {33, 0}, {64, 0}, {0, 56}, {33, 56}, {64, 56}, {33, 8}};
    for (const auto& p : places) {
        app.view_x = p.view_x;
        app.view_row = p.view_row;
        ASSERT_TRUE(write_tga("WIN.TGA"));
        const auto data = file_bytes(file("WIN.TGA"));
        ASSERT_EQ(data.size(), tga_size);
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (!(file_pixel(data, x, y) == expected_pixel(x, y, p.view_x, p.view_row)) &&
                    ++wrong < 4)
                    ADD_FAILURE() << "view_x " << p.view_x << " view_row " << p.view_row
                                  << ": pixel " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TgaWriter, RotateModeAndBoostChangeNothing)
{
    ASSERT_TRUE(write_tga("PLAIN.TGA"));
    app.rotate_mode = 1;
    app.boost = 32;
    ASSERT_TRUE(write_tga("TURNED.TGA"));
    EXPECT_EQ(file_bytes(file("PLAIN.TGA")), file_bytes(file("TURNED.TGA")));
}

TEST_F(TgaWriter, DarkestStoredValueIsBlackAndLightestIsTheTopOfTheScale)
{
    mem_fill(app.frame_buf, 0, 0x50, 65536);
    mem_fill(app.compose_buf, 0, 0x50, 65536);
    mem_fill(app.encode_buf, 0, 0x11, 65536);
    ASSERT_TRUE(write_tga("DARK.TGA"));
    const auto data = file_bytes(file("DARK.TGA"));
    EXPECT_EQ(file_pixel(data, 33, 0), (Rgb{0, 0, 252}));
    EXPECT_EQ(file_pixel(data, 288, 199), (Rgb{0, 0, 252}));
    mem_fill(app.encode_buf, 0, 0x50, 65536);
    ASSERT_TRUE(write_tga("DARK.TGA"));
    const auto black = file_bytes(file("DARK.TGA"));
    EXPECT_TRUE(
        std::all_of(black.begin() + 18, black.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(TgaWriter, LastRowAtViewRow56TakesEachPlanesUnwrittenLastByte)
{
    // Bytes an acquisition never writes; they clamp to the nearest stored value.
    poke8(app.frame_buf, 0xFFFF, 0x00);    // as 0x11: level 63
    poke8(app.compose_buf, 0xFFFF, 0xFF);  // as 0x50: level 0
    poke8(app.encode_buf, 0xFFFF, 0x2A);   // in range: level 0x26
    app.view_row = 56;
    app.view_x = 64;
    ASSERT_TRUE(write_tga("LAST.TGA"));
    const auto data = file_bytes(file("LAST.TGA"));
    EXPECT_EQ(file_pixel(data, 319, 199), (Rgb{252, 0, 0x26 * 4}));
    EXPECT_EQ(file_pixel(data, 318, 199), expected_pixel(318, 199, 64, 56));
}

TEST_F(TgaWriter, ThreeWritesOfWholeRowsThroughTheStagingBuffer)
{
    // The file's size at every DOS call shows what each earlier write added. Until it is
    // closed the file is written beside its name, under a hidden name that begins with it.
    struct SizeWatch : Frontend {
        fs::path dir;
        std::vector<std::uintmax_t> sizes;
        void on_call(CallKind kind) override
        {
            if (kind != CallKind::dos) return;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir, ec)) {
                if (e.path().filename().string().rfind(".STAGE.TGA.", 0) != 0) continue;
                const auto size = fs::file_size(e.path(), ec);
                if (!ec && (sizes.empty() || sizes.back() != size)) sizes.push_back(size);
            }
        }
    } watch;
    watch.dir = file("STAGE.TGA").parent_path();
    m->attach_frontend(&watch);
    ASSERT_TRUE(write_tga("STAGE.TGA"));
    m->attach_frontend(nullptr);
    const std::vector<std::uintmax_t> want = {0, 18, 18 + 64'320, 18 + 2 * 64'320, tga_size};
    EXPECT_EQ(watch.sizes, want);
}

TEST_F(TgaWriter, ACreateThatFailsWritesNoFile)
{
    give_sprite_7();
    m->files.faults().refuse_create = true;
    const bool ok = write_tga("NOPE.TGA");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(file("NOPE.TGA")));
    EXPECT_TRUE(gave_save_error(0)) << "sprite 7 at (90, 120) and the tones";
}

TEST_F(TgaWriter, AFailedWriteStopsTheWriterClosesTheFileAndLeavesNoPicture)
{
    give_sprite_7();
    struct Case {
        int failing_write;
    };
    // Write 0 is the header; 1 to 3 are the pixel writes.
    const Case cases[] = {{0}, {1}, {2}, {3}};
    for (const auto& c : cases) {
        m->files.faults().fail_write_number = c.failing_write;
        const std::size_t events_before = m->speaker.all().size();
        const bool ok = write_tga("FAIL.TGA");
        EXPECT_FALSE(ok) << c.failing_write;
        EXPECT_TRUE(gave_save_error(events_before)) << c.failing_write;
        EXPECT_TRUE(fs::is_empty(m.dir())) << c.failing_write << ": no cut picture, no file beside";
        EXPECT_EQ(m->files.open_count(), 0) << c.failing_write;
    }
}

TEST_F(TgaWriter, AShortWriteOnAFullDiskStopsTheWriter)
{
    give_sprite_7();
    m->files.faults().disk_free_bytes = 100'000;
    const bool ok = write_tga("FULL.TGA");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(gave_save_error(0));
    // The header and the first pixel write fit; the second comes out short, the third
    // is never made, and the cut picture is removed.
    EXPECT_TRUE(fs::is_empty(m.dir()));
    EXPECT_EQ(m->files.open_count(), 0);
}

TEST_F(TgaWriter, AFailedCloseIsReported)
{
    give_sprite_7();
    m->files.faults().fail_close = true;
    const bool ok = write_tga("CLOSE.TGA");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(gave_save_error(0));
    EXPECT_FALSE(fs::exists(file("CLOSE.TGA")));
}

TEST_F(TgaWriter, IndependentDecodersReadThePicture)
{
    app.view_x = 33;
    app.view_row = 8;
    ASSERT_TRUE(write_tga("DECODE.TGA"));
    const std::string path = file("DECODE.TGA").string();
    struct Decoder {
        const char* name;
        std::string check, command;
    };
    const Decoder decoders[] = {
        {"netpbm tgatoppm", "command -v tgatoppm", "tgatoppm '" + path + "' 2>/dev/null"},
        // The system's Python, which carries PIL, may not be the first python3 on the path.
        {"Python PIL", "/usr/bin/python3 -c 'import PIL'",
         "/usr/bin/python3 -c \"import sys; from PIL import Image; "
         "Image.open(sys.argv[1]).convert('RGB').save(sys.stdout.buffer, 'PPM')\" '" +
             path + "'"},
        {"ImageMagick", "command -v convert", "convert '" + path + "' ppm:- 2>/dev/null"},
    };
    int decoded = 0;
    for (const auto& d : decoders) {
        if (!have_tool(d.check)) continue;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(read_ppm(d.command, width, height, rgb)) << d.name;
        ASSERT_EQ(width, 320) << d.name;
        ASSERT_EQ(height, 200) << d.name;
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * 320 + x) * 3;
                const Rgb got{rgb[at], rgb[at + 1], rgb[at + 2]};
                if (!(got == expected_pixel(x, y, 33, 8)) && ++wrong < 4)
                    ADD_FAILURE() << d.name << ": pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0) << d.name;
        ++decoded;
        std::printf("decoded by %s\n", d.name);
    }
    if (decoded < 2) GTEST_SKIP() << "fewer than two TGA decoders installed";
}

TEST_F(TgaWriter, AfterAPcxSaveTheGreenAndBluePlanesAreThatSavesPictureAndCodes)
{
    // The writer takes the planes as it finds them: a PCX save in between has overwritten
    // compose_buf and encode_buf, and the next TGA shows them as green and blue.
    ASSERT_TRUE(write_pcx("GREY.PCX"));
    ASSERT_TRUE(write_tga("AFTER.TGA"));
    const auto data = file_bytes(file("AFTER.TGA"));
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int c = 0; c < 256; ++c) {
            const auto at = static_cast<std::uint16_t>((8 + y) * 256 + c);
            const Rgb want{expected_component(red_stored(8 + y, c)),
                           component_of(level_of(peek8(app.compose_buf, at))),
                           component_of(level_of(peek8(app.encode_buf, at)))};
            wrong += !(file_pixel(data, 33 + c, y) == want);
        }
    }
    EXPECT_EQ(wrong, 0);
    // compose_buf really holds the composed picture: its white surround at column 0.
    EXPECT_EQ(peek8(app.compose_buf, 0), 0xFF);
}
