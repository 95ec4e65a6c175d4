// The artwork that comes with the program, as the loaders read it: the palette's grey ramp
// and role colours, the controls and labels of the menu picture, the sprites' sizes and
// places, their memory, and independent decoders agreeing with our loader.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "gfx/font8x8.h"
#include "gfx/resources.h"
#include "gfx/sprites.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/loaded_artwork.h"
#include "support/ppm.h"
#include "support/run_frameget.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::filesystem::path data_dir = FRAMEGET_DATA_DIR;

using Sprite = LoadedSprite;

// Loads both files as start-up does and keeps what the program would see.
class Artwork : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const LoadedArtwork a = load_artwork();
        loaded_menu = a.loaded_menu;
        sprite_code = a.sprite_code;
        menu = a.menu;
        dac = a.dac;
        sprites = a.sprites;
        free_before = a.free_before;
        free_after = a.free_after;
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded_menu);
        ASSERT_EQ(sprite_code, 0);
    }
    static std::uint8_t pixel(int x, int y) { return menu[y * 320 + x]; }

    static inline bool loaded_menu = false;
    static inline std::uint8_t sprite_code = 255;
    static inline std::array<std::uint8_t, 64000> menu{};
    static inline std::array<Rgb6, 256> dac{};
    static inline std::array<Sprite, 13> sprites{};
    static inline int free_before = 0, free_after = 0;
};

// The greys of the saved pictures, 8-bit, for entries 16 to 79.
int saved_grey(int i)
{
    if (i == 16) return 255;
    if (i <= 26) return 255 - 4 * (i - 16);
    if (i <= 77) return 255 - 4 * (i - 15);
    return 0;
}

TEST_F(Artwork, GreyRampMatchesTheSavedPictures)
{
    for (int i = 0x11; i <= 0x4F; ++i) {
        const int g = saved_grey(i) >> 2;
        EXPECT_EQ(dac[i].r, g) << "entry 0x" << std::hex << i;
        EXPECT_EQ(dac[i].g, g) << "entry 0x" << std::hex << i;
        EXPECT_EQ(dac[i].b, g) << "entry 0x" << std::hex << i;
    }
    EXPECT_GT(dac[0x11].r, dac[0x4F].r);  // lightest first
}

int luma(Rgb6 c)
{
    return 30 * c.r + 59 * c.g + 11 * c.b;
}

TEST_F(Artwork, RoleColours)
{
    // Blue, red and green prompt boxes: their channel well above the other two.
    auto dominant = [](Rgb6 c, int channel) {
        const int v[3] = {c.r, c.g, c.b};
        return v[channel] >= 32 && v[channel] >= 2 * v[(channel + 1) % 3] + 8 &&
               v[channel] >= 2 * v[(channel + 2) % 3] + 8;
    };
    EXPECT_TRUE(dominant(dac[8], 2)) << "8 is blue";
    EXPECT_TRUE(dominant(dac[9], 0)) << "9 is red";
    EXPECT_TRUE(dominant(dac[10], 1)) << "10 is green";
    EXPECT_EQ(dac[15].r + dac[15].g + dac[15].b, 3 * 63) << "15 is white";
    EXPECT_GT(luma(dac[15]) - luma(dac[7]), 4000) << "name text 7 reads on 15";
    // White text on the three boxes and on the counter's display.
    for (int box : {8, 9, 10}) EXPECT_GT(luma(dac[15]) - luma(dac[box]), 2500) << box;
    // The error screen and the live view's surround are neither black nor white.
    for (int e : {1, 3}) {
        EXPECT_GT(dac[e].r + dac[e].g + dac[e].b, 0) << e;
        EXPECT_LT(dac[e].r + dac[e].g + dac[e].b, 150) << e;
    }
}

