// The host's own outputs (--screenshot-at-exit, --record-audio, a script's screenshot): no
// link followed, nothing but a regular file replaced, a path that cannot be written found
// before the run, a failed write told in one line with exit 73 and the old file left whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

// A save early in the run shows whether the run started at all.
const char* const save_then_quit =
    "wait 500ms\nkey space\nwait 2s\nkey esc\nwait 500ms\n"
    "click left 183 56\nwait 200ms\ntype before\nkey enter\nwait 1s\nkey esc\nwait 3s\n";

// Collects the leftovers of a run: dot files directly in dir, other than .stdout and .stderr.
// Subfolders are not searched, and the iterator never yields "." or "..", so an empty set means
// that no half-written file stayed behind under a hidden name.
std::set<std::string> hidden_names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n[0] == '.' && n != ".stdout" && n != ".stderr") names.insert(n);
    }
    return names;
}

// Counts newlines, not pieces of text: "a\nb" gives 1 and empty text 0. A check for one line
// therefore also requires the message to end its line.
int lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Exit 73 alone would not tell a path refused at the start from a write that failed at the end.
// The script therefore saves a picture on the way, and the absence of BEFORE.PCX shows that the
// refusal came first.
TEST(HostOutputsE2E, AnOutputPathThatCannotBeWrittenFailsBeforeTheRun)
{
    struct Case {
        const char* option;  // --screenshot-at-exit or --record-audio
        const char* name;
        const char* kind;  // what the name is made as
        const char* says;
    };
    const Case cases[] = {
        {"--screenshot-at-exit", "shot.png", "dangling link", "symbolic link"},
        {"--record-audio", "sound.wav", "dangling link", "symbolic link"},
        {"--screenshot-at-exit", "shot.png", "link to a file", "symbolic link"},
        {"--screenshot-at-exit", "shot.png", "directory", "is a directory"},
        {"--record-audio", "sound.wav", "fifo", "FIFO"},
        {"--screenshot-at-exit", "missing/shot.png", "nothing", "No such file or directory"},
        {"--record-audio", "missing/sound.wav", "nothing", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.option) + " " + c.kind;
        // A link's target lies in a folder of its own, so anything written through the link shows
        // up there, apart from what the run leaves in dir.
        ScratchDir dir, outside;
        const fs::path p = dir / c.name;
        const std::string kind = c.kind;
        // The target is never created. Opening the link for writing in the usual way would create
        // it, and the check that outside is empty would then fail.
        if (kind == "dangling link") fs::create_symlink(outside / "target", p);
        if (kind == "link to a file") {
            std::ofstream(outside / "target") << "theirs";
            fs::create_symlink(outside / "target", p);
        }
        if (kind == "directory") fs::create_directory(p);
        // Nobody reads this FIFO, so a plain blocking open for writing would hang rather than
        // report an error.
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        }
        const FramegetRun run =
            run_frameget_script(dir, save_then_quit, {std::string(c.option) + "=" + c.name});
        EXPECT_EQ(run.status, 73) << what << ": " << run.stderr_text;
        EXPECT_EQ(lines(run.stderr_text), 1) << what << ": " << run.stderr_text;
        // rfind from position 0 can match only at the very start, so the result is 0 or npos: the
        // message has to begin with the program and the option.
        EXPECT_EQ(run.stderr_text.rfind(std::string("frameget: ") + c.option + ": ", 0), 0u)
            << what << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.says), std::string::npos)
            << what << ": " << run.stderr_text;
        EXPECT_FALSE(fs::exists(dir / "BEFORE.PCX")) << what << ": the run never started";
        EXPECT_TRUE(hidden_names(dir.path()).empty()) << what;
        if (kind == "link to a file") {
            std::ifstream in(outside / "target");
            std::string theirs;
            in >> theirs;
            EXPECT_EQ(theirs, "theirs") << what;
        } else {
            EXPECT_TRUE(fs::is_empty(outside.path())) << what << ": nothing through the link";
        }
    }
}

