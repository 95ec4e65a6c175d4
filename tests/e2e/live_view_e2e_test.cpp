// Capture mode as a user meets it: headless runs of the real program with the pattern
// camera, judged by their screenshots, their sound and their exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/run_frameget.h"
#include "support/screenshot.h"
#include "support/sound_analysis.h"

namespace {

// The colours in a rectangle.
std::set<std::uint32_t> colours_in(const Shot& s, int x0, int y0, int w, int h)
{
    // A set keeps one entry per distinct colour, so a size of 1 means a plain area, and two areas
    // of different sizes can be compared with ==. The rectangle is not clipped here, so callers
    // must keep it inside the shot.
    std::set<std::uint32_t> c;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) c.insert(s.at(x, y));
    return c;
}

// The pointer rests in the bottom right corner (x 311 on, y 194 on), away from what is
// compared; rows above 190 and columns left of 300 never show it.
const std::string start = "wait 300ms\nmove 312 195\nwait 20ms\n";
// Esc quits from the menu but merely leaves the live view, so a script in the live view must send
// its own Esc and wait for the menu before appending this. The 2 s leave the program time to end
// by itself, which is what the exit status 0 in these tests stands for.
const std::string quit = "key esc\nwait 2s\n";  // from the menu

// Holds the directory and the result of one run together, because the screenshots are files in
// that directory. shot() reads its file at each call, so run the script first.
struct ViewRun {
    ScratchDir dir;
    FramegetRun result;
    Shot shot(const std::string& name) const { return read_shot(dir / name); }
};

}  // namespace

// One script enters the live view twice, and the shots are compared in pairs. The shot right after
// the first Space must still show the menu; the shot right after the second must already show the
// picture, since a frame is then at hand.
TEST(LiveViewE2E, FirstEntryAcquiresBeforeThePictureShowsASecondShowsTheOldFrameAtOnce)
{
    ViewRun r;
    r.result = run_frameget_script(r.dir, start +
                                              "screenshot menu.png\n"
                                              "key space\n"
                                              "screenshot acquiring.png\n"
                                              "wait 400ms\n"
                                              "screenshot live.png\n"
                                              "key esc\nwait 300ms\n"
                                              "screenshot menu_again.png\n"
                                              "key space\n"
                                              "screenshot second_entry.png\n"
                                              "wait 1s\n"
                                              "screenshot second_later.png\n"
                                              "key esc\nwait 300ms\n" +
                                              quit);
    // ASSERT rather than EXPECT: after a failed run the screenshots may not exist, and comparing
    // them would bury the real cause, which is in the error text printed here.
    ASSERT_EQ(r.result.status, 0) << r.result.stderr_text;
    const Shot menu = r.shot("menu.png"), acquiring = r.shot("acquiring.png"),
               live = r.shot("live.png"), menu_again = r.shot("menu_again.png"),
               second = r.shot("second_entry.png"), later = r.shot("second_later.png");
    ASSERT_EQ(menu.width, 320);

    // 40 ms after the key: the menu still shows, sprite 6 over the capture bar (37, 133).
    EXPECT_EQ(region_diff(menu, 0, 0, acquiring, 0, 0, 320, 133), 0);
    // The rows from 133 are compared in two pieces, columns 0..36 and 110..299 (110 + 190 = 300).
    // The gap between them holds the sprite, and the columns from 300 on hold the pointer; both
    // are expected to change and are checked separately below.
    EXPECT_EQ(region_diff(menu, 0, 133, acquiring, 0, 133, 37, 50), 0);
    EXPECT_EQ(region_diff(menu, 110, 133, acquiring, 110, 133, 190, 50), 0);
    // The two checks from here on ask for a difference, so a run in which Space did nothing fails
    // here although the equal areas above would pass.
    EXPECT_GT(region_diff(menu, 37, 133, acquiring, 37, 133, 65, 21), 0) << "sprite 6 drawn";
    EXPECT_GT(region_diff(menu, 300, 185, acquiring, 300, 185, 20, 15), 0)
        << "the busy pointer looks different from the menu pointer";

    // The live view: the picture at columns 33..288 on one surround colour.
    EXPECT_EQ(colours_in(live, 0, 0, 33, 200).size(), 1u);
    // The right border runs from 289, just past the picture, to 299 (289 + 11 = 300) and stops at
    // row 190, which keeps the resting pointer out of it.
    EXPECT_EQ(colours_in(live, 289, 0, 11, 190).size(), 1u);
    EXPECT_EQ(colours_in(live, 0, 0, 33, 200), colours_in(live, 289, 0, 11, 190));
    // Two plain borders would also be found on an empty screen; asking for more than 16 colours
    // between them shows that a picture was really drawn.
    EXPECT_GT(colours_in(live, 33, 0, 256, 190).size(), 16u) << "a picture with many greys";

    EXPECT_EQ(whole_diff(menu_again, menu), 0) << "the menu fully redrawn";
    // The pattern camera's scene moves, so a fresh capture would differ from live.png. Equality
    // therefore proves that the stored frame was shown, and the missing wait after the key in the
    // script proves that it came without a delay.
    EXPECT_EQ(whole_diff(second, live), 0) << "the second entry shows the old frame at once";
    EXPECT_EQ(whole_diff(later, live), 0) << "and acquires nothing by itself";
}