struct Place {
    int sprite;
    ScreenPlace at;
};
// Every sprite at every place the program draws it.
const Place places[] = {
    {sprite_box_off, single_box_place},
    {sprite_box_off, sequence_box_place},
    {sprite_box_off, rgb_box_place},
    {sprite_box_off, horizontal_box_place},
    {sprite_box_on, single_box_place},
    {sprite_box_on, sequence_box_place},
    {sprite_box_on, rgb_box_place},
    {sprite_box_on, horizontal_box_place},
    {sprite_box_on, save_box_place},
    {sprite_name_panel, name_panel_place},
    {sprite_counter, plain_counter_place},
    {sprite_counter, colour_counter_place},
    {sprite_capture_pressed, capture_bar_place},
    {sprite_save_failed, save_failed_place},
    {sprite_close_pressed, name_close_place},
    {sprite_close_pressed, quit_close_place},
    {sprite_red_prompt, red_prompt_place},
    {sprite_green_prompt, green_prompt_place},
    {sprite_blue_prompt, blue_prompt_place},
    {sprite_digitiser_message, digitiser_message_place},
};

TEST_F(Artwork, EverySpriteLiesOnTheScreenWhereItIsDrawn)
{
    for (const Place& p : places) {
        const Sprite& s = sprites[p.sprite];
        EXPECT_GE(s.w, 1);
        EXPECT_GE(s.h, 1);
        EXPECT_LE(p.at.x + s.w, 320) << "sprite " << p.sprite << " at " << p.at.x << "," << p.at.y;
        EXPECT_LE(p.at.y + s.h, 200) << "sprite " << p.sprite << " at " << p.at.x << "," << p.at.y;
    }
}

TEST_F(Artwork, SpritesFitTheArenaWithRoomToSpare)
{
    int paragraphs = 0;
    for (const Sprite& s : sprites) paragraphs += (s.w * s.h + 16 + 17) / 16;
    EXPECT_EQ(free_before - free_after, paragraphs);
    EXPECT_EQ(free_before + 1, 24200 - 20389);  // the tail block and the end marker
    EXPECT_LE(paragraphs, 3811 * 3 / 4) << paragraphs << " paragraphs";
}

TEST_F(Artwork, BoxesAreTwelveByTwelveAndTheMenuShowsThemOff)
{
    for (int k : {0, 1}) {
        EXPECT_EQ(sprites[k].w, 12);
        EXPECT_EQ(sprites[k].h, 12);
    }
    EXPECT_NE(sprites[0].px, sprites[1].px);
    // The four boxes of the column and the save box, pixel for pixel as sprite 0.
    for (const auto& [bx, by] : {std::pair{19, 51}, {19, 67}, {19, 88}, {19, 104}, {178, 51}})
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const std::uint8_t s = sprites[0].at(x, y);
                if (s == 0xFF) continue;
                ASSERT_EQ(pixel(bx + x, by + y), s) << bx << "," << by;
            }
}

TEST_F(Artwork, EveryControlShowsInsideItsHitRectangle)
{
    struct Control {
        const char* name;
        int x0, y0, x1, y1;
    };
    const Control controls[] = {
        {"quit", 7, 3, 18, 11},
        {"single", 19, 51, 30, 62},
        {"sequence", 19, 67, 30, 78},
        {"rgb", 19, 88, 30, 99},
        {"horizontal", 19, 104, 30, 115},
        {"help", 19, 176, 30, 187},
        {"capture bar", 37, 133, 101, 153},
        {"save", 178, 51, 189, 62},
    };
    for (const Control& c : controls) {
        // Drawn: at least three colours inside, and an edge on every side.
        std::set<std::uint8_t> colours;
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) colours.insert(pixel(x, y));
        EXPECT_GE(colours.size(), 3u) << c.name;
        // Its outline lies within the rectangle: the row above and the column to the left
        // are not the outline's colour.
        const std::uint8_t edge = pixel(c.x0, c.y0);
        EXPECT_NE(pixel(c.x0 + 3, c.y0 - 1), edge) << c.name;
        EXPECT_NE(pixel(c.x0 - 1, c.y0 + 3), edge) << c.name;
    }
    // The pressed quit box and the pressed capture bar cover their controls.
    EXPECT_EQ(sprites[6].w, 65);
    EXPECT_EQ(sprites[6].h, 21);
    EXPECT_EQ(8 + sprites[8].w - 1, 18);
    EXPECT_EQ(3 + sprites[8].h - 1, 11);
}