TEST(HostOutputsE2E, AFailedWriteAtTheEndIsExit73AndTheOldFileStaysWhole)
{
    // Under a file size limit (SIGXFSZ ignored, as a shell's ulimit -f leaves it): 20 KiB
    // takes the screenshot but not the seconds of sound; 1 KiB takes neither.
    struct Case {
        rlim_t limit_bytes;
        // Which outputs are expected to fail. Each failure adds one line to the errors: 1 line at
        // 20480 bytes, 2 at 1024.
        bool sound_fails, shot_fails;
    };
    const Case cases[] = {{20 * 1024, true, false}, {1024, true, true}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.limit_bytes) + " bytes";
        ScratchDir dir;
        std::ofstream(dir / "old.wav") << "old sound";
        std::ofstream(dir / "old.png") << "old shot";
        std::ofstream(dir / "script.txt") << "wait 500ms\nkey esc\nwait 3s\n";
        const rlim_t limit = c.limit_bytes;
        const FramegetRun run = run_frameget_in(
            dir.path(),
            {"--headless", "--script=script.txt", std::string("--data-dir=") + FRAMEGET_DATA_DIR,
             "--record-audio=old.wav", "--screenshot-at-exit=old.png"},
            [limit] {
                // Soft and hard limit are equal, so an unprivileged process cannot raise its limit
                // again.
                const rlimit r{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &r);
                // By default this signal kills the process at the limit. Ignored, it lets the
                // write fail with an error that can be reported.
                std::signal(SIGXFSZ, SIG_IGN);
            });
        EXPECT_EQ(run.status, 73) << what << ": " << run.stderr_text;
        EXPECT_EQ(lines(run.stderr_text), int(c.sound_fails) + int(c.shot_fails))
            << what << ": " << run.stderr_text;
        const std::string wav = read_file(dir / "old.wav"), png = read_file(dir / "old.png");
        // Checked both ways: a failed write must leave the old bytes exactly, and a successful one
        // must have replaced them.
        EXPECT_EQ(wav == "old sound", c.sound_fails) << what;
        EXPECT_EQ(png == "old shot", c.shot_fails) << what;
        if (!c.shot_fails) {
            // A PNG file starts with byte 0x89 and then the letters PNG, hence offset 1.
            EXPECT_EQ(png.substr(1, 3), "PNG") << what;
        }
        EXPECT_TRUE(hidden_names(dir.path()).empty()) << what;
    }
}

// The refused screenshot comes first in the script, so fine.png can exist only if the run carried
// on after it. Here a refusal costs one line and the status stays 0.
TEST(HostOutputsE2E, AScriptScreenshotThroughALinkIsRefusedAndTheRunGoesOn)
{
    ScratchDir dir, outside;
    fs::create_symlink(outside / "shot.png", dir / "link.png");
    const FramegetRun run = run_frameget_script(
        dir, "wait 500ms\nscreenshot link.png\nscreenshot fine.png\nkey esc\nwait 3s\n");
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(lines(run.stderr_text), 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("symbolic link"), std::string::npos) << run.stderr_text;
    EXPECT_TRUE(fs::is_empty(outside.path()));
    // symlink_status looks at the link itself, where status would follow it to a missing target.
    // The link must not have been replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.png")));
    EXPECT_EQ(read_file(dir / "fine.png").substr(1, 3), "PNG");
}

TEST(HostOutputsE2E, AScriptScreenshotNotNamedPngIsABadLine)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(dir, "wait 500ms\nscreenshot shot.jpg\n");
    EXPECT_EQ(run.status, 64);
    EXPECT_NE(run.stderr_text.find("line 2"), std::string::npos) << run.stderr_text;
    EXPECT_FALSE(fs::exists(dir / "shot.jpg"));
}

}  // namespace
