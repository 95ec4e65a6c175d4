// The main menu on a machine prepared as start-up leaves it: the first appearance, the
// hit test, the radio pair and options with their sprites and clicks, the press latch,
// keys, the commands it starts and quitting.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/menu.h"
#include "app/pointers.h"
#include "app/text_screens.h"
#include "platform/machine/port_device.h"
#include "support/menu_fixture.h"
#include "support/scripted_input.h"

namespace {

// Thrown from the machine when a command of another area has visibly begun.
struct CommandReached {
    std::string what;
    // Machine time and latch are taken at the throw, because the unwinding leaves the menu's loop
    // and the test sees the state only afterwards.
    std::uint64_t clock = 0;
    std::uint16_t latch = 0;
};

// The live view's first act after hiding the pointer is to probe port 0x3EF.
class DigitiserTrap : public PortDevice {
public:
    // Never returns a value: the exception passes up through the menu code to run_scenario, which
    // ends the run at the first port access.
    std::uint8_t read(std::uint16_t, std::uint64_t clock) override
    {
        throw CommandReached{"enter_capture_mode", clock, app.click_latch};
    }
    // A write traps like a read, so it does not matter which of the two the live view does first.
    void write(std::uint16_t, std::uint8_t, std::uint64_t clock) override
    {
        throw CommandReached{"enter_capture_mode", clock, app.click_latch};
    }
};

// One form for all the ways a run can end, so that a test compares a string instead of catching
// exceptions itself.
struct Outcome {
    std::string what;  // a command's name, "stop", "returned" or "exit N"
    std::uint64_t clock = 0;
    std::uint16_t latch = 0;
};

// Runs body until the scenario stops, a command is reached, or the program exits. While
// a command is still a stand-in it exits with 99 and its own name; that, too, shows that
// the menu called it.
template <class Body> Outcome run_scenario(TestMachine& m, Body body)
{
    try {
        body();
        // The menu loops until something throws, so "returned" is an outcome that none of the
        // tests here expects.
        return {"returned", m->now(), app.click_latch};
    } catch (const CommandReached& r) {
        // Uses the values carried by the exception; the other branches read the clock and the
        // latch after the unwinding.
        return {r.what, r.clock, r.latch};
    } catch (const HostStop&) {
        return {"stop", m->now(), app.click_latch};
    } catch (const ProgramExit& e) {
        // The exit code becomes part of the string: a normal quit compares as "exit 0".
        return {"exit " + std::to_string(e.code), m->now(), app.click_latch};
    }
}

// save_picture's first drawing is sprite 1 over the "Save Picture" box; nothing of the
// menu draws there.
void trap_save(ScriptedInput& input)
{
    // The scripted input calls this hook as the machine runs, and an exception thrown in it ends
    // the menu just as the port trap does. It takes the place of any hook set before.
    input.watch = [](Machine& m, CallKind) {
        // box_at gives the number of the sprite found at a position, or -1 where the menu picture
        // shows unchanged.
        if (box_at(178, 51) == 1) throw CommandReached{"save_picture", m.now(), app.click_latch};
    };
}

// The pointer moves 1 ms before the press, so the press already finds it in place, and the button
// is held for 50 ms. A click at 10 moves at 10, presses at 11 and releases at 61.
std::vector<InputStep> click(double ms, int x, int y, std::uint16_t button = left_button)
{
    return {move_at(ms, x, y), press_at(ms + 1, button), release_at(ms + 51, button)};
}

std::vector<InputStep> join(std::initializer_list<std::vector<InputStep>> parts)
{
    std::vector<InputStep> all;
    // The parts are joined as given and not sorted by time, so callers list them in the order they
    // are to happen.
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

bool pointer_is(const Machine& m, const PointerShape& shape)
{
    // Compares the whole mask table as well as the hot spot, so a different shape with the same
    // hot spot does not pass.
    return std::memcmp(m.mouse.masks().data(), shape.masks, sizeof shape.masks) == 0 &&
           m.mouse.hot_x() == 1 && m.mouse.hot_y() == 1;
}

// Pixels that differ from the menu picture outside the given 12 x 12 boxes.
int changed_outside(std::initializer_list<std::pair<int, int>> boxes)
{
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool inside = false;
            // Each box covers its left and top edge and the 11 pixels after it: a box at x = 19
            // covers 19 to 30, the same columns the hit test accepts.
            for (const auto& [bx, by] : boxes)
                inside = inside || (x >= bx && x < bx + 12 && y >= by && y < by + 12);
            n += !inside && screen_pixel(x, y) != menu_pixel(x, y);
        }
    return n;
}

// Left edge shared by the column of boxes, and the top edge of each; Single and Sequence are the
// radio pair, RGB and Horizontal the options.
constexpr int box_x = 19, single_y = 51, sequence_y = 67, rgb_y = 88, horizontal_y = 104;

}  // namespace

