// Capture mode: the frame on the screen (display transform, both layouts, the limits of
// the view), the view keys, and the loop's input rule driven by input scripted at machine
// times.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/menu.h"
#include "app/pointers.h"
#include "capture/live_view.h"
#include "capture/view.h"
#include "gfx/sprites.h"
#include "platform/keyboard.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "support/capture_test_support.h"
#include "support/scripted_digitiser.h"
#include "support/test_machine.h"

namespace {

using Screen = std::vector<std::uint8_t>;

// Every stored value 0x11..0x50 occurs; one row or one column further on always differs.
std::uint8_t pattern(std::uint32_t row, std::uint32_t col)
{
    return static_cast<std::uint8_t>(0x11 + (row * 7 + col * 13) % 64);
}

void fill_frame(std::uint16_t buffer, std::uint8_t (*value)(std::uint32_t, std::uint32_t))
{
    for (std::uint32_t i = 0; i < 65536; ++i)
        poke8(buffer, static_cast<std::uint16_t>(i), value(i / 256, i % 256));
}

Screen screen_now()
{
    Screen s(64000);
    for (std::uint16_t i = 0; i < 64000; ++i) s[i] = peek8(graphics_screen, i);
    return s;
}

// What the screen must show, worked out from each screen pixel back to the frame.
Screen expected_view(std::uint16_t buffer, int boost, int view_row, int view_x, bool turned)
{
    Screen s(64000, 3);
    for (int y = 0; y < 200; ++y) {
        for (int x = view_x; x < view_x + 256; ++x) {
            const int c = x - view_x;
            const int offset = turned ? c * 256 + view_row + (199 - y) : (view_row + y) * 256 + c;
            const int v = peek8(buffer, static_cast<std::uint16_t>(offset)) - boost;
            s[y * 320 + x] = static_cast<std::uint8_t>(v < 0x11 ? 0x11 : v);
        }
    }
    return s;
}

Screen expected_view_now(std::uint16_t buffer)
{
    const bool turned = app.rotate_mode == 1 && app.rgb_mode == 0;
    return expected_view(buffer, app.boost, app.view_row, app.view_x, turned);
}

// The first screen position where two screens differ, for a readable failure.
std::string first_difference(const Screen& got, const Screen& want)
{
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "at (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) +
                   "): " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    return "none";
}

std::uint8_t at(const Screen& s, int x, int y)
{
    return s[y * 320 + x];
}

struct ViewRig {
    TestMachine m;
    ViewRig()
    {
        m.allocate_work_buffers();
        set_video_mode(0x13);
        fill_frame(app.frame_buf, pattern);
    }
};

}  // namespace

TEST(ShowFrame, MatchesTheViewPixelForPixel)
{
    struct Case {
        std::uint16_t boost, view_row, view_x, rotate, rgb;
        bool turned;
    };
    const Case cases[] = {
        {1, 8, 33, 0, 0, false},  {32, 8, 33, 0, 0, false}, {1, 0, 0, 0, 0, false},
        {1, 56, 64, 0, 0, false}, {17, 56, 0, 0, 0, false}, {1, 0, 33, 1, 0, true},
        {1, 56, 0, 1, 0, true},   {32, 56, 64, 1, 0, true}, {1, 8, 33, 1, 1, false},
        {9, 0, 64, 0, 1, false},
    };
    for (const auto& c : cases) {
        ViewRig rig;
        app.boost = c.boost;
        app.view_row = c.view_row;
        app.view_x = c.view_x;
        app.rotate_mode = c.rotate;
        app.rgb_mode = c.rgb;
        mem_fill(graphics_screen, 0, 0xEE, 64000);
        show_frame(app.frame_buf);
        const Screen got = screen_now();
        const Screen want = expected_view(app.frame_buf, c.boost, c.view_row, c.view_x, c.turned);
        EXPECT_TRUE(got == want) << "boost " << c.boost << " view_row " << c.view_row << " view_x "
                                 << c.view_x << " rotate " << c.rotate << " rgb " << c.rgb
                                 << ": first difference " << first_difference(got, want);
    }
}

