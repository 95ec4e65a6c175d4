// The sequence prefix prompt, the go-or-cancel wait, the colour passes and both sequences,
// driven on a test machine with a fast scripted digitiser and input given at every poll.
#include <gtest/gtest.h>

#include "support/timing.h"

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/menu.h"
#include "app/pointers.h"
#include "capture/live_view.h"
#include "capture/sequence.h"
#include "gfx/draw.h"
#include "platform/keyboard.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "support/arena.h"
#include "support/file_bytes.h"
#include "support/test_machine.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t scan_minus = 0x0C;  // the main row's minus: not a view key

// A digitiser that answers the byte protocol at once: the status line flips at every read,
// and capture n (counted from 0 since the device was made) reads raw n mod 64 everywhere.
// At each start it tells the test, so the screen and the pointer can be looked at while
// the program acquires.
class FastDigitiser final : public PortDevice {
public:
    std::function<void(int capture)> on_start;
    int captures = 0;

    std::uint8_t read(std::uint16_t, std::uint64_t) override
    {
        if (readout_) return static_cast<std::uint8_t>(raw_of(captures - 1));
        level_ = !level_;
        return level_ ? 0x80 : 0x00;
    }
    void write(std::uint16_t, std::uint8_t value, std::uint64_t) override
    {
        readout_ = false;
        if (last_ == 0x64 && value == 0x6D) {
            if (on_start) on_start(captures);
            ++captures;
        }
        if (value == 0xE5) readout_ = true;
        last_ = value;
    }
    static std::uint8_t raw_of(int capture) { return static_cast<std::uint8_t>(capture % 64); }
    static std::uint8_t stored_of(int capture)
    {
        return static_cast<std::uint8_t>(0x50 - raw_of(capture));
    }

private:
    bool level_ = false, readout_ = false;
    std::uint8_t last_ = 0;
};

// Calls the test's step at every input poll; stops a run that polls far too long.
class PollScript final : public Frontend {
public:
    std::function<void()> step;
    long polls = 0;
    long poll_limit = 20'000'000;
    void on_call(CallKind kind) override
    {
        if (kind != CallKind::input_poll) return;
        if (++polls > poll_limit) throw HostStop{70};
        if (step) step();
    }
};

