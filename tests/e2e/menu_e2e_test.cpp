// The main menu, the help screen and quitting as a user meets them: headless runs of the
// real program from scripts, judged by their screenshots, their sound and their exit code.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_frameget.h"
#include "support/screenshot.h"
#include "support/sound_analysis.h"

namespace {

// The pointer rests in the lower right, over no control, unless a script moves it.
const std::string start = "wait 300ms\nmove 250 185\nwait 50ms\n";

// Left edge and top rows of the four boxes, which are compared as 12 x 12 areas. The clicks in the
// scripts land inside them: (24, 93) is 5 columns and 5 rows into the RGB box at (19, 88). If a
// box moves, both these values and the clicks must follow.
constexpr int box_x = 19, single_y = 51, sequence_y = 67, rgb_y = 88, horizontal_y = 104;

// Puts the pointer back where start left it. Whole screens are compared below, and a pointer in
// another place would count as a difference in the menu.
const std::string rest = "move 250 185\nwait 50ms\n";

}  // namespace

// The first menu supplies the references: its single box shows the selected look and its sequence
// box the off look. Later shots are compared with these two areas, so the test needs no copy of
// the sprites.
TEST(MenuE2E, RadioPairAndOptionsShowTheirSprites)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir,
        start + "screenshot first.png\n"
                "click left 24 93\nclick left 24 108\nclick left 24 72\nmove 250 185\n"
                "wait 50ms\nscreenshot all_on.png\n"
                "click left 24 93\nclick left 24 108\nclick left 24 56\nmove 250 185\n"
                "wait 50ms\nscreenshot all_off.png\n",
        {"--source=none"});
    // The script ends without quitting the program, and such a run is expected to give 75; the
    // test that quits expects 0.
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const Shot first = read_shot(dir / "first.png"), on = read_shot(dir / "all_on.png"),
               off = read_shot(dir / "all_off.png");
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(on.width, 320);
    ASSERT_EQ(off.width, 320);
    // The selected look (sprite 1) and the off look (sprite 0), as the first menu shows them.
    const int b = 12;
    // Has to hold before the rest means anything: if both looks were the same, the comparisons
    // below would pass whatever the clicks did.
    ASSERT_GT(region_diff(first, box_x, single_y, first, box_x, sequence_y, b, b), 0)
        << "the selected box looks like the one not selected";
    // Everything on: sequence selected, RGB and Horizontal on.
    EXPECT_EQ(region_diff(on, box_x, sequence_y, first, box_x, single_y, b, b), 0);
    // Selecting sequence must also clear single, since the two boxes are a pair in which one is
    // selected.
    EXPECT_EQ(region_diff(on, box_x, single_y, first, box_x, sequence_y, b, b), 0);
    // The options use the same two looks as the radio pair, so the selected single box serves as
    // the reference for an option that is on.
    EXPECT_EQ(region_diff(on, box_x, rgb_y, first, box_x, single_y, b, b), 0);
    EXPECT_EQ(region_diff(on, box_x, horizontal_y, first, box_x, single_y, b, b), 0);
    // Everything off again: sprite 0 over the options, single selected once more.
    EXPECT_EQ(region_diff(off, box_x, rgb_y, first, box_x, sequence_y, b, b), 0);
    // The second click on an option turns it off again, unlike a radio box, which loses its
    // selection when the other box is clicked.
    EXPECT_EQ(region_diff(off, box_x, horizontal_y, first, box_x, sequence_y, b, b), 0);
    EXPECT_EQ(region_diff(off, box_x, single_y, first, box_x, single_y, b, b), 0);
    // The options' off look in the picture is the sprite's.
    EXPECT_EQ(region_diff(first, box_x, rgb_y, first, box_x, sequence_y, b, b), 0);
}