TEST(ShowFrame, BoostSaturatesAt0x11AndNeverLeavesTheGreyRamp)
{
    ViewRig rig;
    // Frame row r holds the stored value 0x11 + r % 64 in every column.
    fill_frame(app.frame_buf, [](std::uint32_t r, std::uint32_t) {
        return static_cast<std::uint8_t>(0x11 + r % 64);
    });
    app.view_row = 0;
    app.view_x = 0;
    struct Case {
        std::uint16_t boost;
        std::uint8_t stored, shown;
    };
    const Case cases[] = {
        {1, 0x11, 0x11},  {1, 0x12, 0x11},  {1, 0x13, 0x12},  {1, 0x50, 0x4F},
        {32, 0x11, 0x11}, {32, 0x31, 0x11}, {32, 0x32, 0x12}, {32, 0x50, 0x30},
    };
    for (const auto& c : cases) {
        app.boost = c.boost;
        show_frame(app.frame_buf);
        const int y = c.stored - 0x11;  // the screen row showing frame row y
        EXPECT_EQ(peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + 100)), c.shown)
            << "boost " << c.boost << " stored " << int(c.stored);
    }
    for (const std::uint16_t boost : {1, 32}) {
        app.boost = boost;
        show_frame(app.frame_buf);
        const Screen s = screen_now();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 256; ++x) {
                ASSERT_GE(at(s, x, y), 0x11) << "boost " << boost;
                ASSERT_LE(at(s, x, y), 0x4F) << "boost " << boost;
            }
    }
}

TEST(ShowFrame, StoredValuesBelowTheRampShowAs0x11)
{
    ViewRig rig;
    // A buffer that never held a frame: its bytes may be anything, 0 included.
    fill_frame(app.frame_buf, [](std::uint32_t r, std::uint32_t c) {
        return static_cast<std::uint8_t>((r + c) % 0x11);
    });
    app.boost = 1;
    show_frame(app.frame_buf);
    const Screen s = screen_now();
    for (int y = 0; y < 200; ++y)
        for (int x = 33; x < 33 + 256; ++x) ASSERT_EQ(at(s, x, y), 0x11) << x << "," << y;
}

TEST(ShowFrame, TheEdgesOfTheView)
{
    ViewRig rig;
    poke8(app.frame_buf, 65535, 0x44);  // the last byte, which no acquisition writes
    poke8(app.frame_buf, 0, 0x48);
    app.boost = 1;
    // With boost 1 a stored value shows one step lighter, 0x11 at the lightest.
    auto lit = [](std::uint8_t v) { return v > 0x11 ? v - 1 : 0x11; };

    // view_x 0: the picture covers columns 0..255, the surround 256..319; view_x 64: 64..319.
    app.view_x = 0;
    show_frame(app.frame_buf);
    Screen s = screen_now();
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(at(s, 0, y), lit(pattern(8 + y, 0))) << y;
        EXPECT_EQ(at(s, 255, y), lit(pattern(8 + y, 255))) << y;
        for (int x = 256; x < 320; ++x) ASSERT_EQ(at(s, x, y), 3) << x << "," << y;
    }
    app.view_x = 64;
    show_frame(app.frame_buf);
    s = screen_now();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(at(s, x, y), 3) << x << "," << y;
        EXPECT_EQ(at(s, 319, y), lit(pattern(8 + y, 255))) << y;
    }

    // view_row 56, upright: frame rows 56..255, the last byte at the bottom right.
    app.view_row = 56;
    show_frame(app.frame_buf);
    s = screen_now();
    EXPECT_EQ(at(s, 319, 199), 0x43);
    EXPECT_EQ(at(s, 64, 0), lit(pattern(56, 0)));

    // Quarter-turned, view_row 0: frame column 0 on screen row 199, column 199 on row 0,
    // frame row 0 in screen column view_x.
    app.rotate_mode = 1;
    app.view_row = 0;
    app.view_x = 33;
    show_frame(app.frame_buf);
    s = screen_now();
    EXPECT_EQ(at(s, 33, 199), 0x47) << "frame (0, 0)";
    EXPECT_EQ(at(s, 33, 0), lit(pattern(0, 199)));
    for (int y = 0; y < 200; ++y) EXPECT_EQ(at(s, 34, y), lit(pattern(1, 199 - y))) << y;
    EXPECT_EQ(at(s, 32, 100), 3);
    EXPECT_EQ(at(s, 33 + 256, 100), 3);
    // view_row 56: column 56 on row 199, column 255 on row 0; the last byte at the top right.
    app.view_row = 56;
    show_frame(app.frame_buf);
    s = screen_now();
    EXPECT_EQ(at(s, 33, 199), lit(pattern(0, 56)));
    EXPECT_EQ(at(s, 33, 0), lit(pattern(0, 255)));
    EXPECT_EQ(at(s, 33 + 255, 0), 0x43) << "frame (255, 255)";

    // Colour mode keeps the picture upright.
    app.rgb_mode = 1;
    show_frame(app.frame_buf);
    EXPECT_TRUE(screen_now() == expected_view(app.frame_buf, 1, 56, 33, false));
}