// The shots form a chain in script order, each compared with one before it: a difference means
// that a frame was captured in between, equality that none was. A step inserted into the script
// needs its own shot, or its effect is blamed on the next one.
TEST(LiveViewE2E, ClicksAndSpaceCaptureOncePerPress)
{
    ViewRun r;
    r.result = run_frameget_script(r.dir, start +
                                              "key space\nwait 400ms\n"
                                              "screenshot live.png\n"
                                              "click left\nwait 300ms\n"
                                              "screenshot clicked.png\n"
                                              "press left\nwait 300ms\n"
                                              "screenshot held.png\n"
                                              "wait 1s\n"
                                              "screenshot held_longer.png\n"
                                              "release left\nwait 300ms\n"
                                              "screenshot released.png\n"
                                              "key space\nwait 300ms\n"
                                              "screenshot space.png\n"
                                              "press left\npress right\nwait 300ms\n"
                                              "screenshot both.png\n"
                                              "release right\nrelease left\nwait 300ms\n"
                                              "screenshot both_released.png\n"
                                              "key esc\nwait 300ms\n" +
                                              quit);
    ASSERT_EQ(r.result.status, 0) << r.result.stderr_text;
    const Shot live = r.shot("live.png"), clicked = r.shot("clicked.png"),
               held = r.shot("held.png"), held_longer = r.shot("held_longer.png"),
               released = r.shot("released.png"), space = r.shot("space.png"),
               both = r.shot("both.png"), both_released = r.shot("both_released.png");
    ASSERT_EQ(live.width, 320);
    // The pattern camera's scene moves, so every capture shows a different picture.
    EXPECT_GT(whole_diff(clicked, live), 0) << "a click captures";
    // The button is still down when held.png is taken, so the capture is tied to the press and not
    // to the release.
    EXPECT_GT(whole_diff(held, clicked), 0) << "a press captures";
    EXPECT_EQ(whole_diff(held_longer, held), 0) << "a held button captures once";
    EXPECT_EQ(whole_diff(released, held), 0) << "the release does nothing";
    EXPECT_GT(whole_diff(space, released), 0) << "Space captures";
    // The right button alone leaves the live view, so pressing it while the left is down is the
    // delicate case: the pair must capture and stay.
    EXPECT_GT(whole_diff(both, space), 0) << "left and right together capture";
    // Letting go of right and then left must neither capture again nor count as a right click that
    // leaves.
    EXPECT_EQ(whole_diff(both_released, both), 0);
    // The difference between both.png and space.png could also come from a return to the menu. The
    // left border still having the surround's colour rules that out.
    EXPECT_EQ(colours_in(both, 0, 0, 33, 200), colours_in(live, 0, 0, 33, 200))
        << "still in the live view";
}