// Whether the menu shows s in the 8 x 8 font somewhere, at a pitch of 8 + spacing: one ink
// colour on every set bit of every glyph and on no clear bit.
bool menu_shows_text(const std::array<std::uint8_t, 64000>& m, const std::string& s, int spacing)
{
    const int pitch = 8 + spacing;
    const int w = pitch * static_cast<int>(s.size());
    for (int y = 0; y + 8 <= 200; ++y)
        for (int x = 0; x + w <= 320; ++x) {
            const std::uint8_t* g0 = glyph_of(static_cast<std::uint8_t>(s[0]));
            int first_ink = -1;
            for (int i = 0; i < 64 && first_ink < 0; ++i)
                if (g0[i / 8] & (0x80 >> (i % 8))) first_ink = i;
            const std::uint8_t ink = m[(y + first_ink / 8) * 320 + x + first_ink % 8];
            bool all = true;
            for (std::size_t k = 0; k < s.size() && all; ++k) {
                const std::uint8_t* g = glyph_of(static_cast<std::uint8_t>(s[k]));
                for (int row = 0; row < 8 && all; ++row)
                    for (int bit = 0; bit < 8 && all; ++bit) {
                        const bool set = g[row] & (0x80 >> bit);
                        const std::uint8_t v =
                            m[(y + row) * 320 + x + static_cast<int>(k) * pitch + bit];
                        all = set ? v == ink : v != ink;
                    }
            }
            if (all) return true;
        }
    return false;
}

TEST_F(Artwork, MenuShowsTheLabelsAndTheName)
{
    for (const char* label : {"Single", "Sequence", "RGB", "Horizontal", "Save Picture", "Capture"})
        EXPECT_TRUE(menu_shows_text(menu, label, 0)) << label;
    EXPECT_TRUE(menu_shows_text(menu, "FRAMEGET", 0) || menu_shows_text(menu, "FRAMEGET", 1));
}

TEST_F(Artwork, NamePanelFramesBothFields)
{
    // The panel at (129, 92) is opaque under both fields (72 x 8 at (150, 118) and 45 x 8 at
    // (165, 118)) and under the close box at (133, 96) where a cancel draws sprite 8.
    const Sprite& p = sprites[3];
    auto opaque = [&p](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (p.at(x - 129, y - 92) == 0xFF) return false;
        return true;
    };
    EXPECT_TRUE(opaque(149, 117, 222, 126));
    EXPECT_TRUE(opaque(133, 96, 133 + sprites[8].w - 1, 96 + sprites[8].h - 1));
    // A frame round the save field in colours other than the field's 15.
    for (int x = 149; x <= 222; ++x) {
        EXPECT_NE(p.at(x - 129, 117 - 92), 15) << x;
        EXPECT_NE(p.at(x - 129, 126 - 92), 15) << x;
    }
    for (int y = 117; y <= 126; ++y) {
        EXPECT_NE(p.at(149 - 129, y - 92), 15) << y;
        EXPECT_NE(p.at(222 - 129, y - 92), 15) << y;
    }
}

TEST_F(Artwork, CounterDigitsFallOnADarkDisplayAtBothPlaces)
{
    // Plain: sprite at (32, 24), up to 4 digits from x 48 on row 46. Colour: sprite at
    // (59, 90), up to 3 digits from x 78 on row 112. The digits are white (15).
    const Sprite& c = sprites[4];
    const struct {
        int sx, sy, x0, x1, y;
    } areas[] = {{32, 24, 48, 48 + 4 * 9 - 2, 46}, {59, 90, 78, 78 + 3 * 9 - 2, 112}};
    for (const auto& a : areas) {
        const std::uint8_t back = c.at(a.x0 - a.sx, a.y - a.sy);
        EXPECT_LT(luma(dac[back]), 2000) << a.sx;
        for (int y = a.y; y < a.y + 8; ++y)
            for (int x = a.x0; x <= a.x1; ++x)
                ASSERT_EQ(c.at(x - a.sx, y - a.sy), back) << x << "," << y;
    }
}