TEST(ShowFrame, StartsAtTheBeginningOfAVerticalRetrace)
{
    ViewRig rig;
    // Move to the middle of a display frame, away from any retrace.
    const std::uint64_t period = retrace_period_clocks_x1000 / 1000;
    rig.m->clock().advance_to(rig.m->now() + period / 2);
    while (Vga::in_retrace(rig.m->now())) rig.m->clock().advance_to(rig.m->now() + 100);
    show_frame(app.frame_buf);
    // Drawing costs no machine time, so the clock still stands just after the retrace began.
    const std::uint64_t t = rig.m->now();
    EXPECT_TRUE(Vga::in_retrace(t));
    EXPECT_FALSE(Vga::in_retrace(t - 3)) << "the drawing did not start at the retrace's beginning";
}

TEST(ShowFrame, DrawsTheBufferItIsGiven)
{
    ViewRig rig;
    fill_frame(app.compose_buf, [](std::uint32_t r, std::uint32_t c) {
        return static_cast<std::uint8_t>(0x50 - (r + 3 * c) % 64);
    });
    show_frame(app.compose_buf);
    EXPECT_TRUE(screen_now() == expected_view_now(app.compose_buf));
}

// Each key with its setting before, the setting after, and whether it redraws or bumps.
TEST(HandleViewKey, SixKeysAndTheirLimits)
{
    enum Setting { row, x, boost, none };
    struct Case {
        const char* name;
        std::uint8_t scan;
        Setting setting;
        std::uint16_t before, after;
        bool bump;
    };
    const Case cases[] = {
        {"up", scan_up, row, 8, 7, false},
        {"up at 0", scan_up, row, 0, 0, true},
        {"up at 1", scan_up, row, 1, 0, false},
        {"down", scan_down, row, 55, 56, false},
        {"down at 56", scan_down, row, 56, 56, true},
        {"left", scan_left, x, 33, 32, false},
        {"left at 0", scan_left, x, 0, 0, true},
        {"right", scan_right, x, 63, 64, false},
        {"right at 64", scan_right, x, 64, 64, true},
        {"keypad minus", scan_keypad_minus, boost, 2, 1, false},
        {"keypad minus at 1", scan_keypad_minus, boost, 1, 1, true},
        {"keypad plus", scan_keypad_plus, boost, 31, 32, false},
        {"keypad plus at 32", scan_keypad_plus, boost, 32, 32, true},
        {"main minus", 0x0C, none, 0, 0, false},
        {"main equals", 0x0D, none, 0, 0, false},
        {"no key", 0x00, none, 0, 0, false},
        {"space", scan_space, none, 0, 0, false},
        {"esc", scan_esc, none, 0, 0, false},
        {"keypad 7 (Home)", 0x47, none, 0, 0, false},
    };
    for (const auto& c : cases) {
        ViewRig rig;
        mouse_show();  // the live view's pointer is visible
        app.view_row = 20;
        app.view_x = 20;
        app.boost = 5;
        std::uint16_t* field = c.setting == row     ? &app.view_row
                               : c.setting == x     ? &app.view_x
                               : c.setting == boost ? &app.boost
                                                    : nullptr;
        if (field) *field = c.before;
        const AppState before = app;
        // The blue plane on the screen, as after a colour capture.
        fill_frame(app.encode_buf, [](std::uint32_t, std::uint32_t) { return std::uint8_t{0x30}; });
        show_frame(app.encode_buf);
        const Screen shown_before = screen_now();

        handle_view_key(c.scan);

        if (field) {
            EXPECT_EQ(*field, c.after) << c.name;
        }
        if (c.setting != row) {
            EXPECT_EQ(app.view_row, before.view_row) << c.name;
        }
        if (c.setting != x) {
            EXPECT_EQ(app.view_x, before.view_x) << c.name;
        }
        if (c.setting != boost) {
            EXPECT_EQ(app.boost, before.boost) << c.name;
        }
        const bool changed = field && c.after != c.before;
        const Screen s = screen_now();
        if (changed) {
            const Screen want = expected_view_now(app.frame_buf);
            EXPECT_TRUE(s == want)
                << c.name << ": the redraw must show frame_buf; " << first_difference(s, want);
        } else {
            EXPECT_TRUE(s == shown_before) << c.name << ": redrawn without a change";
        }
        const auto tones = tone_divisors(*rig.m);
        EXPECT_EQ(tones == bump_tones, c.bump) << c.name;
        if (!c.bump) {
            EXPECT_TRUE(tones.empty()) << c.name;
        }
        EXPECT_TRUE(rig.m->mouse.visible()) << c.name << ": the pointer was left hidden";
    }
}