// Runs the same script once for each way out, in a directory of its own, and checks the redrawn
// menu and then the recorded sound. Without sox the whole test is skipped, the menu check
// included.
TEST(LiveViewE2E, RightClickAndEscLeaveWithTheRisingSweep)
{
    if (!have_sox()) GTEST_SKIP() << "sox is needed to decode the sound";
    for (const char* way : {"click right", "key esc"}) {
        SCOPED_TRACE(way);
        ViewRun r;
        r.result = run_frameget_script(r.dir,
                                       start +
                                           "screenshot menu.png\n"
                                           "key space\nwait 1s\n" +
                                           way +
                                           "\nwait 1s\n"
                                           "screenshot back.png\n" +
                                           quit,
                                       {"--record-audio=run.wav"});
        ASSERT_EQ(r.result.status, 0) << r.result.stderr_text;
        EXPECT_EQ(whole_diff(r.shot("back.png"), r.shot("menu.png")), 0) << "the menu redrawn";

        const auto samples = decode_with_sox(r.dir / "run.wav");
        ASSERT_FALSE(samples.empty());
        const auto heard = tones_heard(samples);
        // The entry's click at about 0.36 s; leaving a second later; quitting's sweep at the end.
        std::vector<Heard> leaving;
        // The script waits 320 ms, enters, and waits 1 s, so leaving cannot sound before 1.32 s;
        // quitting comes after another full second. The window from 1.3 to 1.6 s thus holds the
        // leaving sweep alone. Changing the waits in the script means moving this window.
        for (const Heard& h : heard)
            if (h.start_s > 1.3 && h.start_s < 1.6) leaving.push_back(h);
        ASSERT_FALSE(leaving.empty()) << "nothing heard on leaving";
        const double from = leaving.front().start_s;
        // Measured from the start of the first sound to the end of the last, so the result is the
        // same whether tones_heard gives the sweep as one sound or as several. The steps add up to
        // 20 x 1.5 = 30 ms.
        const double span_ms = (leaving.back().start_s - from) * 1000 + leaving.back().length_ms;
        EXPECT_NEAR(span_ms, 30.0, 3.0) << "20 steps of a 0.5 ms silence and a 1 ms tone";
        // Rising: the last step is 5,700 Hz; one near the middle about 3,000 Hz.
        const double end_s = from + span_ms / 1000;
        // The last tone lasts 1 ms; measuring from 0.9 to 0.1 ms before the end stays inside it
        // and off its edges.
        EXPECT_NEAR(frequency_between(samples, end_s - 0.0009, end_s - 0.0001), 5700, 400);
        // Halfway through the sweep the frequency must still be well below the final one, which a
        // steady or falling sound would not pass.
        EXPECT_LT(frequency_between(samples, from + 0.0145, from + 0.0155), 4000);
    }
}

// The key counts are exact distances from where the previous step stopped, so their order matters.
// The view starts at row 8, column 33, boost 1: up 8 gives row 0, down 56 row 56, right 31 column
// 64, left 64 column 0, plus 31 boost 32, minus 31 boost 1. One further key at each limit must
// change nothing, and a shot is taken before and after it.
TEST(LiveViewE2E, ViewKeysMoveAndBrightenThePictureAndBumpAtTheirLimits)
{
    ViewRun r;
    r.result = run_frameget_script(r.dir,
                                   start +
                                       "key space\nwait 400ms\n"
                                       "screenshot start.png\n"
                                       "key up 8\nwait 50ms\nscreenshot row0.png\n"
                                       "key up\nwait 50ms\nscreenshot row0_bump.png\n"
                                       "key down 56\nwait 50ms\nscreenshot row56.png\n"
                                       "key down\nwait 50ms\nscreenshot row56_bump.png\n"
                                       "key right 31\nwait 50ms\nscreenshot x64.png\n"
                                       "key right\nwait 50ms\nscreenshot x64_bump.png\n"
                                       "key left 64\nwait 50ms\nscreenshot x0.png\n"
                                       "key left\nwait 50ms\nscreenshot x0_bump.png\n"
                                       "key kp_plus 31\nwait 50ms\nscreenshot b32.png\n"
                                       "key kp_plus\nwait 50ms\nscreenshot b32_bump.png\n"
                                       "key kp_minus 31\nwait 50ms\nscreenshot b1.png\n"
                                       "key kp_minus\nwait 50ms\nscreenshot b1_bump.png\n"
                                       "key minus\ntype =\nwait 50ms\n"
                                       "screenshot main_keys.png\n"
                                       "key esc\nwait 300ms\n" +
                                       quit,
                                   {"--record-audio=run.wav"});
    ASSERT_EQ(r.result.status, 0) << r.result.stderr_text;
    const Shot start_shot = r.shot("start.png"), row0 = r.shot("row0.png"),
               row56 = r.shot("row56.png"), x64 = r.shot("x64.png"), x0 = r.shot("x0.png"),
               b32 = r.shot("b32.png"), b1 = r.shot("b1.png");
    ASSERT_EQ(start_shot.width, 320);
    // The names pair up the files written by the script: row0.png is the view at its limit,
    // row0_bump.png the view after one key more.
    for (const char* limit : {"row0", "row56", "x64", "x0", "b32", "b1"}) {
        EXPECT_EQ(whole_diff(r.shot(std::string(limit) + "_bump.png"),
                             r.shot(std::string(limit) + ".png")),
                  0)
            << limit << ": no redraw at the limit";
    }
    // The surround's colour is taken from the left border of the first view, and the checks at
    // columns 64 and 0 below use it to tell surround from picture.
    const auto surround = colours_in(start_shot, 0, 0, 33, 200);
    ASSERT_EQ(surround.size(), 1u);

    // Up 8 from row 8: the picture moves down by 8 screen rows.
    EXPECT_EQ(region_diff(row0, 33, 8, start_shot, 33, 0, 256, 180), 0);
    // The same area unshifted must differ. Otherwise a picture that looks alike in every row would
    // pass the shifted comparison without having moved.
    EXPECT_GT(region_diff(row0, 33, 0, start_shot, 33, 0, 256, 180), 0);
    // Down to row 56: 56 rows up from row 0.
    EXPECT_EQ(region_diff(row56, 33, 0, row0, 33, 56, 256, 134), 0);
    // Right to 64: the surround at columns 0..63 only; the picture moved right by 31.
    EXPECT_EQ(colours_in(x64, 0, 0, 64, 200), surround);
    // 236 columns, not 256: from column 64 that reaches 299 and stops short of the pointer. They
    // match columns 33..268 of the earlier view, 31 to the left.
    EXPECT_EQ(region_diff(x64, 64, 0, row56, 33, 0, 236, 190), 0);
    // Left to 0: the surround at columns 256..319.
    EXPECT_EQ(colours_in(x0, 256, 0, 44, 190), surround);
    EXPECT_EQ(region_diff(x0, 0, 0, row56, 33, 0, 256, 190), 0);
    // Brighter at boost 32, the same again at boost 1.
    EXPECT_GT(region_diff(b32, 0, 0, x0, 0, 0, 256, 190), 1000);
    // A changed picture is not enough: at boost 32 it must also have fewer distinct colours than
    // at boost 1.
    EXPECT_LT(colours_in(b32, 0, 0, 256, 190).size(), colours_in(x0, 0, 0, 256, 190).size());
    // Going up to 32 and back to 1 must restore the picture exactly, so brightening may not lose
    // anything of the stored frame.
    EXPECT_EQ(whole_diff(b1, x0), 0);
    EXPECT_EQ(whole_diff(r.shot("main_keys.png"), b1), 0) << "main-keyboard - and = do nothing";

    // A plain return instead of a skip: the picture checks above have already run, and their
    // result should stand without sox.
    if (!have_sox()) return;
    const auto samples = decode_with_sox(r.dir / "run.wav");
    const auto heard = tones_heard(samples);
    // The entry's click, six bumps of about 15 ms (10 steps of 0.5 ms silence, 1 ms tone),
    // the sweep on leaving and the sweep on quitting; the key taps make no sound.
    ASSERT_EQ(heard.size(), 9u);
    // Sound 0 is the entry's click, 7 and 8 are the sweeps. A bump's first silence is not heard,
    // so its 10 steps measure 9 x 1.5 + 1 = 14.5 ms.
    for (std::size_t i = 1; i <= 6; ++i) EXPECT_NEAR(heard[i].length_ms, 14.5, 1.5) << "bump " << i;
}