// Rebuilds the pointer from its two bit masks and checks each of the 16 x 16 pixels around the
// spot against them, with the second shot as the background. The pointer's position is (240, 120),
// so its image starts one pixel further left and up.
TEST(MenuE2E, PointerIsTheArrowWithItsHotSpotOneInFromTheCorner)
{
    // The same spot with and without the pointer over it, on the menu's plain background.
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir,
        start + "move 240 120\nwait 50ms\nscreenshot with.png\nmove 250 185\nwait 50ms\n"
                "screenshot without.png\n",
        {"--source=none"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const Shot with = read_shot(dir / "with.png"), without = read_shot(dir / "without.png");
    ASSERT_EQ(with.width, 320);
    ASSERT_EQ(without.width, 320);
    // menu_pointer's masks, row by row; the image's top-left corner is at (239, 119).
    const std::uint16_t screen[8] = {0x80FF, 0x80FF, 0x81FF, 0x80FF,
                                     0x807F, 0x903F, 0xF87F, 0xFCFF};
    const std::uint16_t cursor[8] = {0x7F00, 0x4100, 0x4200, 0x4100,
                                     0x5080, 0x6840, 0x0480, 0x0300};
    // The colours are not written down here: the first outline pixel and the first fill pixel
    // found set the colour that the others of their kind must have.
    std::uint32_t outline = 0, fill = 0;
    bool have_outline = false, have_fill = false;
    int wrong = 0;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col) {
            const int x = 239 + col, y = 119 + row;
            // The tables have 8 rows; the rows below count as transparent, and testing row first
            // keeps the index inside the arrays. Bit 15 is the leftmost column. In row 1, with
            // 0x80FF and 0x4100, column 0 is transparent, column 1 outline, columns 2..6 fill,
            // column 7 outline and the rest transparent.
            const bool s = row >= 8 || (screen[row] >> (15 - col) & 1);
            const bool c = row < 8 && (cursor[row] >> (15 - col) & 1);
            const std::uint32_t seen = with.at(x, y);
            if (s && !c) {
                // A transparent pixel must show what the screen has there without the pointer.
                wrong += seen != without.at(x, y);
            } else if (!s && c) {
                if (!have_outline) outline = seen, have_outline = true;
                wrong += seen != outline;
            } else if (!s && !c) {
                if (!have_fill) fill = seen, have_fill = true;
                wrong += seen != fill;
            }
        }
    EXPECT_EQ(wrong, 0);
    // Without this a pointer drawn as one solid shape would pass, as outline and fill would each
    // be uniform.
    EXPECT_NE(outline, fill);
}

