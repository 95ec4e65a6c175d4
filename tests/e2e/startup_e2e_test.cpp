// Start-up as the user meets it: the memory boundary, missing data files, bad options,
// and the same script giving the same screenshot bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/run_frameget.h"

namespace {

const std::string memory_message = "** Not enough memory to run, requires 425K free. **";

TEST(StartUpE2E, MemoryBoundary)
{
    ScratchDir dir;
    const FramegetRun short_of_one =
        run_frameget_script(dir, "wait 100ms\n", {"--free-memory=24199", "--source=none"});
    EXPECT_EQ(short_of_one.status, 36);
    EXPECT_NE(short_of_one.stderr_text.find(memory_message), std::string::npos)
        << short_of_one.stderr_text;

    const FramegetRun enough =
        run_frameget_script(dir, "wait 100ms\n", {"--free-memory=24200", "--source=none"});
    EXPECT_NE(enough.status, 36);
    EXPECT_EQ(enough.stderr_text.find(memory_message), std::string::npos) << enough.stderr_text;
}

TEST(StartUpE2E, MissingMenuPictureEndsWithExitCode1)
{
    ScratchDir dir, empty;
    const FramegetRun run = run_frameget(dir, {"--headless", "--script=script.txt", "--source=none",
                                               "--data-dir=" + empty.path().string()});
    // The script file is missing: that is a bad usage, before the program starts.
    EXPECT_EQ(run.status, 64);
    {
        std::ofstream(dir / "script.txt") << "wait 100ms\n";
    }
    const FramegetRun missing =
        run_frameget(dir, {"--headless", "--script=script.txt", "--source=none",
                           "--data-dir=" + empty.path().string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.stderr_text.find("** File FRAMEGET.MNU not found! **"), std::string::npos)
        << missing.stderr_text;
}

TEST(StartUpE2E, BadOptionsExit64WithOneLine)
{
    ScratchDir dir;
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--source=webcam"},
                                                       {"--filter=purple"},
                                                       {"--free-memory=abc"},
                                                       {"--free-memory=99999"},
                                                       {"--headless"},
                                                       {"--scale=0"},
                                                       {"--clock=real"},
                                                       {"--headless", "--script=s", "--clock=fast"},
                                                       {"extra"}};
    for (const auto& args : bad) {
        const FramegetRun run = run_frameget(dir, args);
        EXPECT_EQ(run.status, 64) << args[0];
        EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1)
            << run.stderr_text;
    }
    // The window runs on the wall clock only: --clock there is refused, saying why.
    EXPECT_NE(run_frameget(dir, {"--clock=virtual"}).stderr_text.find("--clock is for --headless"),
              std::string::npos);
    EXPECT_EQ(run_frameget(dir, {"--help"}).status, 0);
    const FramegetRun version = run_frameget(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.stdout_text.rfind("frameget ", 0), 0u);
}

TEST(StartUpE2E, ScriptErrorNamesTheLine)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(dir, "wait 10ms\nfly away\n");
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.stderr_text.find("line 2"), std::string::npos) << run.stderr_text;
    // The script is checked before the source is opened: a live stream can take seconds.
    const FramegetRun both =
        run_frameget_script(dir, "fly away\n", {"--source=image:/no/such/file.png"});
    EXPECT_EQ(both.status, 64);
    EXPECT_NE(both.stderr_text.find("line 1"), std::string::npos) << both.stderr_text;
}

TEST(StartUpE2E, CameraThatCannotBeOpenedExits66)
{
    ScratchDir dir;
    const FramegetRun run =
        run_frameget_script(dir, "wait 10ms\n", {"--source=image:/no/such/file.png"});
    EXPECT_EQ(run.status, 66);
    EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1)
        << run.stderr_text;
}

TEST(StartUpE2E, SameScriptSameScreenshotBytes)
{
    const std::string script = "wait 300ms\nmove 100 100\nwait 200ms\nscreenshot shot.png\n"
                               "click left 25 57\nwait 300ms\nscreenshot shot2.png\n";
    ScratchDir a, b;
    const FramegetRun ra = run_frameget_script(a, script);
    const FramegetRun rb = run_frameget_script(b, script);
    EXPECT_EQ(ra.status, rb.status);
    const std::string pa = read_file(a / "shot.png"), pb = read_file(b / "shot.png");
    ASSERT_FALSE(pa.empty()) << ra.stderr_text;
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(read_file(a / "shot2.png"), read_file(b / "shot2.png"));
}

// A script or a data folder that cannot be used is one line naming it once, with the reason;
// a data folder is checked before the program runs.
TEST(StartUpE2E, AScriptOrDataFolderThatCannotBeUsedIsOneLineWithTheReason)
{
    ScratchDir dir;
    {
        std::ofstream(dir / "script.txt") << "wait 100ms\n";
        std::ofstream(dir / "plain.txt") << "not a folder\n";
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"--headless", "--script=/nonexistent"},
         64,
         "frameget: /nonexistent: cannot read the script: No such file or directory\n"},
        {{"--headless", "--script=."}, 64, "frameget: .: cannot read the script: Is a directory\n"},
        {{"--headless", "--script=/dev/zero"},
         64,
         "frameget: /dev/zero: cannot read the script: it is larger than 64 MiB\n"},
        {{"--headless", "--script=script.txt", "--data-dir=/nonexistent"},
         66,
         "frameget: --data-dir /nonexistent: No such file or directory\n"},
        {{"--headless", "--script=script.txt", "--data-dir=plain.txt"},
         66,
         "frameget: --data-dir plain.txt: not a folder\n"},
    };
    for (const auto& c : cases) {
        const FramegetRun run = run_frameget(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1];
        EXPECT_EQ(run.stderr_text, c.line);
    }
}

// The data files come as a pair: one of them in the current directory means both are read
// from there; an empty directory runs on the data folder's.
TEST(StartUpE2E, TheDataFilesComeAsAPair)
{
    const std::filesystem::path data = FRAMEGET_DATA_DIR;
    struct Case {
        const char* here;  // the one data file copied into the current directory, or none
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"FRAMEGET.MNU", 1, "** File FRAMEGET.GLB not found! **"},
        {"FRAMEGET.GLB", 1, "** File FRAMEGET.MNU not found! **"},
        {nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        if (c.here) std::filesystem::copy_file(data / c.here, dir / c.here);
        const FramegetRun run = run_frameget_script(
            dir, "wait 300ms\nscreenshot menu.png\nkey esc\nwait 1s\n", {"--source=none"});
        const std::string label = c.here ? c.here : "nothing";
        EXPECT_EQ(run.status, c.status) << label << ": " << run.stderr_text;
        if (c.message) {
            EXPECT_NE(run.stderr_text.find(c.message), std::string::npos) << run.stderr_text;
        } else {
            EXPECT_TRUE(std::filesystem::exists(dir / "menu.png")) << "the menu showed";
        }
    }
}

}  // namespace