// The sound effects as the speaker heard them, by their divisors (random_seed 0 makes
// every noise tone divisor 65,536).
std::vector<std::string> sounds_of(const std::vector<SpeakerEvent>& events)
{
    std::vector<std::uint32_t> d;
    for (const auto& e : events)
        if (e.on) d.push_back(e.divisor);
    const std::vector<std::uint32_t> sweep = {65'536, 3'977, 1'988, 1'325, 994, 795, 662,
                                              568,    497,   441,   397,   361, 331, 305,
                                              284,    265,   248,   233,   220, 209};
    const std::vector<std::uint32_t> bump = {2'386, 2'169, 1'988, 1'835, 1'704,
                                             1'590, 1'491, 1'403, 1'325, 1'255};
    const std::vector<std::uint32_t> error = {1'325, 2'651};
    auto at = [&](std::size_t i, const std::vector<std::uint32_t>& p) {
        return i + p.size() <= d.size() &&
               std::equal(p.begin(), p.end(), d.begin() + static_cast<std::ptrdiff_t>(i));
    };
    std::vector<std::string> names;
    for (std::size_t i = 0; i < d.size();) {
        if (at(i, sweep))
            names.push_back("sweep"), i += sweep.size();
        else if (at(i, bump))
            names.push_back("bump"), i += bump.size();
        else if (at(i, error))
            names.push_back("error"), i += error.size();
        else if (d[i] == 596)
            names.push_back("click"), i += 1;
        else if (d[i] == 3'977)
            names.push_back("full"), i += 1;
        else if (i + 30 <= d.size() && std::all_of(d.begin() + static_cast<std::ptrdiff_t>(i),
                                                   d.begin() + static_cast<std::ptrdiff_t>(i + 30),
                                                   [](std::uint32_t v) { return v == 65'536; }))
            names.push_back("noise"), i += 30;
        else
            names.push_back("?"), i += 1;
    }
    return names;
}

std::vector<std::string> repeat(const std::string& name, int n)
{
    return std::vector<std::string>(n, name);
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Plain blocks as the sprites: sprite 4 (the counter's backdrop) 80 x 40 in colour 0x21,
// every other one 8 x 8 in 0xE0 + its number.
constexpr std::uint8_t backdrop_colour = 0x21;
void give_test_sprites()
{
    for (std::uint16_t i = 0; i < 13; ++i) {
        const std::uint16_t w = i == 4 ? 80 : 8, h = i == 4 ? 40 : 8;
        const std::uint16_t seg = *arena_alloc(4u + w * h);
        poke16(seg, 0, w);
        poke16(seg, 2, h);
        mem_fill(seg, 4, i == 4 ? backdrop_colour : static_cast<std::uint8_t>(0xE0 + i), w * h);
        app.sprite_table[i] = seg;
    }
}

// Eight screen rows from y, 320 bytes each.
std::vector<std::uint8_t> screen_rows(std::uint16_t surface, std::uint16_t y)
{
    std::vector<std::uint8_t> rows(8 * 320);
    for (std::uint16_t i = 0; i < rows.size(); ++i)
        rows[i] = peek8(surface, static_cast<std::uint16_t>(y * 320 + i));
    return rows;
}

// The counter as it should look: digits in white with one pixel between, at x on row y, over
// the backdrop; drawn on a spare surface (menu_buf) and cut out the same way.
std::vector<std::uint8_t> expected_counter(std::uint16_t sprite_x, std::uint16_t y, std::uint16_t x,
                                           const char* digits,
                                           const std::vector<std::uint8_t>& around)
{
    const std::uint16_t spare = app.menu_buf;
    for (std::uint16_t i = 0; i < around.size(); ++i)
        poke8(spare, static_cast<std::uint16_t>(y * 320 + i), around[i]);
    for (std::uint16_t r = 0; r < 8; ++r)
        mem_fill(spare, static_cast<std::uint16_t>((y + r) * 320 + sprite_x), backdrop_colour, 80);
    draw_text(spare, x, y, 15, 1, digits);
    return screen_rows(spare, y);
}

bool pointer_is(const PointerShape& shape)
{
    const auto& masks = current_machine().mouse.masks();
    return std::equal(masks.begin(), masks.end(), shape.masks);
}

struct Sequence : ::testing::Test {
    TestMachine m;
    FastDigitiser digitiser;
    PollScript script;
    std::deque<BiosKey> keys;  // fed one at a time, each when the buffer is empty

    void SetUp() override
    {
        m.allocate_work_buffers();
        random_seed = 0;  // every noise tone then has divisor 65,536, which sounds_of names
        give_test_sprites();
        m->plug_digitiser(&digitiser);
        m->attach_frontend(&script);
        app.capture_mode = 1;
        app.click_latch = 1;  // as the capture request leaves it
        std::copy_n("CAT", 4, app.seq_prefix);
    }
    void TearDown() override { m->attach_frontend(nullptr); }

    void feed_keys()
    {
        if (m->keyboard.size() == 0 && !keys.empty()) {
            m->keyboard.push(keys.front());
            keys.pop_front();
        }
    }
    void type(std::uint8_t scan, std::uint8_t character = 0, int times = 1)
    {
        for (int i = 0; i < times; ++i) keys.push_back({scan, character});
    }
    fs::path file(const std::string& name) const { return m.dir() / name; }
    std::set<std::string> files_written() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m.dir()))
            names.insert(e.path().filename().string());
        return names;
    }
    std::vector<std::string> sounds() { return sounds_of(m->speaker.all()); }
};

// A PCX picture of a frame with one stored value everywhere, boost 1 and view_x 33: the
// first picture run of every row is 0xFF and the value shown (stored - 1).
std::uint8_t pcx_shown_value(const std::vector<std::uint8_t>& pcx)
{
    return pcx.size() > 131 ? pcx[131] : 0;
}

}  // namespace

TEST_F(Sequence, PlainSequenceNamesEachCaptureAndEscEndsWithTheSweep)
{
    std::vector<std::string> trouble;
    digitiser.on_start = [&](int) {
        if (!m->mouse.visible() || !pointer_is(busy_pointer)) trouble.push_back("capture pointer");
    };
    script.step = [&] {
        if (!m->mouse.visible() || !pointer_is(sequence_pointer))
            trouble.push_back("waiting pointer");
        feed_keys();
    };
    type(scan_space, ' ', 2);
    type(scan_esc, 0x1B);
    run_sequence();

    EXPECT_EQ(files_written(), (std::set<std::string>{"CAT000.PCX", "CAT001.PCX", "CAT002.PCX"}));
    for (int n = 0; n < 3; ++n) {
        const auto pcx = file_bytes(file("CAT00" + std::to_string(n) + ".PCX"));
        EXPECT_EQ(pcx_shown_value(pcx), FastDigitiser::stored_of(n) - 1) << "picture " << n;
    }
    EXPECT_EQ(sounds(), repeat("noise", 3) + std::vector<std::string>{"sweep"});
    EXPECT_EQ(app.seq_counter, 3);
    EXPECT_EQ(m->mouse.show_counter(), -1) << "the pointer is hidden for menu_entry";
    EXPECT_EQ(m->vga.border(), menu_border_colour);
    EXPECT_TRUE(trouble.empty()) << trouble.front();
}

TEST_F(Sequence, ButtonsGoAndCancelInThePlainWaitingStateAndAHeldButtonCountsOnce)
{
    // The press that asked for the sequence is still held at the first wait, and the press
    // that goes is still held at the second: each counts once. Then right cancels.
    int last_captures = 0, poll = 0;
    script.step = [&] {
        if (digitiser.captures != last_captures) last_captures = digitiser.captures, poll = 0;
        ++poll;
        const std::uint16_t again = digitiser.captures == 1 ? left_button : right_button;
        m->mouse.set_buttons(poll <= 3 ? left_button : poll <= 5 ? 0 : again);
    };
    run_sequence();
    EXPECT_EQ(digitiser.captures, 2);
    EXPECT_EQ(files_written(), (std::set<std::string>{"CAT000.PCX", "CAT001.PCX"}));
    EXPECT_EQ(sounds(), repeat("noise", 2) + std::vector<std::string>{"sweep"});
}

TEST_F(Sequence, PlainSequenceRunsTo999ThenShows1000AcquiresAndEnds)
{
    std::copy_n("ABCDE", 6, app.seq_prefix);
    // The counter's eight rows at the captures whose number has 1, 2, 3 and 4 digits.
    const std::map<int, std::uint16_t> want_x = {{0, 61}, {7, 61}, {42, 58}, {420, 48}, {1000, 48}};
    std::map<int, std::vector<std::uint8_t>> seen;
    std::map<int, std::vector<std::uint8_t>> want;
    digitiser.on_start = [&](int capture) {
        if (!want_x.count(capture)) return;
        seen[capture] = screen_rows(graphics_screen, 46);
        want[capture] = expected_counter(32, 46, want_x.at(capture),
                                         std::to_string(capture).c_str(), seen[capture]);
    };
    script.step = [&] {
        if (m->keyboard.size() == 0) m->keyboard.push({scan_space, ' '});
    };
    run_sequence();

    EXPECT_EQ(digitiser.captures, 1001);
    EXPECT_EQ(app.seq_counter, 1000);
    const auto names = files_written();
    EXPECT_EQ(names.size(), 1000u);
    char name[16];
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "ABCDE%03d.PCX", n);
        if (!names.count(name)) ADD_FAILURE() << name << " missing";
    }
    EXPECT_EQ(pcx_shown_value(file_bytes(file("ABCDE042.PCX"))), FastDigitiser::stored_of(42) - 1);
    EXPECT_EQ(pcx_shown_value(file_bytes(file("ABCDE999.PCX"))), FastDigitiser::stored_of(999) - 1);
    // The capture shown as 1000 stays in frame_buf unwritten.
    EXPECT_EQ(peek8(app.frame_buf, 0), FastDigitiser::stored_of(1000));
    for (const auto& [capture, x] : want_x) {
        ASSERT_TRUE(seen.count(capture)) << capture;
        EXPECT_EQ(seen[capture], want[capture]) << "number " << capture << " at x " << x;
    }
    EXPECT_EQ(sounds(), repeat("noise", 1001) + std::vector<std::string>{"sweep"});
    EXPECT_EQ(m->mouse.show_counter(), -1);
    EXPECT_EQ(m->vga.border(), menu_border_colour);
}

TEST_F(Sequence, ASecondSequenceStartsAgainAt000AndOverwrites)
{
    script.step = [&] { feed_keys(); };
    type(scan_space, ' ', 2);
    type(scan_esc, 0x1B);
    run_sequence();
    const int first_run = digitiser.captures;
    type(scan_space, ' ');
    type(scan_esc, 0x1B);
    run_sequence();
    EXPECT_EQ(app.seq_counter, 2);
    EXPECT_EQ(files_written(), (std::set<std::string>{"CAT000.PCX", "CAT001.PCX", "CAT002.PCX"}));
    EXPECT_EQ(pcx_shown_value(file_bytes(file("CAT000.PCX"))),
              FastDigitiser::stored_of(first_run) - 1);
    EXPECT_EQ(pcx_shown_value(file_bytes(file("CAT001.PCX"))),
              FastDigitiser::stored_of(first_run + 1) - 1);
    EXPECT_EQ(pcx_shown_value(file_bytes(file("CAT002.PCX"))), FastDigitiser::stored_of(2) - 1);
}

TEST_F(Sequence, AFailedWriteUsesUpItsNumberAndTheSequenceGoesOn)
{
    m->files.faults().fail_write_number = 0;  // the header of CAT000.PCX
    script.step = [&] { feed_keys(); };
    type(scan_space, ' ');
    type(scan_esc, 0x1B);
    run_sequence();
    EXPECT_FALSE(fs::exists(file("CAT000.PCX"))) << "a failed picture leaves its name free";
    EXPECT_EQ(pcx_shown_value(file_bytes(file("CAT001.PCX"))), FastDigitiser::stored_of(1) - 1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"noise", "error", "noise", "sweep"}));
}