TEST(MenuEntry, FirstAppearanceShowsSingleSelectedAndBothOptionsOff)
{
    TestMachine m;
    prepare_menu_machine(m);
    // The menu has no end of its own, so every script needs a stop. 5 ms is enough for the first
    // redraw.
    ScriptedInput input(*m, {stop_at(5)});
    const Outcome o = run_scenario(m, [] { menu_entry(); });
    ASSERT_EQ(o.what, "stop");
    EXPECT_EQ(m->vga.border(), 0x37);  // by value: the PC's menu border, grey 95
    EXPECT_EQ(box_at(box_x, single_y), 1);
    EXPECT_EQ(box_at(box_x, sequence_y), 0);
    // An option that is off gets no sprite in a full redraw and keeps the box of the menu picture,
    // while the unselected radio box is drawn with sprite 0.
    EXPECT_EQ(box_at(box_x, rgb_y), -1);
    EXPECT_EQ(box_at(box_x, horizontal_y), -1);
    // Only the radio pair may differ from the picture; a stray pixel anywhere else on the screen
    // counts.
    EXPECT_EQ(changed_outside({{box_x, single_y}, {box_x, sequence_y}}), 0);
    EXPECT_TRUE(pointer_is(*m, menu_pointer));
    EXPECT_TRUE(m->mouse.visible());
    EXPECT_EQ(app.capture_mode, 0);
    EXPECT_EQ(tones(*m), 0) << "the menu's redraw is silent";
}

TEST(MenuEntry, BoxesShowTheStateKeptInAppState)
{
    // The three low bits give every combination: state 5, binary 101, is Sequence with Horizontal
    // on and RGB off.
    for (int state = 0; state < 8; ++state) {
        TestMachine m;
        prepare_menu_machine(m);
        // Set after the preparation and before the menu starts, so that the first redraw has to
        // take its boxes from these fields.
        app.capture_mode = state & 1;
        app.rgb_mode = (state >> 1) & 1;
        app.rotate_mode = (state >> 2) & 1;
        ScriptedInput input(*m, {stop_at(5)});
        ASSERT_EQ(run_scenario(m, [] { menu_entry(); }).what, "stop");
        EXPECT_EQ(box_at(box_x, single_y), app.capture_mode == 0 ? 1 : 0) << state;
        EXPECT_EQ(box_at(box_x, sequence_y), app.capture_mode == 1 ? 1 : 0) << state;
        EXPECT_EQ(box_at(box_x, rgb_y), app.rgb_mode ? 1 : -1) << state;
        EXPECT_EQ(box_at(box_x, horizontal_y), app.rotate_mode ? 1 : -1) << state;
        // All four boxes are left out in every state, as the checks above have already covered
        // them by sprite number.
        EXPECT_EQ(
            changed_outside(
                {{box_x, single_y}, {box_x, sequence_y}, {box_x, rgb_y}, {box_x, horizontal_y}}),
            0)
            << state;
        EXPECT_TRUE(m->mouse.visible()) << state;
    }
}

