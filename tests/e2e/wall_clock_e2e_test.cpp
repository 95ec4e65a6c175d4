// Headless on the wall clock (--clock=real): a live stream piped in by ffmpeg at its own pace
// is seen as it goes, so captures seconds apart show different moments, and the run lasts at
// least as long as its script's waits. Skips without ffmpeg.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/run_frameget.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Into the live view, then three captures, each shown a moment later; then back and quit.
// Its waits alone, before the quit, add up to 5 s.
constexpr double script_waits_s = 5.0;
const char* const three_captures = R"(wait 500ms
key space
wait 1s
screenshot 1.png
wait 1s
click left
wait 1s
screenshot 2.png
click left
wait 1s
screenshot 3.png
key esc
wait 500ms
key esc
)";

}  // namespace

TEST(WallClockE2E, ALiveStreamIsSeenAsItGoesAndTheRunTakesItsScriptsTime)
{
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    ScratchDir dir;
    {
        std::ofstream(dir / "script.txt") << three_captures;
    }
    // ffmpeg plays its moving test card in real time (-re) into the pipe; it ends on the broken
    // pipe once frameget has quit.
    const std::string cmd =
        "cd '" + dir.path().string() +
        "' && ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "
        "testsrc=size=320x240:rate=25:duration=60 -pix_fmt yuv420p -f yuv4mpegpipe - 2>/dev/null "
        "| '" FRAMEGET_BINARY "' --headless --clock=real -s y4m:- --script=script.txt "
        "--data-dir='" FRAMEGET_DATA_DIR "' -q 2>stderr.txt";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const double elapsed_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string err = read_file(dir / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // Machine time never runs ahead of the wall clock: the quit cannot come before its waits.
    EXPECT_GE(elapsed_s, script_waits_s);

    const Shot shots[] = {read_shot(dir / "1.png"), read_shot(dir / "2.png"),
                          read_shot(dir / "3.png")};
    for (const Shot& s : shots) ASSERT_EQ(s.width, 320) << err;
    // Each capture shows a later moment of the test card (its clock and moving band).
    EXPECT_GT(whole_diff(shots[0], shots[1]), 100);
    EXPECT_GT(whole_diff(shots[1], shots[2]), 100);
    EXPECT_GT(whole_diff(shots[0], shots[2]), 100);
}