// The keys a waiting state takes: after each, the view settings, whether the picture was
// redrawn and what sounded.
struct KeyCase {
    std::uint8_t scan;
    std::uint16_t view_row_before;
    std::uint16_t view_row, view_x, boost;
    bool redrawn;
    std::vector<std::string> sounds;
};

struct KeyOutcome {
    std::uint16_t view_row, view_x, boost;
    bool redrawn;
    std::vector<std::string> sounds;
};

// Feeds the cases one at a time while the state waits, then Esc. A marker pixel on the
// screen tells whether a case redrew the picture.
std::vector<KeyOutcome> run_keys(Sequence& f, const std::vector<KeyCase>& cases,
                                 std::function<void()> run)
{
    constexpr std::uint16_t marker_at = 0;
    constexpr std::uint8_t marker = 0xEE;
    std::vector<KeyOutcome> out;
    std::size_t next = 0;
    bool waiting_for_outcome = false;
    std::size_t events_before = 0;
    bool started = false;
    f.script.step = [&] {
        if (f.m->keyboard.size() != 0) return;
        // Outcomes are recorded only once the last key was taken and has run: one poll later.
        if (waiting_for_outcome) {
            auto all = f.m->speaker.all();
            std::vector<SpeakerEvent> since(
                all.begin() + static_cast<std::ptrdiff_t>(events_before), all.end());
            out.push_back({app.view_row, app.view_x, app.boost,
                           peek8(graphics_screen, marker_at) != marker, sounds_of(since)});
            waiting_for_outcome = false;
        }
        if (!started) started = true;
        if (next < cases.size()) {
            app.view_row = cases[next].view_row_before;
            poke8(graphics_screen, marker_at, marker);
            events_before = f.m->speaker.all().size();
            f.m->keyboard.push({cases[next].scan, 0});
            ++next;
            waiting_for_outcome = true;
        } else {
            f.m->keyboard.push({scan_esc, 0x1B});
        }
    };
    run();
    return out;
}