TEST(MenuEntry, RestoreCopiesAtTheStartOfARetrace)
{
    // Starting inside a retrace it waits for the next one; starting between two, for the
    // coming one. The copy itself takes no machine time.
    const auto retrace_start = [](std::uint64_t k) {
        // The period is kept in thousandths of a clock, so the division is rounded up to the first
        // whole clock inside the retrace. With 17,045.457 clocks per period, retrace 1 would start
        // at 17,046.
        return k * retrace_period_clocks_x1000 / 1000 +
               (k * retrace_period_clocks_x1000 % 1000 != 0);
    };
    // 5 clocks after a start is still inside the retrace; 9,000 is about the middle of a period of
    // some 17,045 clocks. Both must end at the start of retrace 41.
    for (const std::uint64_t into : {std::uint64_t{5}, std::uint64_t{9'000}}) {
        TestMachine m;
        prepare_menu_machine(m);
        m->clock().advance_to(retrace_start(40) + into);
        restore_menu_screen();
        EXPECT_TRUE(Vga::in_retrace(m->now())) << into;
        EXPECT_GE(m->now(), retrace_start(41)) << into;
        // Within 10 clocks of the start: a copy made late in the retrace, or one that used up
        // machine time, would fail here.
        EXPECT_LT(m->now(), retrace_start(41) + 10) << into;
        // With no boxes given, all 64,000 pixels must equal the menu picture.
        EXPECT_EQ(changed_outside({}), 0) << into;
    }
}

TEST(MenuHitTest, BoundariesOfEveryControl)
{
    struct HitCase {
        int x, y;
        Control want;
    };
    // Edges are inclusive, so the cases come in pairs, the last point inside and the first
    // outside. The quit box takes x 7 to 18 and y 3 to 11; the boxes of the column end at x = 30
    // and the capture bar begins at 37, which leaves 31 to 36 as a gap.
    const HitCase cases[] = {
        // the quit box and what lies round it
        {7, 3, Control::quit},
        {18, 11, Control::quit},
        {7, 11, Control::quit},
        {18, 3, Control::quit},
        {6, 5, Control::none},
        {18, 12, Control::none},
        {18, 2, Control::none},
        {19, 5, Control::none},
        {1, 1, Control::none},
        // the column of boxes
        {19, 51, Control::single},
        {30, 62, Control::single},
        {31, 62, Control::none},
        {36, 62, Control::none},
        {19, 67, Control::sequence},
        {30, 78, Control::sequence},
        {19, 88, Control::rgb},
        {30, 99, Control::rgb},
        {19, 104, Control::horizontal},
        {30, 115, Control::horizontal},
        {19, 176, Control::help},
        {30, 187, Control::help},
        // the capture bar and the strip below it
        {37, 133, Control::capture_bar},
        {101, 153, Control::capture_bar},
        {101, 133, Control::capture_bar},
        {37, 132, Control::none},
        {102, 140, Control::none},
        {37, 154, Control::strip},
        {101, 195, Control::strip},
        {37, 199, Control::strip},
        {36, 160, Control::none},
        // "Save Picture"
        {178, 51, Control::save},
        {189, 62, Control::save},
        {190, 51, Control::none},
        {177, 51, Control::none},
        {178, 50, Control::none},
        {189, 63, Control::none},
        {312, 195, Control::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hit_test(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y)),
                  c.want)
            << c.x << "," << c.y;

    // In the column of boxes every y outside the five boxes misses.
    for (int y = 0; y < 200; ++y) {
        // The five ranges are written out as numbers instead of being taken from the menu's own
        // tables, so a shifted box cannot move the expectation with it.
        const bool in_box = (y >= 51 && y <= 62) || (y >= 67 && y <= 78) || (y >= 88 && y <= 99) ||
                            (y >= 104 && y <= 115) || (y >= 176 && y <= 187);
        // Left edge, inside and right edge. This checks only hit or miss; which control is hit is
        // covered by the table above.
        for (const int x : {19, 25, 30})
            EXPECT_EQ(hit_test(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)) ==
                          Control::none,
                      !in_box)
                << x << "," << y;
    }
}

TEST(MenuPoll, OptionsFlipWithTheirSpriteAndAClickAfterThePointerIsBack)
{
    struct OptionCase {
        const char* name;
        int y;
        // A pointer to member lets one loop test both options, each reading its own field of app.
        std::uint16_t AppState::*field;
    };
    const OptionCase cases[] = {{"RGB", rgb_y, &AppState::rgb_mode},
                                {"Horizontal", horizontal_y, &AppState::rotate_mode}};
    for (const auto& c : cases) {
        TestMachine m;
        prepare_menu_machine(m);
        // 9 and -9 are values the menu cannot produce, so a look that never ran shows up as a
        // failure.
        std::uint16_t after_first = 9;
        int box_after_first = -9;
        // The first click is released at 61 ms and examined at 150, well after its tone should
        // have begun; the second turns the option off again before the stop at 400.
        ScriptedInput input(*m, join({click(10, 24, c.y + 5),
                                      {call_at(150,
                                               [&](Machine&) {
                                                   after_first = app.*c.field;
                                                   box_after_first = box_at(box_x, c.y);
                                               })},
                                      click(200, 24, c.y + 5),
                                      {stop_at(400)}}));
        // When each tone starts, the pointer must be shown again and the box redrawn.
        std::vector<bool> visible_at_tone;
        bool was_on = false;
        input.watch = [&](Machine& mm, CallKind) {
            // Only the change from off to on counts as the start of a tone. Without was_on, every
            // call made during one tone would add an entry.
            const bool on = mm.timer.speaker_on();
            if (on && !was_on) visible_at_tone.push_back(mm.mouse.visible());
            was_on = on;
        };
        ASSERT_EQ(run_scenario(m, [] { menu_entry(); }).what, "stop") << c.name;
        EXPECT_EQ(after_first, 1) << c.name;
        EXPECT_EQ(box_after_first, 1) << c.name;
        EXPECT_EQ(app.*c.field, 0) << c.name;
        EXPECT_EQ(box_at(box_x, c.y), 0) << c.name << ": the off sprite, drawn over the box";
        EXPECT_EQ(click_tones(*m), 2) << c.name;
        // As many tones in all as click tones: the redraw of the box adds no sound of its own.
        EXPECT_EQ(tones(*m), 2) << c.name;
        // Exactly two entries, both true: had the sound begun while the pointer was hidden for
        // drawing, an entry would be false.
        EXPECT_EQ(visible_at_tone, (std::vector<bool>{true, true})) << c.name;
        EXPECT_EQ(app.capture_mode, 0) << c.name;
    }
}

TEST(MenuPoll, RadioPairKeepsOneBoxSelectedAndClicksEveryTime)
{
    TestMachine m;
    prepare_menu_machine(m);
    struct Seen {
        std::uint16_t mode;
        int single_box, sequence_box, clicks;
    };
    std::vector<Seen> seen;
    // Builds a step that records the state at the given time, so the checks can wait until the run
    // is over.
    auto look = [&](double ms) {
        return call_at(ms, [&](Machine& mm) {
            seen.push_back({app.capture_mode, box_at(box_x, single_y), box_at(box_x, sequence_y),
                            click_tones(mm)});
        });
    };
    // Between the clicks the sequence box is scribbled on: clicking it again redraws both.
    ScriptedInput input(
        *m, join({click(10, 25, 70),
                  {look(150)},
                  {call_at(160, [](Machine&) { poke8(graphics_screen, 67 * 320 + 19, 0x33); })},
                  click(200, 25, 70),
                  {look(350)},
                  click(400, 25, 55),
                  {look(550)},
                  click(600, 25, 55),
                  {look(750)},
                  {stop_at(800)}}));
    ASSERT_EQ(run_scenario(m, [] { menu_entry(); }).what, "stop");
    ASSERT_EQ(seen.size(), 4u);
    // Sequence, Sequence again, Single, Single again. The clicks rise by one each time although
    // the mode changes only once per pair, and the second row shows sprite 1 again over the
    // scribbled corner pixel.
    const Seen want[] = {{1, 0, 1, 1}, {1, 0, 1, 2}, {0, 1, 0, 3}, {0, 1, 0, 4}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].mode, want[i].mode) << i;
        EXPECT_EQ(seen[i].single_box, want[i].single_box) << i;
        EXPECT_EQ(seen[i].sequence_box, want[i].sequence_box) << i;
        EXPECT_EQ(seen[i].clicks, want[i].clicks) << i;
    }
}

