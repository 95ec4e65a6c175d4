// Every way out of a sequence or a colour capture ends on the menu exactly as it was drawn
// before capture mode began: the whole program headless, screenshots compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_frameget.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;

// Each case takes a shot of the menu, enters capture mode, leaves it by one route and takes a
// second shot, which must not differ. The pictures left in the directory then show whether the
// capture got far enough to write one.
TEST(SequenceWaysOut, EachEndsOnTheMenuAsItWasBefore)
{
    const std::string select_sequence = "click left 24 72\n";
    const std::string turn_rgb_on = "click left 24 93\n";
    // Enters capture mode and answers the prefix prompt with cat, which is why the pictures
    // expected below are named CAT000.
    const std::string accept_cat = "key space\nwait 300ms\ntype cat\nkey enter\nwait 1s\n";
    struct Case {
        const char* what;
        std::string settings;  // menu clicks before capture mode; the pointer stays there
        std::string in_capture;
        // With nullptr the case demands that no picture at all was written.
        const char* picture;  // a picture that must have been written, or none
    };
    // In a colour sequence, two presses of space after accept_cat reach the green prompt, a third
    // the blue one, and the fourth completes CAT000.TGA. Cancelling after two must therefore leave
    // no file.
    const Case cases[] = {
        {"prefix prompt cancelled", select_sequence,
         "key space\nwait 300ms\ntype ab\nkey esc\nwait 1s\n", nullptr},
        {"plain sequence, Esc while waiting", select_sequence,
         accept_cat + "key space\nwait 500ms\nkey esc\nwait 1s\n", "CAT000.PCX"},
        {"plain sequence, right button while waiting", select_sequence,
         accept_cat + "key space\nwait 500ms\nclick right\nwait 1s\n", "CAT000.PCX"},
        {"colour sequence, Esc while waiting", select_sequence + turn_rgb_on,
         accept_cat + "key space\nwait 300ms\n" + "key space\nwait 300ms\n" +
             "key space\nwait 300ms\nkey space\nwait 1s\nkey esc\nwait 1s\n",
         "CAT000.TGA"},
        {"colour sequence, cancelled at the green prompt", select_sequence + turn_rgb_on,
         accept_cat + "key space\nwait 300ms\nkey space\nwait 300ms\nkey esc\nwait 1s\n", nullptr},
        {"single colour capture, cancelled at the blue prompt", turn_rgb_on,
         "key space\nwait 1s\nkey space\nwait 300ms\nkey space\nwait 300ms\n"
         "key space\nwait 300ms\nclick right\nwait 1s\n",
         nullptr},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case keeps pictures of an earlier case out of the count
        // below.
        ScratchDir dir;
        // before.png is taken after the settings, so it shows the options as set. The last key esc
        // quits from the menu, giving status 0.
        const std::string script = "wait 500ms\n" + c.settings + "wait 300ms\n" +
                                   "screenshot before.png\n" + c.in_capture +
                                   "screenshot after.png\nkey esc\nwait 2s\n";
        const FramegetRun run = run_frameget_script(dir, script);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.stderr_text;
        const Shot before = read_shot(dir / "before.png"), after = read_shot(dir / "after.png");
        ASSERT_EQ(before.width, 320) << c.what;
        EXPECT_EQ(whole_diff(before, after), 0) << c.what;
        int pictures = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            pictures += e.path().extension() == ".PCX" || e.path().extension() == ".TGA";
        // The exact count also catches an extra picture written on the way out, which the check
        // for the name alone would miss.
        EXPECT_EQ(pictures, c.picture ? 1 : 0) << c.what;
        if (c.picture) {
            EXPECT_TRUE(fs::exists(dir / c.picture)) << c.what;
        }
    }
}