TEST_F(Artwork, FilterPromptsLieInThePromptBoxAndShowOnIt)
{
    const Place prompts[] = {{sprite_red_prompt, red_prompt_place},
                             {sprite_green_prompt, green_prompt_place},
                             {sprite_blue_prompt, blue_prompt_place}};
    for (const Place& p : prompts) {
        const Sprite& s = sprites[p.sprite];
        EXPECT_GE(p.at.x, 25);
        EXPECT_LE(p.at.x + s.w - 1, 158) << p.sprite;
        EXPECT_LE(p.at.y + s.h - 1, 72) << p.sprite;
        // Transparent where the box shows through, and white text on it.
        int white = 0, clear = 0;
        for (const std::uint8_t v : s.px) {
            white += v == 15;
            clear += v == 0xFF;
        }
        EXPECT_GT(white, 100) << p.sprite;
        EXPECT_GT(clear, s.w * s.h / 2) << p.sprite;
    }
    EXPECT_NE(sprites[9].px, sprites[10].px);
    EXPECT_NE(sprites[10].px, sprites[11].px);
}

TEST_F(Artwork, LibraryHoldsRawAndPackedEntries)
{
    const Bytes f = file_bytes(data_dir / "FRAMEGET.GLB");
    ASSERT_GE(f.size(), 1026u);
    int raw = 0, packed = 0;
    for (int i = 1; i <= 13; ++i) {
        const std::uint32_t at = f[2 + 4 * i] | f[3 + 4 * i] << 8 | f[4 + 4 * i] << 16 |
                                 static_cast<std::uint32_t>(f[5 + 4 * i]) << 24;
        ASSERT_LT(at + 13, f.size()) << i;
        (f[at + 12] ? packed : raw) += 1;
    }
    EXPECT_GT(raw, 0);
    EXPECT_GT(packed, 0);
}

TEST_F(Artwork, MenuFileIsReadWholeAndEndsInThePalette)
{
    const Bytes f = file_bytes(data_dir / "FRAMEGET.MNU");
    ASSERT_LE(f.size(), 65535u);
    ASSERT_GT(f.size(), 128u + 769u);
    EXPECT_EQ(f[0], 0x0A);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[f.size() - 769], 0x0C);
    // The loader's colours are the file's last 768 bytes, so the pixels end at the marker.
    for (int i = 0; i < 768; ++i) {
        const Rgb6 c = dac[i / 3];
        const int v = i % 3 == 0 ? c.r : i % 3 == 1 ? c.g : c.b;
        ASSERT_EQ(v, f[f.size() - 768 + i] >> 2) << i;
    }
}

// Reads a binary PPM (P6, maxval 255).
bool read_ppm(const std::filesystem::path& p, int& w, int& h, Bytes& rgb)
{
    PpmImage ppm;
    if (!read_ppm_file(p, ppm)) return false;
    w = ppm.width;
    h = ppm.height;
    rgb = std::move(ppm.rgb);
    return true;
}

TEST_F(Artwork, IndependentDecodersSeeTheSamePixels)
{
    const Bytes f = file_bytes(data_dir / "FRAMEGET.MNU");
    const std::uint8_t* palette = &f[f.size() - 768];
    const struct {
        const char* tool;
        std::string command;  // decodes the menu picture to the PPM file named last
    } decoders[] = {
        {"pcxtoppm", "pcxtoppm '" + (data_dir / "FRAMEGET.MNU").string() + "' > "},
        {"convert", "convert 'pcx:" + (data_dir / "FRAMEGET.MNU").string() + "' ppm:"},
    };
    int ran = 0;
    for (const auto& d : decoders) {
        const std::string probe = std::string("command -v ") + d.tool + " > /dev/null 2>&1";
        if (std::system(probe.c_str()) != 0) continue;
        ScratchDir dir;
        const std::filesystem::path out = dir / "menu.ppm";
        const std::string cmd = d.command + "'" + out.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << d.tool;
        int w = 0, h = 0;
        Bytes rgb;
        ASSERT_TRUE(read_ppm(out, w, h, rgb)) << d.tool;
        ASSERT_EQ(w, 320) << d.tool;
        ASSERT_EQ(h, 200) << d.tool;
        for (int i = 0; i < 64000; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(rgb[3 * i + c], palette[3 * menu[i] + c])
                    << d.tool << ", pixel " << i % 320 << "," << i / 320;
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "neither pcxtoppm nor convert is installed";
}

}  // namespace