TEST(MenuPoll, HoldingTheButtonOnRgbFlipsItOnce)
{
    TestMachine m;
    prepare_menu_machine(m);
    std::uint16_t while_held = 9;
    int clicks_while_held = -1;
    // Held for a full second, time for the menu to poll the button many times; only the latch
    // keeps those polls from flipping the option back and forth.
    ScriptedInput input(*m, {move_at(5, 24, 93), press_at(10, left_button),
                             call_at(1000,
                                     [&](Machine& mm) {
                                         while_held = app.rgb_mode;
                                         clicks_while_held = click_tones(mm);
                                     }),
                             release_at(1010, left_button), press_at(1100, left_button),
                             release_at(1150, left_button), stop_at(1300)});
    ASSERT_EQ(run_scenario(m, [] { menu_entry(); }).what, "stop");
    EXPECT_EQ(while_held, 1);
    // One click tone as well: an even number of extra flips would leave the field right but be
    // heard here.
    EXPECT_EQ(clicks_while_held, 1);
    EXPECT_EQ(app.rgb_mode, 0) << "a new press flips it back";
    EXPECT_EQ(click_tones(*m), 2);
}

TEST(MenuPoll, PressDraggedOntoControlsDoesNothing)
{
    // The press starts on nothing; the latch it set holds over the boxes and the capture
    // bar until the release.
    TestMachine m;
    prepare_menu_machine(m);
    m->plug_digitiser(nullptr);
    DigitiserTrap trap;
    // With the trap in place, a live view started by mistake ends the run as "enter_capture_mode"
    // instead of "stop".
    m->plug_digitiser(&trap);
    // The test rests on this point hitting nothing; if the layout changed, the press itself would
    // start a control.
    ASSERT_EQ(hit_test(150, 100), Control::none);
    // With the button down the pointer passes over RGB, Horizontal, Sequence, the capture bar and
    // the quit box, one of each kind of action.
    ScriptedInput input(*m, {move_at(5, 150, 100), press_at(10, left_button), move_at(50, 24, 93),
                             move_at(100, 24, 108), move_at(150, 25, 70), move_at(200, 60, 140),
                             move_at(250, 10, 6), release_at(300, left_button), stop_at(400)});
    const Outcome o = run_scenario(m, [] { menu_entry(); });
    // The trap is destroyed before the machine, so it is unplugged first and the machine is not
    // left with a pointer to it.
    m->plug_digitiser(nullptr);
    EXPECT_EQ(o.what, "stop");
    EXPECT_EQ(app.rgb_mode, 0);
    EXPECT_EQ(app.rotate_mode, 0);
    EXPECT_EQ(app.capture_mode, 0);
    EXPECT_EQ(tones(*m), 0);
}