// The four clicks are 200 ms apart so that their sounds stay separate. The last one hits the
// sequence box when it is already selected, and it must sound all the same.
TEST(MenuE2E, BoxesAndOptionsClickAtTwoKilohertz)
{
    if (!have_sox()) GTEST_SKIP() << "no sox";
    ScratchDir dir;
    const FramegetRun run =
        run_frameget_script(dir,
                            start + "click left 24 93\nwait 200ms\nclick left 24 108\nwait 200ms\n"
                                    "click left 24 72\nwait 200ms\nclick left 24 72\nwait 200ms\n",
                            {"--source=none", "--record-audio=run.wav"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const auto samples = decode_with_sox(dir / "run.wav");
    ASSERT_FALSE(samples.empty());
    const auto heard = tones_heard(samples);
    ASSERT_EQ(heard.size(), 4u) << "RGB, Horizontal, and the sequence box twice";
    for (const Heard& h : heard) {
        EXPECT_NEAR(h.length_ms, 10.0, 0.1);
        // Measured over the inner 9 ms of the 10 ms click, leaving out 0.5 ms at either end.
        // 1,193,182 / 596 is about 2,002 Hz.
        EXPECT_NEAR(frequency_between(samples, h.start_s + 0.0005, h.start_s + 0.0095),
                    1'193'182.0 / 596, 5.0);
    }
}

// Two rules for the buttons: a press acts once however long it lasts, and a control reacts to a
// press made on it, not to a pointer dragged onto it with the button already down.
TEST(MenuE2E, HeldButtonFlipsRgbOnceAndADraggedPressDoesNothing)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir,
        start + "screenshot first.png\n"
                // held on RGB for a second: on, and stays on
                "move 24 93\npress left\nwait 1s\nrelease left\nmove 250 185\nwait 50ms\n"
                "screenshot held.png\n"
                // a press on nothing, dragged over both options and the capture bar
                "move 150 100\npress left\nwait 50ms\nmove 24 93\nwait 50ms\nmove 24 108\n"
                "wait 50ms\nmove 60 140\nwait 50ms\nrelease left\nmove 250 185\nwait 50ms\n"
                "screenshot dragged.png\n",
        {"--source=none"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const Shot first = read_shot(dir / "first.png"), held = read_shot(dir / "held.png"),
               dragged = read_shot(dir / "dragged.png");
    ASSERT_EQ(held.width, 320);
    ASSERT_EQ(dragged.width, 320);
    // Switching repeatedly during the held second could leave the option off or on by chance; a
    // single switch leaves it on, with the look of a selected box.
    EXPECT_EQ(region_diff(held, box_x, rgb_y, first, box_x, single_y, 12, 12), 0) << "RGB on";
    // Compared with held.png and not with the first menu, because RGB is still on from the step
    // before.
    EXPECT_EQ(whole_diff(dragged, held), 0) << "the dragged press changed the menu";
}

// Clicks around the controls first, then on their outermost points, and checks both picture and
// sound. The sound is needed because a click on the selected single box leaves the picture
// unchanged, so a miss that wrongly hit it would show in no screenshot.
TEST(MenuE2E, PointsAtTheEdgesOfTheControlsMissOrHit)
{
    if (!have_sox()) GTEST_SKIP() << "no sox";
    // Clicks just outside the controls: nothing changes and nothing is heard. Then the
    // corners that hit: (30, 62) selects single, (19, 67)... are heard; (37, 154) and
    // (101, 195), the strip, redraw silently.
    struct Point {
        int x, y;
    };
    // Many of these lie one pixel outside a box. The single box covers rows 51..62 and columns
    // 19..30, so (25, 50), (25, 63) and (31, 62) are just above, below and to the right of it.
    const Point misses[] = {{6, 5},    {18, 12},  {19, 5},   {31, 62},  {36, 62},  {102, 140},
                            {190, 51}, {25, 50},  {25, 63},  {25, 66},  {25, 79},  {25, 87},
                            {25, 100}, {25, 103}, {25, 116}, {25, 175}, {25, 188}, {177, 62}};
    std::string script = start + "screenshot first.png\n";
    for (const auto& p : misses)
        script += "click left " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    // The pointer leaves the last clicked point before the shot, as first.png was taken with it at
    // rest.
    script += "move 250 185\nwait 50ms\nscreenshot after_misses.png\n";
    // The order matters: sequence is selected first and single last, so the menu ends as it began
    // and can be compared with first.png. The sounds show that the two clicks did act.
    script += "click left 30 67\nclick left 30 62\nclick left 37 154\nclick left 101 195\n"
              "move 250 185\nwait 50ms\nscreenshot after_hits.png\n";
    ScratchDir dir;
    const FramegetRun run =
        run_frameget_script(dir, script, {"--source=none", "--record-audio=run.wav"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const Shot first = read_shot(dir / "first.png"),
               misses_shot = read_shot(dir / "after_misses.png"),
               hits_shot = read_shot(dir / "after_hits.png");
    EXPECT_EQ(whole_diff(misses_shot, first), 0);
    EXPECT_EQ(whole_diff(hits_shot, first), 0) << "sequence then single again: the first look";
    const auto samples = decode_with_sox(dir / "run.wav");
    ASSERT_FALSE(samples.empty());
    const auto heard = tones_heard(samples);
    ASSERT_EQ(heard.size(), 2u) << "only the two radio boxes are heard";
    // The script starts with 0.35 s of waiting, and each click is counted as 0.1 s: 18 misses end
    // at 2.15 s. A first sound later than that belongs to the hits.
    const double misses_end = 0.35 + std::size(misses) * 0.1;
    EXPECT_GT(heard[0].start_s, misses_end);
}

// Tries each key and the click on the capture bar in a run of its own, so one way cannot profit
// from a frame captured by another. After the right click the pointer goes back to its resting
// place, or the menu could not match the first shot.
TEST(MenuE2E, CaptureKeysAndTheCaptureBarStartTheLiveView)
{
    const char* ways[] = {"key c",       "key shift+c", "key alt+c",        "key r",
                          "key shift+r", "key space",   "click left 60 140"};
    for (const char* way : ways) {
        ScratchDir dir;
        const FramegetRun run =
            run_frameget_script(dir,
                                start + "screenshot menu.png\n" + way +
                                    "\nwait 1500ms\nscreenshot live.png\nclick right\nwait 300ms\n"
                                    "move 250 185\nwait 50ms\nscreenshot back.png\n",
                                {"--source=pattern"});
        EXPECT_EQ(run.status, 75) << way << ": " << run.stderr_text;
        const Shot menu = read_shot(dir / "menu.png"), live = read_shot(dir / "live.png"),
                   back = read_shot(dir / "back.png");
        ASSERT_EQ(live.width, 320) << way;
        // The high threshold asks for a largely different screen; a changed sprite or pointer
        // should not be taken for the live view.
        EXPECT_GT(whole_diff(live, menu), 20'000) << way << ": the live view shows the frame";
        EXPECT_EQ(whole_diff(back, menu), 0) << way << ": the menu comes back as it was";
    }
}

// The button is pressed at (150, 100), where there is no control, so the press itself does nothing
// and merely holds up the key.
TEST(MenuE2E, KeysTypedWhileTheButtonIsHeldActAfterRelease)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir,
        start + "screenshot menu.png\nmove 150 100\npress left\nwait 50ms\nkey c\n"
                "wait 500ms\nmove 250 185\nwait 50ms\nscreenshot held.png\nrelease left\n"
                "wait 1500ms\nscreenshot live.png\n",
        {"--source=pattern"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const Shot menu = read_shot(dir / "menu.png"), held = read_shot(dir / "held.png"),
               live = read_shot(dir / "live.png");
    ASSERT_EQ(live.width, 320);
    // The pointer is moved back to rest with the button still down, so the two shots can be equal.
    // They were taken with half a second between key and shot, ample time for an early reaction to
    // show.
    EXPECT_EQ(whole_diff(held, menu), 0) << "the key waits while the button is down";
    // The script sends no second key after the release, so the live view can only come from the
    // one typed earlier: it was kept, not dropped.
    EXPECT_GT(whole_diff(live, menu), 20'000) << "then it starts the live view";
}

// Opens the help screen twice, to close it once with the right button and once with a key.
// closed.png is taken before the right button is released, so closing must follow from the press.
TEST(MenuE2E, HelpScreenOpensOnAClickAndClosesBackToTheMenu)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir,
        start + "screenshot menu.png\nmove 24 181\npress left\nwait 300ms\n"
                "screenshot help_held.png\nrelease left\nwait 300ms\nscreenshot help.png\n"
                "press right\nwait 100ms\nmove 250 185\nwait 50ms\nscreenshot closed.png\n"
                "release right\nwait 200ms\n"
                "click left 24 181\nwait 300ms\nkey x\nwait 300ms\nmove 250 185\nwait 50ms\n"
                "screenshot closed_by_key.png\n",
        {"--source=none"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    const Shot menu = read_shot(dir / "menu.png"), held = read_shot(dir / "help_held.png"),
               help = read_shot(dir / "help.png"), closed = read_shot(dir / "closed.png"),
               by_key = read_shot(dir / "closed_by_key.png");
    // 640 x 400 is a text screen of 80 columns and 25 rows in cells of 8 x 16 pixels; the sampling
    // below relies on that.
    ASSERT_EQ(help.width, 640) << "text mode";
    ASSERT_EQ(help.height, 400);
    // One shot is taken with the opening button still down, the other after its release. Neither
    // may close the screen, since both belong to the click that opened it.
    EXPECT_EQ(whole_diff(held, help), 0) << "the held button does not close it";
    // Light grey everywhere inside the frame where no text stands: row 1, row 12, row 23.
    const std::uint32_t grey = help.at(320, 16 + 8);
    // One pixel is sampled near the middle of each cell, 4 across and 8 down, in columns 1..78,
    // which leaves out the frame at columns 0 and 79.
    for (const int row : {1, 4, 12, 23})
        for (int col = 1; col < 79; ++col)
            EXPECT_EQ(help.at(col * 8 + 4, row * 16 + 8), grey) << row << "," << col;
    EXPECT_NE(help.at(0 * 8 + 4, 16 + 8), grey) << "the frame's left side";
    // "Warning" in light red on row 10: some pixel of its cells is neither grey nor black.
    bool red_seen = false;
    // Columns 7 to 13, the seven letters of the word.
    for (int x = 7 * 8; x < 14 * 8; ++x)
        for (int y = 10 * 16; y < 11 * 16; ++y) {
            // Red is in the bits from 16 up and green in bits 8..15. Strong red with weak green
            // excludes black, which lacks the red, and grey or white, whose green is as strong as
            // their red.
            const std::uint32_t p = help.at(x, y);
            red_seen = red_seen || ((p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x80);
        }
    EXPECT_TRUE(red_seen);
    // The menu comes back with its own colours: the same picture as before.
    EXPECT_EQ(whole_diff(closed, menu), 0);
    EXPECT_EQ(whole_diff(by_key, menu), 0);
}

// Runs both ways of quitting through the same checks: the menu with its quit box changed while the
// sound plays, then the text screen at exit, then the recording.
TEST(MenuE2E, EscAndTheQuitBoxEndTheRunWithTheClosingScreen)
{
    struct QuitCase {
        const char* name;
        const char* how;
    };
    // The quit box case presses the button and does not release it, so quitting must not wait for
    // the release.
    const QuitCase cases[] = {{"Esc", "key esc"}, {"quit box", "move 12 7\npress left"}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const FramegetRun run = run_frameget_script(
            dir,
            start + "screenshot menu.png\n" + c.how +
                "\nwait 5ms\nscreenshot quitting.png\n"
                "wait 2s\n",
            {"--source=none", "--screenshot-at-exit=end.png", "--record-audio=run.wav"});
        // The program has to end by itself within the 2 s wait of the script; a run still going
        // when its script ends is expected to give 75.
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.stderr_text;
        const Shot menu = read_shot(dir / "menu.png"), quitting = read_shot(dir / "quitting.png"),
                   end = read_shot(dir / "end.png");
        ASSERT_EQ(quitting.width, 320) << c.name << ": still graphics while the sweeps sound";
        EXPECT_GT(region_diff(quitting, 8, 3, menu, 8, 3, 11, 9), 0)
            << c.name << ": sprite 8 over the quit box";
        ASSERT_EQ(end.width, 640) << c.name;
        ASSERT_EQ(end.height, 400) << c.name;
        // Rows 23 and 24 are left to the prompt: black but for the cursor at row 23.
        const std::uint32_t black = end.at(639, 399);
        int lit = 0;
        // Rows 23 and 24 are pixel rows 368..399. Starting at x = 8 leaves out column 0, where the
        // cursor stands.
        for (int y = 23 * 16; y < 400; ++y)
            for (int x = 8; x < 640; ++x) lit += end.at(x, y) != black;
        EXPECT_EQ(lit, 0) << c.name;
        int shown = 0;
        // The top six text rows, pixel rows 0..95. The count makes sure that the screen was not
        // simply cleared.
        for (int y = 0; y < 6 * 16; ++y)
            for (int x = 0; x < 640; ++x) shown += end.at(x, y) != black;
        EXPECT_GT(shown, 1000) << c.name << ": the closing screen at the top";
        // Tested here rather than at the top, so the screenshots are still checked where sox is
        // missing.
        if (have_sox()) {
            const auto samples = decode_with_sox(dir / "run.wav");
            const auto heard = tones_heard(samples);
            ASSERT_FALSE(heard.empty()) << c.name;
            // Two sweeps of 20 steps, each step a silence of 0.5 ms and a tone of 1 ms: the
            // silences are too short to part them, about 60 ms of sound in all.
            const double span_ms =
                (heard.back().start_s - heard.front().start_s) * 1000 + heard.back().length_ms;
            // 2 x 20 steps of 1.5 ms make 60 ms. A single sweep would give about 30 and fail.
            EXPECT_NEAR(span_ms, 60.0, 3.0) << c.name;
        }
    }
}

// The menu as it comes back from each command with its options set: the whole picture
// redrawn, and the radio pair and options as the user left them.
TEST(MenuReturnE2E, LiveViewSaveAndHelpBringBackTheMenuWithTheOptionsAsSet)
{
    struct ModeCase {
        const char* name;
        std::string set_up;     // clicks on the boxes
        std::string live_view;  // into the live view and out again
    };
    // The two cases differ in how the live view is reached: with sequence selected, the script
    // types a name and Enter after the key, while with single the key is enough.
    const ModeCase cases[] = {
        {"single, RGB and Horizontal", "click left 24 93\nclick left 24 108\n",
         "key c\nwait 1500ms\nscreenshot live.png\nclick right\nwait 300ms\n"},
        {"sequence and Horizontal", "click left 24 72\nclick left 24 108\n",
         "key c\nwait 300ms\ntype ab\nkey enter\nwait 1500ms\nscreenshot live.png\n"
         "click right\nwait 300ms\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        // The live view, the save and the help screen follow one another in a single run, so the
        // options have to survive all three. Each return puts the pointer to rest before its shot,
        // as for options.png.
        const std::string script = start + "screenshot first.png\n" + c.set_up + rest +
                                   "screenshot options.png\n" + c.live_view + rest +
                                   "screenshot after_live.png\n"
                                   "click left 183 56\nwait 100ms\ntype pic\nkey enter\n"
                                   "wait 1500ms\n" +
                                   rest +
                                   "screenshot after_save.png\n"
                                   "click left 24 181\nwait 300ms\nkey x\nwait 300ms\n" +
                                   rest + "screenshot after_help.png\n";
        const FramegetRun run = run_frameget_script(dir, script);
        EXPECT_EQ(run.status, 75) << c.name << ": " << run.stderr_text;
        const Shot first = read_shot(dir / "first.png"), options = read_shot(dir / "options.png"),
                   live = read_shot(dir / "live.png");
        ASSERT_EQ(options.width, 320) << c.name;
        ASSERT_EQ(live.width, 320) << c.name;
        // Guards the comparisons below: if the clicks had no effect, a menu that came back with
        // its first settings would pass as correct.
        EXPECT_GT(whole_diff(options, first), 0) << c.name << ": the boxes show the options";
        // Likewise, the menu must really have been covered, or finding it unchanged would say
        // nothing about its being redrawn.
        EXPECT_GT(whole_diff(live, options), 20'000) << c.name << ": the live view covered it";
        for (const char* shot : {"after_live.png", "after_save.png", "after_help.png"}) {
            const Shot back = read_shot(dir / shot);
            ASSERT_EQ(back.width, 320) << c.name << ", " << shot;
            // Compared with options.png and not with the shot before, so a fault in one return is
            // reported for that return and cannot become the reference for the next.
            EXPECT_EQ(whole_diff(back, options), 0) << c.name << ", " << shot;
        }
    }
}