TEST_F(Sequence, PlainWaitingTakesOnlyCursorUpAndDown)
{
    // view_x 33 and boost 1 throughout; down at 56 bumps and still redraws.
    const std::vector<KeyCase> cases = {
        {scan_left, 20, 20, 33, 1, false, {}},         {scan_right, 20, 20, 33, 1, false, {}},
        {scan_keypad_minus, 20, 20, 33, 1, false, {}}, {scan_keypad_plus, 20, 20, 33, 1, false, {}},
        {scan_minus, 20, 20, 33, 1, false, {}},        {scan_up, 20, 19, 33, 1, true, {}},
        {scan_down, 20, 21, 33, 1, true, {}},          {scan_up, 0, 0, 33, 1, false, {"bump"}},
        {scan_down, 55, 56, 33, 1, true, {}},          {scan_down, 56, 56, 33, 1, true, {"bump"}},
    };
    std::vector<KeyOutcome> out;
    out = run_keys(*this, cases, [] { run_sequence(); });
    if (IsSkipped()) return;
    ASSERT_EQ(out.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(out[i].view_row, c.view_row) << "case " << i;
        EXPECT_EQ(out[i].view_x, c.view_x) << "case " << i;
        EXPECT_EQ(out[i].boost, c.boost) << "case " << i;
        EXPECT_EQ(out[i].redrawn, c.redrawn) << "case " << i;
        EXPECT_EQ(out[i].sounds, c.sounds) << "case " << i;
    }
    EXPECT_EQ(files_written().size(), 1u);
}

TEST_F(Sequence, ColourWaitingTakesNoViewKeyAndEscLeavesSilently)
{
    app.rgb_mode = 1;
    // Three go keys for the passes of the first set; then the key cases in the waiting state.
    const std::vector<KeyCase> cases = {
        {scan_space, 20, 20, 33, 1, true, {"noise"}},  // pass 1's go
        {scan_space, 20, 20, 33, 1, true, {"noise"}},  {scan_space, 20, 20, 33, 1, true, {"noise"}},
        {scan_up, 20, 20, 33, 1, false, {}},           {scan_down, 20, 20, 33, 1, false, {}},
        {scan_left, 20, 20, 33, 1, false, {}},         {scan_right, 20, 20, 33, 1, false, {}},
        {scan_keypad_minus, 20, 20, 33, 1, false, {}}, {scan_keypad_plus, 20, 20, 33, 1, false, {}},
    };
    std::vector<KeyOutcome> out;
    out = run_keys(*this, cases, [] { run_sequence(); });
    if (IsSkipped()) return;
    ASSERT_EQ(out.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(out[i].view_row, cases[i].view_row) << "case " << i;
        EXPECT_EQ(out[i].view_x, cases[i].view_x) << "case " << i;
        EXPECT_EQ(out[i].boost, cases[i].boost) << "case " << i;
        EXPECT_EQ(out[i].redrawn, cases[i].redrawn) << "case " << i;
        EXPECT_EQ(out[i].sounds, cases[i].sounds) << "case " << i;
    }
    EXPECT_EQ(files_written(), (std::set<std::string>{"CAT000.TGA"}));
    EXPECT_EQ(sounds(), repeat("noise", 3)) << "Esc after a written set is silent";
    EXPECT_EQ(m->mouse.show_counter(), -1);
}