// ---------------------------------------------------------------------------------------
// The capture-mode loop, with input scripted at machine times.

namespace {

struct ScenarioEnd {};

// Applies input as machine time (from its construction) reaches each event; at the end
// time it throws ScenarioEnd from inside an input poll.
class ScriptedInput final : public Frontend {
public:
    explicit ScriptedInput(Machine& m) : m_(m), base_(m.now()) {}
    ScriptedInput& at(double ms, std::function<void(Machine&)> act)
    {
        events_.push_back({clocks(ms), std::move(act)});
        return *this;
    }
    ScriptedInput& press(double ms, std::uint16_t b)
    {
        return at(ms, [b](Machine& m) { m.mouse.press(b); });
    }
    ScriptedInput& release(double ms, std::uint16_t b)
    {
        return at(ms, [b](Machine& m) { m.mouse.release(b); });
    }
    ScriptedInput& key(double ms, std::uint8_t scan, std::uint8_t character = 0)
    {
        return at(ms, [scan, character](Machine& m) { m.keyboard.push({scan, character}); });
    }
    ScriptedInput& end_at(double ms)
    {
        end_ = clocks(ms);
        return *this;
    }
    double ms_now() const { return ms_from_clocks(m_.now() - base_); }

    void on_call(CallKind kind) override
    {
        if (kind != CallKind::input_poll) return;
        const std::uint64_t t = m_.now() - base_;
        while (next_ < events_.size() && t >= events_[next_].clock) events_[next_++].act(m_);
        if (t >= end_) throw ScenarioEnd{};
    }

private:
    static std::uint64_t clocks(double ms) { return static_cast<std::uint64_t>(ms * 1193.182); }
    struct Event {
        std::uint64_t clock;
        std::function<void(Machine&)> act;
    };
    Machine& m_;
    std::uint64_t base_;
    std::vector<Event> events_;
    std::size_t next_ = 0;
    std::uint64_t end_ = ~std::uint64_t{0};
};

// What the device's readouts deliver: picture n (from 0) differs from every other.
std::uint8_t picture_byte(std::uint32_t n, std::uint32_t i)
{
    return static_cast<std::uint8_t>((i * 7 + (i >> 8) * 13 + n * 5) & 0x3F);
}

std::uint8_t sprite6_pixel(std::uint16_t x, std::uint16_t y)
{
    return static_cast<std::uint8_t>(0xC0 + y * 10 + x);
}

struct Observation {
    double ms;
    bool pointer_visible;
    bool busy_pointer_shown;
    bool menu_still_shown;  // the screen is the menu picture with sprite 6 over it
};

// Capture mode on a menu-like screen, a quick device and scripted input.
struct LoopRig {
    static constexpr std::uint8_t menu_colour = 0x77;
    TestMachine m;
    QuickDigitiser dev;
    std::unique_ptr<ScriptedInput> input;
    std::vector<Observation> readout_seen;

    LoopRig()
    {
        m.allocate_work_buffers();
        for (std::uint16_t i = 0; i < 13; ++i)
            if (i != 6)
                install_sprite(i, 4, 4, [i](std::uint16_t, std::uint16_t) {
                    return static_cast<std::uint8_t>(0x20 + i);
                });
        install_sprite(6, 10, 4, sprite6_pixel);
        set_video_mode(0x13);
        mouse_reset();
        set_border_colour(menu_border_colour);
        mem_fill(graphics_screen, 0, menu_colour, 64000);  // the menu picture, as it were
        mouse_show();
        app.click_latch = 1;  // the menu sets it before calling in
        dev.readout = [this](std::uint32_t i) { return picture_byte(dev.readouts - 1, i); };
        dev.on_readout = [this] { observe_readout(); };
        m->plug_digitiser(&dev);
        input = std::make_unique<ScriptedInput>(*m);
        m->attach_frontend(input.get());
    }
    ~LoopRig()
    {
        m->attach_frontend(nullptr);
        m->plug_digitiser(nullptr);
    }