TEST(MenuPoll, KeysTypedWhileTheButtonIsHeldAreReadAfterRelease)
{
    TestMachine m;
    prepare_menu_machine(m);
    DigitiserTrap trap;
    m->plug_digitiser(&trap);
    std::size_t waiting_while_held = 0;
    // Both keys arrive during the hold from 10 to 400 ms. x has no function and lies in front of
    // c, so c can start the live view only if x is read and dropped first.
    ScriptedInput input(
        *m, {move_at(5, 150, 100), press_at(10, left_button), key_at(20, 0x2D, 'x'),
             key_at(30, 0x2E, 'c'),
             call_at(300, [&](Machine& mm) { waiting_while_held = mm.keyboard.size(); }),
             release_at(400, left_button), stop_at(600)});
    const Outcome o = run_scenario(m, [] { menu_entry(); });
    m->plug_digitiser(nullptr);
    // At 300 ms neither key has been taken from the buffer: the poll does not look at the keyboard
    // while the button is down.
    EXPECT_EQ(waiting_while_held, 2u);
    EXPECT_EQ(o.what, "enter_capture_mode");
    // The live view must not begin before the release, although c was typed 370 ms earlier.
    EXPECT_GE(o.clock, at_ms(400));
    EXPECT_EQ(m->keyboard.size(), 0u) << "x dropped, then c read";
}

