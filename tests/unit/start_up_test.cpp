// Start-up on the real data files, on a machine in virtual time: what the first menu entry
// finds, the memory boundary, and the fatal exits for a missing menu picture or sprite
// library (text mode, the message at the top of the screen, the exit code, what was or was
// not done before).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/start_up.h"
#include "gfx/sprites.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/file_bytes.h"
#include "support/run_start_up.h"
#include "support/test_machine.h"
#include "support/timing.h"

namespace {

const std::filesystem::path data_dir = FRAMEGET_DATA_DIR;

// What the program looked like at its first input poll, which is the menu's.
struct AtFirstPoll {
    AppState state;
    std::uint8_t mode = 0, border = 0;
    int show_counter = 0;
    std::uint16_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    bool palette_is_saved = false;
};

class StopAtFirstPoll : public Frontend {
public:
    explicit StopAtFirstPoll(Machine& m) : m_(m) { m_.attach_frontend(this); }
    ~StopAtFirstPoll() override { m_.attach_frontend(nullptr); }
    void on_call(CallKind kind) override
    {
        if (kind != CallKind::input_poll) return;
        AtFirstPoll s;
        s.state = app;
        s.mode = m_.vga.mode();
        s.border = m_.vga.border();
        s.show_counter = m_.mouse.show_counter();
        s.x_min = m_.mouse.x_min();
        s.x_max = m_.mouse.x_max();
        s.y_min = m_.mouse.y_min();
        s.y_max = m_.mouse.y_max();
        s.palette_is_saved = true;
        for (int i = 0; i < 256; ++i) {
            const Rgb6 c = m_.vga.dac()[i];
            s.palette_is_saved = s.palette_is_saved && c.r == saved_palette[3 * i] &&
                                 c.g == saved_palette[3 * i + 1] && c.b == saved_palette[3 * i + 2];
        }
        seen = s;
        throw HostStop{1};
    }
    std::optional<AtFirstPoll> seen;

private:
    Machine& m_;
};

// The text screen's row as characters.
std::string text_row(int row)
{
    std::string s;
    for (int col = 0; col < 80; ++col)
        s.push_back(static_cast<char>(
            peek8(text_screen, static_cast<std::uint16_t>((row * 80 + col) * 2))));
    return s;
}

bool saved_palette_is_zero()
{
    for (const std::uint8_t b : saved_palette)
        if (b != 0) return false;
    return true;
}

}  // namespace

TEST(StartUp, FirstMenuEntryFindsEveryFieldAtItsStartValue)
{
    TestMachineOptions options;
    options.data_dir = data_dir;
    options.start_ticks = 0x1234;
    options.dos_major = 2;
    TestMachine m(options);
    dos_major_version = 0;  // so the test sees start-up record it
    StopAtFirstPoll stop(*m);
    ASSERT_TRUE(run_start_up().host_stopped) << m->dos_output;
    ASSERT_TRUE(stop.seen);
    const AtFirstPoll& s = *stop.seen;
    EXPECT_EQ(s.state.capture_mode, 0);
    EXPECT_EQ(s.state.rgb_mode, 0);
    EXPECT_EQ(s.state.rotate_mode, 0);
    EXPECT_EQ(s.state.frame_ready, 0);
    EXPECT_EQ(s.state.seq_counter, 0);
    EXPECT_EQ(s.state.boost, 1);
    EXPECT_EQ(s.state.view_row, 8);
    EXPECT_EQ(s.state.view_x, 33);
    EXPECT_EQ(s.state.seq_prefix[0], 0);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(s.state.sprite_table[k] != 0, k < 13) << "sprite entry " << k;
    // The buffers in their order, first-fit from the arena's base, each with its size and
    // a header paragraph: 20,389 paragraphs before the first sprite.
    const std::uint16_t base = arena.base;
    EXPECT_EQ(s.state.compose_buf, base + 1);
    EXPECT_EQ(s.state.encode_buf, s.state.compose_buf + 4096 + 1);
    EXPECT_EQ(s.state.frame_buf, s.state.encode_buf + 4096 + 1);
    EXPECT_EQ(s.state.stage_buf, s.state.frame_buf + 4096 + 1);
    EXPECT_EQ(s.state.menu_buf, s.state.stage_buf + 4096 + 1);
    EXPECT_EQ(s.state.sprite_table[0], base + 20389 + 1);
    EXPECT_EQ(arena.size, work_paragraphs);
    // The menu is up: graphics mode, its border, the pointer shown once, the ranges set.
    EXPECT_EQ(s.mode, 0x13);
    EXPECT_EQ(s.border, menu_border_colour);
    EXPECT_EQ(s.show_counter, 0);
    EXPECT_EQ(s.x_min, 1);
    EXPECT_EQ(s.x_max, 312);
    EXPECT_EQ(s.y_min, 1);
    EXPECT_EQ(s.y_max, 195);
    EXPECT_TRUE(s.palette_is_saved);
    // The saved palette is the menu picture's: its last 768 bytes, divided by 4.
    const std::vector<std::uint8_t> mnu = file_bytes(data_dir / "FRAMEGET.MNU");
    ASSERT_GE(mnu.size(), 769u);
    ASSERT_EQ(mnu[mnu.size() - 769], 0x0C);
    int wrong = 0;
    for (int i = 0; i < 768; ++i) wrong += saved_palette[i] != mnu[mnu.size() - 768 + i] / 4;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(dos_major_version, 2);
    EXPECT_EQ(random_seed, 0x1235u) << "seeded from the tick count";
    EXPECT_TRUE(m->dos_output.empty());
}