TEST_F(Sequence, ColourSequenceWritesEachSetOfPlanesAndGoesOnAfterANoise)
{
    app.rgb_mode = 1;
    std::vector<std::string> trouble;
    digitiser.on_start = [&](int) {
        if (!m->mouse.visible() || !pointer_is(busy_pointer)) trouble.push_back("pass pointer");
    };
    script.step = [&] {
        if (!m->mouse.visible() || !pointer_is(sequence_pointer))
            trouble.push_back("prompt pointer");
        feed_keys();
    };
    type(scan_space, ' ', 3);  // set 0
    type(scan_space, ' ');     // go after the written set
    type(scan_space, ' ', 3);  // set 1
    // Right button in the waiting state cancels, silently too.
    int polls_after = 0;
    auto feed = script.step;
    script.step = [&] {
        if (digitiser.captures < 6 || m->keyboard.size() != 0 || !keys.empty()) return feed();
        if (++polls_after > 3) m->mouse.set_buttons(right_button);
    };
    run_sequence();

    EXPECT_EQ(files_written(), (std::set<std::string>{"CAT000.TGA", "CAT001.TGA"}));
    for (int set = 0; set < 2; ++set) {
        const auto tga = file_bytes(file("CAT00" + std::to_string(set) + ".TGA"));
        ASSERT_EQ(tga.size(), 192'018u);
        const std::size_t first_picture_pixel = 18 + 33 * 3;
        // Blue, green, red: the third, second and first pass of the set, at 4 a level.
        EXPECT_EQ(tga[first_picture_pixel + 0], FastDigitiser::raw_of(3 * set + 2) * 4) << set;
        EXPECT_EQ(tga[first_picture_pixel + 1], FastDigitiser::raw_of(3 * set + 1) * 4) << set;
        EXPECT_EQ(tga[first_picture_pixel + 2], FastDigitiser::raw_of(3 * set) * 4) << set;
    }
    EXPECT_EQ(sounds(), repeat("noise", 7));
    EXPECT_EQ(m->mouse.show_counter(), -1);
    EXPECT_TRUE(trouble.empty()) << trouble.front();
}

TEST_F(Sequence, ColourSequenceWrites000To999AndEndsSilentlyAfterWritingTheSetShownAs999)
{
    app.rgb_mode = 1;
    // The counter's rows at the first pass of the sets numbered 0, 7, 42 and 420.
    const std::map<int, std::uint16_t> want_x = {{0, 87}, {7, 87}, {42, 83}, {420, 78}, {999, 78}};
    std::map<int, std::vector<std::uint8_t>> seen, want;
    std::set<std::string> written;
    digitiser.on_start = [&](int capture) {
        // Keep the scratch directory small: note and remove each picture once it is there.
        for (const auto& e : fs::directory_iterator(m.dir()))
            written.insert(e.path().filename().string());
        for (const auto& name : written) fs::remove(file(name));
        if (capture % 3 != 0 || !want_x.count(capture / 3)) return;
        const int set = capture / 3;
        seen[set] = screen_rows(graphics_screen, 112);
        want[set] =
            expected_counter(59, 112, want_x.at(set), std::to_string(set).c_str(), seen[set]);
    };
    script.step = [&] {
        if (m->keyboard.size() == 0) m->keyboard.push({scan_space, ' '});
    };
    run_sequence();
    for (const auto& e : fs::directory_iterator(m.dir()))
        written.insert(e.path().filename().string());

    EXPECT_EQ(digitiser.captures, 3000);
    EXPECT_EQ(app.seq_counter, 1000);
    EXPECT_EQ(written.size(), 1000u);
    char name[16];
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "CAT%03d.TGA", n);
        if (!written.count(name)) ADD_FAILURE() << name << " missing";
    }
    for (const auto& [set, x] : want_x) {
        ASSERT_TRUE(seen.count(set)) << set;
        EXPECT_EQ(seen[set], want[set]) << "number " << set << " at x " << x;
    }
    // The last picture holds the set shown as 999: blue, green and red of its three passes.
    const auto last = file_bytes(file("CAT999.TGA"));
    ASSERT_EQ(last.size(), 192'018u);
    const std::size_t first_picture_pixel = 18 + 33 * 3;
    EXPECT_EQ(last[first_picture_pixel + 0], FastDigitiser::raw_of(2999) * 4);
    EXPECT_EQ(last[first_picture_pixel + 1], FastDigitiser::raw_of(2998) * 4);
    EXPECT_EQ(last[first_picture_pixel + 2], FastDigitiser::raw_of(2997) * 4);
    // A noise per pass and one per go between sets; after the last set no go is waited for,
    // and the end at the limit is silent.
    EXPECT_EQ(sounds(), repeat("noise", 3000 + 999));
    EXPECT_EQ(m->mouse.show_counter(), -1);
}