    // Runs capture mode; true when it ended by itself (it left), false at the script's end.
    bool run()
    {
        try {
            enter_capture_mode();
            return true;
        } catch (const ScenarioEnd&) {
            return false;
        }
    }

    void observe_readout()
    {
        bool menu = true;
        for (std::uint16_t i = 0; i < 64000 && menu; ++i) {
            const int x = i % 320, y = i / 320;
            const bool in_sprite = x >= 37 && x < 47 && y >= 133 && y < 137;
            const std::uint8_t want = in_sprite ? sprite6_pixel(static_cast<std::uint16_t>(x - 37),
                                                                static_cast<std::uint16_t>(y - 133))
                                                : menu_colour;
            menu = peek8(graphics_screen, i) == want;
        }
        const auto& masks = m->mouse.masks();
        readout_seen.push_back(
            {input->ms_now(), m->mouse.visible(),
             std::memcmp(masks.data(), busy_pointer.masks, sizeof busy_pointer.masks) == 0, menu});
    }

    void frame_from_previous_run()
    {
        app.frame_ready = 1;
        fill_frame(app.frame_buf, pattern);
    }
};

}  // namespace

TEST(CaptureLoop, FirstEntryAcquiresWhileTheMenuStillShowsThenShowsThePicture)
{
    LoopRig r;
    Screen at_100ms;
    bool visible_at_100ms = false;
    r.input->at(100, [&](Machine& mm) {
        at_100ms = screen_now();
        visible_at_100ms = mm.mouse.visible();
    });
    r.input->end_at(200);
    EXPECT_FALSE(r.run());
    ASSERT_EQ(r.dev.readouts, 1u);
    EXPECT_TRUE(r.readout_seen[0].menu_still_shown)
        << "drawn over the menu before the picture came";
    EXPECT_TRUE(r.readout_seen[0].pointer_visible);
    EXPECT_TRUE(r.readout_seen[0].busy_pointer_shown);
    EXPECT_EQ(app.frame_ready, 1);
    EXPECT_EQ(peek8(app.frame_buf, 0), 0x50 - picture_byte(0, 0));
    EXPECT_TRUE(at_100ms == expected_view_now(app.frame_buf))
        << first_difference(at_100ms, expected_view_now(app.frame_buf));
    EXPECT_TRUE(visible_at_100ms);
    EXPECT_EQ(r.m->vga.border(), 0);
    EXPECT_EQ(count_effect(tone_divisors(*r.m), click_tones), 1) << "click_tone on entry";
}

TEST(CaptureLoop, ASecondEntryShowsTheOldFrameAtOnceAndAcquiresNothing)
{
    LoopRig r;
    r.frame_from_previous_run();
    Screen at_10ms;
    r.input->at(10, [&](Machine&) { at_10ms = screen_now(); });
    r.input->end_at(300);
    EXPECT_FALSE(r.run());
    EXPECT_EQ(r.dev.readouts, 0u);
    EXPECT_TRUE(at_10ms == expected_view_now(app.frame_buf));
    EXPECT_TRUE(r.m->mouse.visible());
}

TEST(CaptureLoop, ThePointerShowsTheModeImageInTheLiveView)
{
    LoopRig r;
    r.frame_from_previous_run();
    bool single_shown = false;
    r.input->at(50, [&](Machine& mm) {
        single_shown = std::memcmp(mm.mouse.masks().data(), single_pointer.masks,
                                   sizeof single_pointer.masks) == 0;
    });
    r.input->press(100, left_button).release(150, left_button);
    r.input->at(400, [&](Machine& mm) {
        single_shown = single_shown &&
                       std::memcmp(mm.mouse.masks().data(), single_pointer.masks,
                                   sizeof single_pointer.masks) == 0 &&
                       mm.mouse.visible();
    });
    r.input->end_at(450);
    EXPECT_FALSE(r.run());
    EXPECT_TRUE(single_shown);
}