TEST(MenuPoll, CAndRAndSpaceStartTheLiveViewWithShiftCtrlOrAltAlike)
{
    struct KeyCase {
        const char* name;
        std::uint8_t scan, character;
    };
    // The four C cases share scan code 0x2E but differ in character, down to 0 for Alt+C. A menu
    // that compared characters would miss some of them.
    const KeyCase cases[] = {{"c", 0x2E, 'c'},       {"C", 0x2E, 'C'}, {"Alt+C", 0x2E, 0},
                             {"Ctrl+C", 0x2E, 0x03}, {"r", 0x13, 'r'}, {"R", 0x13, 'R'},
                             {"Space", 0x39, ' '}};
    for (const auto& c : cases) {
        TestMachine m;
        prepare_menu_machine(m);
        DigitiserTrap trap;
        m->plug_digitiser(&trap);
        ScriptedInput input(*m, {key_at(5, c.scan, c.character), stop_at(300)});
        const Outcome o = run_scenario(m, [] { menu_entry(); });
        m->plug_digitiser(nullptr);
        EXPECT_EQ(o.what, "enter_capture_mode") << c.name;
        // No button was pressed here, so starting by key has to set the latch itself, as a click
        // does.
        EXPECT_EQ(o.latch, 1) << c.name;
        // Not before the key was typed: the start comes from the key and not from the menu's first
        // pass.
        EXPECT_GE(o.clock, at_ms(5)) << c.name;
    }
}

TEST(MenuPoll, OtherKeysAndButtonsDoNothing)
{
    struct InputCase {
        const char* name;
        std::vector<InputStep> steps;
    };
    // Each case is close to something that works: the wrong button on a real control, a point
    // between two boxes, or a key with no function. The left click at y = 64 falls between Single,
    // which ends at 62, and Sequence, which begins at 67.
    const InputCase cases[] = {
        {"right click on the capture bar", click(10, 60, 140, right_button)},
        {"middle click on the quit box", click(10, 10, 6, middle_button)},
        {"right click on RGB", click(10, 24, 93, right_button)},
        {"left click in a gap", click(10, 25, 64)},
        {"key x", {key_at(10, 0x2D, 'x')}},
        {"Enter", {key_at(10, 0x1C, 0x0D)}},
        {"F1", {key_at(10, 0x3B, 0)}},
        {"Alt+keypad, scan code 0", {key_at(10, 0x00, 'A')}},
        {"keypad plus", {key_at(10, 0x4E, '+')}},
    };
    for (const auto& c : cases) {
        TestMachine m;
        prepare_menu_machine(m);
        DigitiserTrap trap;
        m->plug_digitiser(&trap);
        // A copy, because the table is const and each script still needs its stop.
        std::vector<InputStep> steps = c.steps;
        steps.push_back(stop_at(300));
        ScriptedInput input(*m, steps);
        const Outcome o = run_scenario(m, [] { menu_entry(); });
        m->plug_digitiser(nullptr);
        EXPECT_EQ(o.what, "stop") << c.name;
        EXPECT_EQ(tones(*m), 0) << c.name;
        // None of the three can be negative, so a sum of 0 means that each one is 0.
        EXPECT_EQ(app.rgb_mode + app.rotate_mode + app.capture_mode, 0) << c.name;
        // Still in the graphics mode: quitting would have left the machine in text mode 3.
        EXPECT_EQ(m->vga.mode(), 0x13) << c.name;
        EXPECT_EQ(m->keyboard.size(), 0u) << c.name << ": read and dropped";
    }
}