// The script sends no key between error.png and back.png, so the return to the menu has to happen
// by itself within the 1 s wait. Status 0 shows that the program was still running afterwards and
// could be quit from the menu.
TEST(LiveViewE2E, NoDigitiserShowsTheErrorScreenAndReturnsToTheMenu)
{
    ViewRun r;
    r.result = run_frameget_script(r.dir,
                                   start +
                                       "screenshot menu.png\n"
                                       "key space\nwait 100ms\n"
                                       "screenshot error.png\n"
                                       "wait 1s\n"
                                       "screenshot back.png\n" +
                                       quit,
                                   {"--source=none", "--record-audio=run.wav"});
    ASSERT_EQ(r.result.status, 0) << r.result.stderr_text;
    const Shot error = r.shot("error.png");
    ASSERT_EQ(error.width, 320);
    // One colour (index 1) everywhere but the message sprite, whose box starts at (77, 73);
    // the pointer is hidden.
    const std::uint32_t background = error.at(0, 0);
    // The limits start beyond the opposite edges, so the first pixel that differs sets all four.
    // With no such pixel max_x stays -1, and the count in others makes the test fail.
    int min_x = 320, min_y = 200, max_x = -1, max_y = -1, others = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (error.at(x, y) == background) continue;
            ++others;
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
    EXPECT_GT(others, 100) << "the message sprite";
    // The left and top edges are exact; the right and bottom ones need only stay clear of the
    // place where the pointer would be, from column 311 and row 194 on.
    EXPECT_EQ(min_x, 77);
    EXPECT_EQ(min_y, 73);
    EXPECT_LT(max_x, 300);
    EXPECT_LT(max_y, 190) << "nothing at the pointer's place";
    EXPECT_EQ(whole_diff(r.shot("back.png"), r.shot("menu.png")), 0);
    if (!have_sox()) return;
    const auto samples = decode_with_sox(r.dir / "run.wav");
    const auto heard = tones_heard(samples);
    // heard[0] is read next, so an empty list has to stop the test here.
    ASSERT_GE(heard.size(), 1u);
    // Measured from 10 to 50 ms into the first sound, away from its beginning.
    EXPECT_NEAR(frequency_between(samples, heard[0].start_s + 0.01, heard[0].start_s + 0.05), 3024,
                30);
}