TEST_F(Sequence, CancelAtAColourPromptOfASequenceSweepsTwiceAndWritesNothing)
{
    app.rgb_mode = 1;
    script.step = [&] { feed_keys(); };
    type(scan_space, ' ', 2);
    type(scan_esc, 0x1B);  // at the blue prompt
    run_sequence();
    EXPECT_TRUE(files_written().empty());
    EXPECT_EQ(sounds(), repeat("noise", 2) + repeat("sweep", 2));
    EXPECT_EQ(app.seq_counter, 0);
    EXPECT_EQ(m->mouse.show_counter(), -1);
}

TEST_F(Sequence, ColourPassesFillTheirPlanesInOrderBehindTheirPrompts)
{
    app.capture_mode = 0;
    app.rgb_mode = 1;
    struct Prompt {
        std::uint8_t box, sprite;
        std::uint16_t sprite_x;
    };
    const Prompt prompts[] = {{9, 9, 42}, {10, 10, 32}, {8, 11, 36}};
    std::vector<std::string> trouble;
    int prompt = 0;
    script.step = [&] {
        if (m->keyboard.size() != 0) return;
        if (prompt < 3) {
            const Prompt& p = prompts[prompt];
            // The box from (25, 24) to (158, 72), the prompt sprite at (x, 45) on it.
            const auto at = [](int x, int y) {
                return peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
            };
            if (at(25, 24) != p.box || at(158, 72) != p.box || at(25, 72) != p.box ||
                at(158, 24) != p.box)
                trouble.push_back("box of prompt " + std::to_string(prompt));
            if (at(24, 24) == p.box || at(159, 72) == p.box || at(25, 23) == p.box ||
                at(25, 73) == p.box)
                trouble.push_back("box of prompt " + std::to_string(prompt) + " too large");
            if (at(p.sprite_x, 45) != 0xE0 + p.sprite)
                trouble.push_back("sprite of prompt " + std::to_string(prompt));
            if (!m->mouse.visible() || !pointer_is(single_pointer))
                trouble.push_back("prompt pointer");
        }
        ++prompt;
        m->keyboard.push({scan_space, ' '});
    };
    bool done = false;
    set_pointer_shape(single_pointer);
    done = capture_colour_passes();
    EXPECT_TRUE(done);
    EXPECT_EQ(prompt, 3);
    EXPECT_EQ(peek8(app.frame_buf, 0), FastDigitiser::stored_of(0));
    EXPECT_EQ(peek8(app.compose_buf, 0), FastDigitiser::stored_of(1));
    EXPECT_EQ(peek8(app.encode_buf, 0), FastDigitiser::stored_of(2));
    // The blue plane is on the screen, upright at view_x 33, view_row 8.
    EXPECT_EQ(peek8(graphics_screen, 33), FastDigitiser::stored_of(2) - 1);
    EXPECT_TRUE(m->mouse.visible());
    EXPECT_TRUE(pointer_is(single_pointer));
    EXPECT_EQ(sounds(), repeat("noise", 3));
    EXPECT_TRUE(trouble.empty()) << trouble.front();
}

TEST_F(Sequence, CancelAtTheGreenPromptInSingleModeSweepsTwiceAndKeepsTheOldPlanes)
{
    // Through capture mode: Space asks for the colour capture, Space takes red, Esc
    // cancels at the green prompt; the live view then leaves with its own sweep.
    app.capture_mode = 0;
    app.rgb_mode = 1;
    app.frame_ready = 1;
    mem_fill(app.frame_buf, 0, 0x22, 65536);
    mem_fill(app.compose_buf, 0, 0x33, 65536);
    mem_fill(app.encode_buf, 0, 0x44, 65536);
    script.step = [&] { feed_keys(); };
    type(scan_space, ' ', 2);
    type(scan_esc, 0x1B);
    mouse_show();  // as the menu leaves it
    enter_capture_mode();
    EXPECT_EQ(digitiser.captures, 1);
    EXPECT_EQ(peek8(app.frame_buf, 0), FastDigitiser::stored_of(0));
    EXPECT_EQ(peek8(app.frame_buf, 65534), FastDigitiser::stored_of(0));
    EXPECT_EQ(peek8(app.compose_buf, 0), 0x33);
    EXPECT_EQ(peek8(app.encode_buf, 0), 0x44);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"click", "noise", "noise", "sweep", "sweep"}));
    EXPECT_EQ(m->mouse.show_counter(), -1);
}