// Captures in single mode: one per press or Space, a held button once, keys always.
TEST(CaptureLoop, CaptureRequestsByButtonAndSpace)
{
    struct Step {
        double ms;
        char what;  // 'L'/'l' press/release left, 'B'/'b' both, 'M'/'m' middle, ' ' Space
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::uint32_t captures;
        double last_capture_after_ms;
    };
    const Case cases[] = {
        {"one click", {{100, 'L'}, {150, 'l'}}, 1, 100},
        {"two clicks", {{100, 'L'}, {150, 'l'}, {400, 'L'}, {450, 'l'}}, 2, 400},
        {"held for a second", {{100, 'L'}, {1100, 'l'}}, 1, 100},
        {"left and right together", {{100, 'B'}, {150, 'b'}}, 1, 100},
        {"Space twice", {{100, ' '}, {400, ' '}}, 2, 400},
        {"the entering click, still held", {{0, 'L'}, {300, 'l'}}, 0, 0},
        {"Space while the button is held acts after the release",
         {{100, 'L'}, {200, ' '}, {700, 'l'}},
         2,
         700},
        // Space sets the latch too: a press that comes while its capture runs is dropped
        // until it is released.
        {"a press during a Space capture", {{100, ' '}, {110, 'L'}, {1000, 'l'}}, 1, 100},
        // The middle button is not watched: it captures nothing and keys still act.
        {"middle button alone", {{100, 'M'}, {150, 'm'}}, 0, 0},
        {"Space while the middle button is held", {{100, 'M'}, {200, ' '}, {700, 'm'}}, 1, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopRig r;
        r.frame_from_previous_run();
        for (const auto& s : c.steps) {
            switch (s.what) {
            case 'L':
                r.input->press(s.ms, left_button);
                break;
            case 'l':
                r.input->release(s.ms, left_button);
                break;
            case 'B':
                r.input->press(s.ms, left_button | right_button);
                break;
            case 'b':
                r.input->release(s.ms, left_button | right_button);
                break;
            case 'M':
                r.input->press(s.ms, middle_button);
                break;
            case 'm':
                r.input->release(s.ms, middle_button);
                break;
            case ' ':
                r.input->key(s.ms, scan_space);
                break;
            }
        }
        Screen at_end;
        r.input->at(1500, [&](Machine&) { at_end = screen_now(); });
        r.input->end_at(1550);
        EXPECT_FALSE(r.run()) << "capture mode was left";
        EXPECT_EQ(r.dev.readouts, c.captures);
        for (const auto& o : r.readout_seen) {
            EXPECT_TRUE(o.pointer_visible);
            EXPECT_TRUE(o.busy_pointer_shown);
        }
        if (!r.readout_seen.empty()) {
            EXPECT_GE(r.readout_seen.back().ms, c.last_capture_after_ms);
            EXPECT_LE(r.readout_seen.back().ms, c.last_capture_after_ms + 40);
            EXPECT_EQ(peek8(app.frame_buf, 0), 0x50 - picture_byte(c.captures - 1, 0));
        }
        EXPECT_TRUE(at_end == expected_view_now(app.frame_buf))
            << "the last capture is on the screen; "
            << first_difference(at_end, expected_view_now(app.frame_buf));
        EXPECT_TRUE(r.m->mouse.visible());
        EXPECT_EQ(count_effect(tone_divisors(*r.m), sweep_tones), 0);
    }
}

TEST(CaptureLoop, RightClickAndEscLeaveWithTheSweep)
{
    struct Case {
        const char* name;
        bool by_key;
    };
    for (const Case c : {Case{"right click", false}, Case{"Esc", true}}) {
        SCOPED_TRACE(c.name);
        LoopRig r;
        r.frame_from_previous_run();
        if (c.by_key)
            r.input->key(100, scan_esc);
        else
            r.input->press(100, right_button).release(150, right_button);
        r.input->end_at(1000);
        const int counter_before = r.m->mouse.show_counter();
        EXPECT_TRUE(r.run()) << "capture mode did not end";
        EXPECT_LT(r.input->ms_now(), 200);
        EXPECT_EQ(r.dev.readouts, 0u);
        EXPECT_EQ(r.m->vga.border(), menu_border_colour);
        EXPECT_EQ(r.m->mouse.show_counter(), counter_before - 1) << "the pointer is left hidden";
        const auto tones = tone_divisors(*r.m);
        EXPECT_EQ(count_effect(tones, sweep_tones), 1) << ::testing::PrintToString(tones);
        // The sweep is the last sound.
        ASSERT_GE(tones.size(), sweep_tones.size());
        EXPECT_TRUE(std::equal(sweep_tones.begin(), sweep_tones.end(), tones.end() - 20));
    }
}

TEST(CaptureLoop, ViewKeysActInTheLoopAndMainKeyboardMinusAndEqualsDoNothing)
{
    LoopRig r;
    r.frame_from_previous_run();
    Screen before, after_other_keys, after_up;
    std::size_t sound_before = 0, sound_after_other_keys = 0;
    r.input->at(50, [&](Machine& mm) {
        before = screen_now();
        sound_before = mm.speaker.all().size();
    });
    r.input->key(100, 0x0C).key(120, 0x0D).key(140, 0x1E /* A */).key(160, 0x4C /* keypad 5 */);
    r.input->at(200, [&](Machine& mm) {
        after_other_keys = screen_now();
        sound_after_other_keys = mm.speaker.all().size();
    });
    r.input->key(250, scan_up).key(260, scan_keypad_plus);
    r.input->at(400, [&](Machine&) { after_up = screen_now(); });
    r.input->end_at(450);
    EXPECT_FALSE(r.run());
    EXPECT_TRUE(after_other_keys == before);
    EXPECT_EQ(sound_after_other_keys, sound_before);
    EXPECT_EQ(app.view_row, 7);
    EXPECT_EQ(app.boost, 2);
    EXPECT_TRUE(after_up == expected_view_now(app.frame_buf));
}

TEST(CaptureLoop, ALimitInTheLoopBumpsAndLeavesTheScreen)
{
    LoopRig r;
    r.frame_from_previous_run();
    app.view_x = 64;
    Screen before, after;
    r.input->at(50, [&](Machine&) { before = screen_now(); });
    r.input->key(100, scan_right);
    r.input->at(300, [&](Machine&) { after = screen_now(); });
    r.input->end_at(350);
    EXPECT_FALSE(r.run());
    EXPECT_EQ(app.view_x, 64);
    EXPECT_TRUE(after == before);
    EXPECT_EQ(count_effect(tone_divisors(*r.m), bump_tones), 1);
}

// Colour mode in single mode: the three passes, each started with Space, return to the
// live view with the blue plane on the screen; the first view key then shows frame_buf,
// the red plane.
TEST(CaptureLoop, AColourCaptureReturnsToTheLiveViewAndAViewKeyShowsTheRedPlane)
{
    LoopRig r;
    r.frame_from_previous_run();
    app.rgb_mode = 1;
    app.rotate_mode = 1;  // colour mode keeps the picture upright regardless
    Screen after_passes, after_key;
    r.input->key(100, scan_space);  // the capture request
    r.input->key(300, scan_space)
        .key(500, scan_space)
        .key(700, scan_space);  // go for red, green, blue
    r.input->at(1000, [&](Machine&) { after_passes = screen_now(); });
    r.input->key(1050, scan_up);
    r.input->at(1200, [&](Machine&) { after_key = screen_now(); });
    r.input->end_at(1300);
    EXPECT_FALSE(r.run());
    ASSERT_EQ(r.dev.readouts, 3u);
    EXPECT_EQ(peek8(app.frame_buf, 0), 0x50 - picture_byte(0, 0)) << "red plane";
    EXPECT_EQ(peek8(app.compose_buf, 0), 0x50 - picture_byte(1, 0)) << "green plane";
    EXPECT_EQ(peek8(app.encode_buf, 0), 0x50 - picture_byte(2, 0)) << "blue plane";
    EXPECT_TRUE(after_passes == expected_view(app.encode_buf, 1, 8, 33, false))
        << first_difference(after_passes, expected_view(app.encode_buf, 1, 8, 33, false));
    EXPECT_EQ(app.view_row, 7);
    EXPECT_TRUE(after_key == expected_view(app.frame_buf, 1, 7, 33, false))
        << first_difference(after_key, expected_view(app.frame_buf, 1, 7, 33, false));
    EXPECT_TRUE(r.m->mouse.visible());
}

// Cancelling a colour capture leaves capture mode; the sweep is heard twice, once from the
// colour procedure and once for leaving.
TEST(CaptureLoop, ACancelledColourCaptureLeavesWithTheSweepTwice)
{
    LoopRig r;
    r.frame_from_previous_run();
    app.rgb_mode = 1;
    r.input->key(100, scan_space).key(300, scan_space);  // the request, then go for red
    r.input->key(500, scan_esc);                         // Esc at the green prompt
    r.input->end_at(2000);
    const int counter_before = r.m->mouse.show_counter();
    const bool left = r.run();
    EXPECT_TRUE(left);
    EXPECT_EQ(r.dev.readouts, 1u);
    EXPECT_EQ(count_effect(tone_divisors(*r.m), sweep_tones), 2);
    EXPECT_EQ(r.m->vga.border(), menu_border_colour);
    EXPECT_EQ(r.m->mouse.show_counter(), counter_before - 1) << "the pointer is left hidden";
}

// Sequence mode: the prefix is asked for at entry; a capture request hands over to the
// sequence, and capture mode ends when the sequence does.
TEST(CaptureLoop, InSequenceModeTheRequestRunsTheSequenceAndCaptureModeEndsWithIt)
{
    LoopRig r;
    r.frame_from_previous_run();
    app.capture_mode = 1;
    r.input->key(50, 0x1E, 'A').key(70, 0x30, 'B').key(90, 0x1C, 0x0D);  // the prefix, Enter
    r.input->key(400, scan_space);  // the capture request: the first picture of the sequence
    r.input->key(900, scan_esc);    // Esc ends the sequence
    r.input->end_at(3000);
    const bool left = r.run();
    EXPECT_TRUE(left) << "the sequence's end also ends capture mode";
    EXPECT_STREQ(app.seq_prefix, "AB");
    EXPECT_EQ(r.dev.readouts, 1u);
    EXPECT_TRUE(std::filesystem::exists(r.m.dir() / "AB000.PCX"));
    EXPECT_EQ(r.m->vga.border(), menu_border_colour);
}

// Sequence mode, first entry: after the prefix the busy pointer shows during the
// acquisition, and the live view then takes the sequence image, not the single one.
TEST(CaptureLoop, InSequenceModeTheFirstEntryEndsOnTheSequencePointer)
{
    LoopRig r;
    app.capture_mode = 1;
    r.input->key(50, 0x1E, 'A').key(70, 0x1C, 0x0D);  // the prefix, Enter
    bool sequence_shown = false, visible = false;
    r.input->at(600, [&](Machine& mm) {
        sequence_shown = std::memcmp(mm.mouse.masks().data(), sequence_pointer.masks,
                                     sizeof sequence_pointer.masks) == 0;
        visible = mm.mouse.visible();
    });
    r.input->end_at(650);
    EXPECT_FALSE(r.run());
    ASSERT_EQ(r.dev.readouts, 1u);
    EXPECT_TRUE(r.readout_seen[0].busy_pointer_shown);
    EXPECT_TRUE(r.readout_seen[0].pointer_visible);
    EXPECT_EQ(app.frame_ready, 1);
    EXPECT_TRUE(sequence_shown) << "the live view shows the sequence pointer";
    EXPECT_TRUE(visible);
}

// Needs none of the other areas' routines: a failed probe returns before any of them.
TEST(CaptureEntry, AFailedProbeReturnsAtOnceAndAcquiresNothing)
{
    TestMachine m;
    m.allocate_work_buffers();
    install_sprite(12, 4, 4, [](std::uint16_t, std::uint16_t) { return std::uint8_t{0x22}; });
    set_video_mode(0x13);
    set_border_colour(menu_border_colour);
    mouse_reset();
    mouse_show();
    app.click_latch = 1;
    QuickDigitiser never_used;
    enter_capture_mode();  // nothing plugged in: the port floats at 0xFF
    EXPECT_EQ(app.frame_ready, 0);
    EXPECT_EQ(m->vga.border(), menu_border_colour);
    EXPECT_EQ(m->mouse.show_counter(), -1) << "the pointer is left hidden for the menu";
    EXPECT_EQ(peek8(graphics_screen, 0), 1);
    EXPECT_EQ(peek8(graphics_screen, 73 * 320 + 77), 0x22);
    EXPECT_EQ(tone_divisors(*m), (std::vector<std::uint32_t>{digitiser_error_divisor}));
}