TEST(StartUp, MemoryBoundaryEndsInTextModeWithTheMessage)
{
    for (const std::uint16_t free : {std::uint16_t{24200}, std::uint16_t{24199}}) {
        TestMachineOptions options;
        options.data_dir = data_dir;
        options.free_paragraphs = free;
        TestMachine m(options);
        StopAtFirstPoll stop(*m);
        const StartUpEnding e = run_start_up();
        if (free == 24200) {
            EXPECT_TRUE(e.host_stopped) << m->dos_output;
            continue;
        }
        EXPECT_EQ(e.exit_code, 36);
        EXPECT_EQ(m->vga.mode(), 0x03);
        EXPECT_EQ(m->dos_output, "\r\n** Not enough memory to run, requires 425K free. **\r\n");
        const std::string message = "** Not enough memory to run, requires 425K free. **";
        EXPECT_EQ(text_row(1).substr(0, message.size()), message)
            << "at the top of a cleared screen";
        EXPECT_EQ(app.compose_buf, 0) << "no buffer allocated";
    }
}

TEST(StartUp, MissingMenuPictureEndsBeforeTheLibraryIsOpened)
{
    TestMachine m;  // no data folder: only the current directory, which has the library
    std::filesystem::copy_file(data_dir / "FRAMEGET.GLB", m.dir() / "FRAMEGET.GLB");
    const StartUpEnding e = run_start_up();
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_EQ(m->vga.mode(), 0x03);
    EXPECT_EQ(m->dos_output, "\r\n** File FRAMEGET.MNU not found! **\r\n");
    EXPECT_EQ(text_row(1).substr(0, 34), "** File FRAMEGET.MNU not found! **");
    EXPECT_EQ(text_row(0), std::string(80, ' '));
    for (int k = 0; k < 20; ++k) EXPECT_EQ(app.sprite_table[k], 0) << "sprite entry " << k;
    EXPECT_TRUE(saved_palette_is_zero()) << "no palette taken";
    EXPECT_EQ(m->files.open_count(), 0);
}

TEST(StartUp, MissingLibraryEndsAfterThePaletteIsSetAndSaved)
{
    TestMachine m;
    std::filesystem::copy_file(data_dir / "FRAMEGET.MNU", m.dir() / "FRAMEGET.MNU");
    // The DAC just before the library's failed open is the menu picture's palette.
    struct WatchDac : Frontend {
        Machine& mm;
        bool dac_was_saved = false;
        explicit WatchDac(Machine& machine) : mm(machine) { mm.attach_frontend(this); }
        ~WatchDac() override { mm.attach_frontend(nullptr); }
        void on_call(CallKind) override
        {
            if (mm.vga.mode() != 0x13 || saved_palette_is_zero()) return;
            dac_was_saved = true;
            for (int i = 0; i < 256; ++i)
                dac_was_saved = dac_was_saved && mm.vga.dac()[i].r == saved_palette[3 * i] &&
                                mm.vga.dac()[i].g == saved_palette[3 * i + 1] &&
                                mm.vga.dac()[i].b == saved_palette[3 * i + 2];
        }
    } watch(*m);
    const StartUpEnding e = run_start_up();
    EXPECT_EQ(e.exit_code, 1);
    EXPECT_EQ(m->vga.mode(), 0x03);
    EXPECT_EQ(m->dos_output, "\r\n** File FRAMEGET.GLB not found! **\r\n");
    EXPECT_EQ(text_row(1).substr(0, 34), "** File FRAMEGET.GLB not found! **");
    EXPECT_TRUE(watch.dac_was_saved) << "the menu's palette set and saved before the library";
    const std::vector<std::uint8_t> mnu = file_bytes(data_dir / "FRAMEGET.MNU");
    int wrong = 0;
    for (int i = 0; i < 768; ++i) wrong += saved_palette[i] != mnu[mnu.size() - 768 + i] / 4;
    EXPECT_EQ(wrong, 0);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(app.sprite_table[k], 0) << "sprite entry " << k;
}