TEST_F(Sequence, WaitGoOrCancelTakesButtonsUnderTheLatchAndOnlySpaceAndEsc)
{
    // Per poll of the mouse: the buttons down; keys are fed when no button is down.
    struct Case {
        const char* what;
        std::uint16_t latch;
        std::vector<std::uint16_t> buttons;  // one entry per mouse poll, then none down
        std::vector<BiosKey> keys;
        bool go;
    };
    const Case cases[] = {
        {"left goes", 0, {left_button}, {}, true},
        {"right cancels", 0, {right_button}, {}, false},
        {"both go", 0, {left_button | right_button}, {}, true},
        {"a held left with the latch set waits for a key",
         1,
         {left_button, left_button},
         {{scan_esc, 0x1B}},
         false},
        {"other keys are dropped",
         1,
         {},
         {{scan_enter, 0x0D}, {0x1E, 'a'}, {scan_up, 0}, {scan_space, ' '}},
         true},
        {"Esc cancels", 0, {}, {{scan_esc, 0x1B}}, false},
    };
    for (const auto& c : cases) {
        app.click_latch = c.latch;
        std::size_t mouse_polls = 0;
        std::deque<BiosKey> pending(c.keys.begin(), c.keys.end());
        bool mouse_turn = true;
        script.step = [&] {
            // Polls alternate: mouse_state, then key_poll while no button is down.
            if (mouse_turn) {
                m->mouse.set_buttons(mouse_polls < c.buttons.size() ? c.buttons[mouse_polls] : 0);
                ++mouse_polls;
                mouse_turn = m->mouse.buttons() != 0;
                return;
            }
            mouse_turn = true;
            if (!pending.empty() && m->keyboard.size() == 0) {
                m->keyboard.push(pending.front());
                pending.pop_front();
            }
        };
        script.polls = 0;
        script.poll_limit = 10'000;
        const bool go = wait_go_or_cancel();
        m->mouse.set_buttons(0);
        EXPECT_EQ(go, c.go) << c.what;
        EXPECT_EQ(app.click_latch, 1) << c.what;
        EXPECT_TRUE(pending.empty()) << c.what;
        m->keyboard.clear();
    }
}

TEST_F(Sequence, PrefixPromptAcceptsUpToFiveCharactersOrCancels)
{
    struct Case {
        const char* typed;
        bool enter;  // Enter at the end, else Esc
        bool accepted;
        const char* prefix;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"cat", true, true, "CAT", {"click"}},
        {"abcdefg", true, true, "ABCDE", {"full", "full", "click"}},
        {"", true, false, "ABCDE", {"sweep"}},  // Enter on an empty field cancels
        {"xy", false, false, "ABCDE", {"sweep"}},
    };
    for (const auto& c : cases) {
        const std::size_t events_before = m->speaker.all().size();
        mem_fill(graphics_screen, 0, 0x02, 64000);
        // The field goes by the character code; every letter comes with the A key's scan code.
        for (const char* p = c.typed; *p; ++p) type(0x1E, static_cast<std::uint8_t>(*p));
        type(c.enter ? scan_enter : scan_esc, c.enter ? 0x0D : 0x1B);
        script.step = [&] { feed_keys(); };
        m->vga.set_border(0);
        bool accepted = !c.accepted;
        accepted = prompt_sequence_prefix();
        EXPECT_EQ(accepted, c.accepted) << c.typed;
        EXPECT_STREQ(app.seq_prefix, c.prefix) << c.typed;
        const auto all = m->speaker.all();
        EXPECT_EQ(sounds_of({all.begin() + static_cast<std::ptrdiff_t>(events_before), all.end()}),
                  c.sounds)
            << c.typed;
        // Sprites 1 at (178, 51) and 3 at (129, 92); sprite 8 at (133, 96) only on cancel.
        EXPECT_EQ(peek8(graphics_screen, 51 * 320 + 178), 0xE1) << c.typed;
        EXPECT_EQ(peek8(graphics_screen, 92 * 320 + 129), 0xE3) << c.typed;
        EXPECT_EQ(peek8(graphics_screen, 96 * 320 + 133) == 0xE8, !c.accepted) << c.typed;
        // The five-character field: its box in colour 15 with the text in 7, 45 x 8 pixels
        // from (165, 118), and nothing else on the screen in those colours.
        int left = 320, top = 200, right = -1, bottom = -1, text_pixels = 0, field_pixels = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const auto v = peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
                if (v != 7 && v != 15) continue;
                text_pixels += v == 7;
                field_pixels += v == 15;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        EXPECT_EQ(left, 165) << c.typed;
        EXPECT_EQ(top, 118) << c.typed;
        EXPECT_EQ(right, 165 + 45 - 1) << c.typed;
        EXPECT_EQ(bottom, 118 + 7) << c.typed;
        EXPECT_GT(field_pixels, text_pixels) << c.typed << ": the background is the field's";
        if (*c.typed) {
            EXPECT_GT(text_pixels, 0) << c.typed;
        }
        if (!c.accepted) {
            EXPECT_EQ(m->vga.border(), menu_border_colour) << c.typed;
        }
        EXPECT_EQ(m->mouse.show_counter(), -1) << "the prompt keeps the pointer hidden";
    }
}

