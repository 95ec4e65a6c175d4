// The menu as it comes back from each command with its options set: the whole picture
// redrawn, and the radio pair and options as the user left them.
#include <gtest/gtest.h>

#include <string>

#include "support/run_frameget.h"
#include "support/screenshot.h"

namespace {

// Both strings park the pointer at (250, 185). The pointer is part of a screenshot, so shots that
// are compared whole must all be taken with it on the same spot.
const std::string start = "wait 300ms\nmove 250 185\nwait 50ms\n";
const std::string rest = "move 250 185\nwait 50ms\n";

}  // namespace

// One script per case runs live view, save and help in turn without restarting, so an option lost
// by one command also shows in the later shots.
TEST(MenuReturnE2E, LiveViewSaveAndHelpBringBackTheMenuWithTheOptionsAsSet)
{
    struct ModeCase {
        const char* name;
        // Runs after first.png is taken, so that shot keeps the menu with its options untouched.
        std::string set_up;     // clicks on the boxes
        std::string live_view;  // into the live view and out again
    };
    const ModeCase cases[] = {
        {"single, RGB and Horizontal", "click left 24 93\nclick left 24 108\n",
         "key c\nwait 1500ms\nscreenshot live.png\nclick right\nwait 300ms\n"},
        {"sequence and Horizontal", "click left 24 72\nclick left 24 108\n",
         "key c\nwait 300ms\ntype ab\nkey enter\nwait 1500ms\nscreenshot live.png\n"
         "click right\nwait 300ms\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string script = start + "screenshot first.png\n" + c.set_up + rest +
                                   "screenshot options.png\n" + c.live_view + rest +
                                   "screenshot after_live.png\n"
                                   "click left 183 56\nwait 100ms\ntype pic\nkey enter\n"
                                   "wait 1500ms\n" +
                                   rest +
                                   "screenshot after_save.png\n"
                                   "click left 24 181\nwait 300ms\nkey x\nwait 300ms\n" +
                                   rest + "screenshot after_help.png\n";
        // The script stops on the menu with no closing key esc, and the status expected then is
        // 75, not 0.
        const FramegetRun run = run_frameget_script(dir, script);
        EXPECT_EQ(run.status, 75) << c.name << ": " << run.stderr_text;
        const Shot first = read_shot(dir / "first.png"), options = read_shot(dir / "options.png"),
                   live = read_shot(dir / "live.png");
        ASSERT_EQ(options.width, 320) << c.name;
        ASSERT_EQ(live.width, 320) << c.name;
        // Without this check, clicks that missed the boxes would leave options equal to first, and
        // the comparisons below would pass with nothing set.
        EXPECT_GT(whole_diff(options, first), 0) << c.name << ": the boxes show the options";
        EXPECT_GT(whole_diff(live, options), 20'000) << c.name << ": the live view covered it";
        for (const char* shot : {"after_live.png", "after_save.png", "after_help.png"}) {
            const Shot back = read_shot(dir / shot);
            ASSERT_EQ(back.width, 320) << c.name << ", " << shot;
            // Each shot is held against options.png and not against the shot before it, so small
            // changes cannot add up unseen from command to command.
            EXPECT_EQ(whole_diff(back, options), 0) << c.name << ", " << shot;
        }
    }
}