TEST(MenuPoll, CaptureBarAndSaveStartTheirCommandWithTheLatchSet)
{
    struct CommandCase {
        int x, y;
        const char* want;
    };
    // Opposite corners of each control, so its whole area is shown to start the command, not just
    // its middle.
    const CommandCase cases[] = {{37, 133, "enter_capture_mode"},
                                 {101, 153, "enter_capture_mode"},
                                 {178, 51, "save_picture"},
                                 {189, 62, "save_picture"}};
    for (const auto& c : cases) {
        TestMachine m;
        prepare_menu_machine(m);
        DigitiserTrap trap;
        m->plug_digitiser(&trap);
        ScriptedInput input(*m, join({click(10, c.x, c.y), {stop_at(400)}}));
        // Has to follow the construction of the script, whose hook it sets. Both traps are active
        // in every case, so a click that starts the wrong command is named in the outcome.
        trap_save(input);
        const Outcome o = run_scenario(m, [] { menu_entry(); });
        m->plug_digitiser(nullptr);
        EXPECT_EQ(o.what, c.want) << c.x << "," << c.y;
        EXPECT_EQ(o.latch, 1) << c.x << "," << c.y;
    }
}

TEST(MenuEntry, StripBelowTheCaptureBarRedrawsTheMenuAMissDoesNot)
{
    struct RedrawCase {
        int x, y;
        bool redrawn;
    };
    // The strip spans x 37 to 101 below the bar, so 102 and 36 at the same height are misses just
    // beside it.
    const RedrawCase cases[] = {{37, 154, true},   {101, 195, true},  {60, 170, true},
                                {150, 100, false}, {102, 170, false}, {36, 170, false}};
    for (const auto& c : cases) {
        TestMachine m;
        prepare_menu_machine(m);
        // A scribble on the menu picture, away from every box, after the first redraw.
        auto scribble = [](Machine&) {
            // Row 20, columns 150 to 299. The click comes 10 ms later, so pixel (200, 20) has its
            // menu colour again only if the whole picture was restored.
            for (int x = 150; x < 300; ++x)
                poke8(graphics_screen, static_cast<std::uint16_t>(20 * 320 + x), 0xEE);
        };
        ScriptedInput input(*m,
                            join({{call_at(30, scribble)}, click(40, c.x, c.y), {stop_at(300)}}));
        ASSERT_EQ(run_scenario(m, [] { menu_entry(); }).what, "stop");
        EXPECT_EQ(screen_pixel(200, 20) == menu_pixel(200, 20), c.redrawn) << c.x << "," << c.y;
        EXPECT_EQ(box_at(box_x, single_y), 1) << c.x << "," << c.y;
        EXPECT_TRUE(m->mouse.visible()) << c.x << "," << c.y << ": shown once, not twice";
        // The driver caps the counter at 0, so this also shows that each hide in the redraw was
        // matched by a show.
        EXPECT_EQ(m->mouse.show_counter(), 0) << c.x << "," << c.y;
        EXPECT_EQ(tones(*m), 0) << c.x << "," << c.y;
    }
}