TEST(FillPromptBox, FillsExactlyTheBox)
{
    TestMachine m;
    mem_fill(graphics_screen, 0, 0x05, 64000);
    fill_prompt_box(9);
    int inside = 0, wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool in_box = x >= 25 && x <= 158 && y >= 24 && y <= 72;
            const auto v = peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
            inside += in_box;
            if (v != (in_box ? 9 : 5)) ++wrong;
        }
    }
    EXPECT_EQ(inside, 134 * 49);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Sequence, AFailedColourWriteUsesUpItsNumberAndTheSequenceGoesOn)
{
    app.rgb_mode = 1;
    m->files.faults().fail_write_number = 0;  // the header of CAT000.TGA
    script.step = [&] { feed_keys(); };
    type(scan_space, ' ', 3);  // set 0, whose write fails
    type(scan_space, ' ');     // go after it all the same
    type(scan_space, ' ', 3);  // set 1
    type(scan_esc, 0x1B);
    run_sequence();
    EXPECT_FALSE(fs::exists(file("CAT000.TGA"))) << "a failed picture leaves its name free";
    EXPECT_EQ(fs::file_size(file("CAT001.TGA")), 192'018u);
    EXPECT_EQ(app.seq_counter, 2);
    EXPECT_EQ(sounds(),
              repeat("noise", 3) + std::vector<std::string>{"error"} + repeat("noise", 4));
    EXPECT_EQ(m->mouse.show_counter(), -1);
}

// Where each sequence puts its counter's backdrop, and the pointer it shows while a picture
// is written: busy in the plain sequence (the capture's), the sequence pointer in the
// colour one (set again after the passes).
TEST_F(Sequence, CounterBackdropPlaceAndThePointerWhileWriting)
{
    struct Case {
        const char* what;
        std::uint16_t rgb, sprite_x, sprite_y;
        int keys;  // Space presses to capture one picture
        const PointerShape* writing;
    };
    const Case cases[] = {
        {"plain", 0, 32, 24, 0, &busy_pointer},
        {"colour", 1, 59, 90, 3, &sequence_pointer},
    };
    struct Watch final : Frontend {
        PollScript* script = nullptr;
        std::vector<std::string>* trouble = nullptr;
        const PointerShape* writing = nullptr;
        int dos_calls = 0;
        void on_call(CallKind kind) override
        {
            if (kind == CallKind::dos) {
                ++dos_calls;
                if ((!current_machine().mouse.visible() || !pointer_is(*writing)) &&
                    std::find(trouble->begin(), trouble->end(), "pointer while writing") ==
                        trouble->end())
                    trouble->push_back("pointer while writing");
            }
            script->on_call(kind);
        }
    };
    for (const auto& c : cases) {
        app.rgb_mode = c.rgb;
        mem_fill(graphics_screen, 0, 0x02, 64000);
        std::vector<std::string> trouble;
        Watch watch;
        watch.script = &script;
        watch.trouble = &trouble;
        watch.writing = c.writing;
        m->attach_frontend(&watch);
        const auto at = [](int x, int y) {
            return peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
        };
        bool checked = false;
        digitiser.on_start = [&](int) {
            if (checked) return;
            checked = true;
            const int x0 = c.sprite_x, y0 = c.sprite_y, x1 = x0 + 79, y1 = y0 + 39;
            if (at(x0, y0) != backdrop_colour || at(x1, y1) != backdrop_colour ||
                at(x0, y1) != backdrop_colour || at(x1, y0) != backdrop_colour)
                trouble.push_back("backdrop corners");
            if (at(x0 - 1, y0) == backdrop_colour || at(x0, y0 - 1) == backdrop_colour ||
                at(x1 + 1, y1) == backdrop_colour || at(x1, y1 + 1) == backdrop_colour)
                trouble.push_back("backdrop outside its place");
        };
        script.step = [&] { feed_keys(); };
        type(scan_space, ' ', c.keys);
        type(scan_esc, 0x1B);
        run_sequence();
        m->attach_frontend(&script);
        EXPECT_TRUE(checked) << c.what;
        EXPECT_GT(watch.dos_calls, 0) << c.what;
        EXPECT_EQ(files_written().size(), 1u) << c.what;
        for (const auto& t : trouble) ADD_FAILURE() << c.what << ": " << t;
        for (const auto& e : fs::directory_iterator(m.dir())) fs::remove(e.path());
    }
}