TEST(Quit, EscAndTheQuitBoxEndTheRunWithSprite8TwoSweepsAndTheClosingScreen)
{
    struct QuitCase {
        const char* name;
        std::vector<InputStep> steps;
    };
    const QuitCase cases[] = {
        {"Esc", {key_at(10, 0x01, 0x1B)}},
        {"quit box", click(10, 12, 7)},
        {"quit box, top-left corner", click(10, 7, 3)},
    };
    // rising_sweep: 0, 300 ... 5,700 Hz; below 20 Hz the timer counts 65,536.
    std::vector<std::uint32_t> sweep;
    // Divisors are whole numbers, so the division cuts off: 300 Hz gives 3,977 and the last step,
    // 5,700 Hz, gives 209.
    for (int step = 0; step < 20; ++step)
        sweep.push_back(step == 0 ? 65536u : 1193182u / (300u * step));
    for (const auto& c : cases) {
        TestMachine m;
        prepare_menu_machine(m);
        std::vector<InputStep> steps = c.steps;
        // Ends the run should the quit fail; the outcome would then be "stop" and not "exit 0".
        steps.push_back(stop_at(2000));
        ScriptedInput input(*m, steps);
        int sprite_at_first_tone = -9;
        std::uint8_t mode_at_first_tone = 0;
        bool heard = false;
        input.watch = [&](Machine& mm, CallKind) {
            // Looks once, at the first sounding moment, because the closing screen later replaces
            // the picture and the mode.
            if (!heard && mm.timer.speaker_on()) {
                heard = true;
                sprite_at_first_tone = box_at(8, 3);
                mode_at_first_tone = mm.vga.mode();
            }
        };
        const Outcome o = run_scenario(m, [] { menu_entry(); });
        EXPECT_EQ(o.what, "exit 0") << c.name;
        EXPECT_EQ(sprite_at_first_tone, 8) << c.name << ": sprite 8 over the quit box first";
        EXPECT_EQ(mode_at_first_tone, 0x13) << c.name;
        std::vector<std::uint32_t> heard_divisors;
        for (const SpeakerEvent& e : m->speaker.all())
            if (e.on) heard_divisors.push_back(e.divisor);
        // The same 20 steps twice, with no other tone before, between or after them.
        std::vector<std::uint32_t> two_sweeps = sweep;
        two_sweeps.insert(two_sweeps.end(), sweep.begin(), sweep.end());
        EXPECT_EQ(heard_divisors, two_sweeps) << c.name;
        EXPECT_FALSE(m->timer.speaker_on()) << c.name;
        EXPECT_EQ(m->vga.mode(), 0x03) << c.name;
        EXPECT_EQ(m->vga.cursor_row(), 23) << c.name;
        EXPECT_EQ(m->vga.cursor_column(), 0) << c.name;
        EXPECT_FALSE(m->mouse.visible()) << c.name << ": the reset removes the pointer";
        // -1 is the counter's value after a driver reset, one below shown.
        EXPECT_EQ(m->mouse.show_counter(), -1) << c.name;
        // The text screen is the closing screen drawn over a cleared screen.
        std::array<std::uint8_t, 4000> shown{};
        // 80 by 25 cells of two bytes are 4,000 bytes. They are saved first, because the mode set
        // below clears the screen to build the picture they are compared with.
        for (int i = 0; i < 4000; ++i) shown[i] = peek8(text_screen, static_cast<std::uint16_t>(i));
        set_video_mode(0x03);
        render_crunched(closing_screen);
        int differ = 0;
        for (int i = 0; i < 4000; ++i)
            differ += shown[i] != peek8(text_screen, static_cast<std::uint16_t>(i));
        // Attributes are compared along with the characters, so a wrong colour counts as a
        // difference too.
        EXPECT_EQ(differ, 0) << c.name;
        EXPECT_TRUE(m->dos_output.empty()) << c.name << ": nothing printed through DOS";
    }
}
