// Pictures that could not be written whole, end to end under real limits: each is told in one
// line on standard error (also with -q), the run ends with status 73, and no cut picture
// stands under its final name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

const std::string data_dir_arg = std::string("--data-dir=") + FRAMEGET_DATA_DIR;

// Sequence mode, prefix SHOT, three captures, then back to the menu and quit.
const char* const three_in_a_sequence = "wait 500ms\nclick left 24 72\nkey space\nwait 300ms\n"
                                        "type shot\nkey enter\nwait 1s\n"
                                        "key space\nwait 1s\nkey space\nwait 1s\nkey space\n"
                                        "wait 1s\nkey esc\nwait 1s\nkey esc\nwait 2s\n";

// One capture, then the picture saved under the name typed.
std::string save_as(const std::string& name)
{
    return "wait 500ms\nkey space\nwait 1s\nkey esc\nwait 500ms\nclick left 183 56\n"
           "wait 200ms\ntype " +
           name + "\nkey enter\nwait 3s\nkey esc\nwait 2s\n";
}

std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// frameget run through sh with `limits` applied first, as a user's shell would.
FramegetRun run_under_shell(const ScratchDir& dir, const std::string& limits,
                            const std::vector<std::string>& args)
{
    std::vector<std::string> sh = {"-c", limits + "; exec \"$0\" \"$@\"", FRAMEGET_BINARY};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_frameget_at("/bin/sh", dir, sh);
}

}  // namespace

// ulimit -f 12 with SIGXFSZ at its default: every picture of the sequence is larger, so each
// is told, none is left under its name or beside it, and nothing is killed. With and
// without -q alike.
TEST(FailedSavesE2E, AFileSizeLimitIsToldForEveryPictureAndFailsTheRun)
{
    for (const bool quiet : {false, true}) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << three_in_a_sequence;
        std::vector<std::string> args = {"--headless", "--script=script.txt", data_dir_arg};
        if (quiet) args.push_back("-q");
        const FramegetRun run = run_under_shell(dir, "ulimit -f 12", args);
        EXPECT_FALSE(run.killed) << run.status;
        EXPECT_EQ(run.status, 73) << run.stderr_text;
        EXPECT_EQ(run.stderr_text, "frameget: SHOT000.PCX not saved: file size limit reached\n"
                                   "frameget: SHOT001.PCX not saved: file size limit reached\n"
                                   "frameget: SHOT002.PCX not saved: file size limit reached\n")
            << "quiet " << quiet;
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"script.txt"}));
    }
}

// Under a limit large enough for the pictures nothing is told and the run ends with 0: the
// limit alone changes nothing.
TEST(FailedSavesE2E, PicturesThatFitTheLimitAreSavedAsBefore)
{
    ScratchDir dir;
    std::ofstream(dir / "script.txt") << three_in_a_sequence;
    const FramegetRun run =
        run_under_shell(dir, "ulimit -f 2000", {"--headless", "--script=script.txt", data_dir_arg});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "");
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"SHOT000.PCX", "SHOT001.PCX", "SHOT002.PCX", "script.txt"}));
}

// A name DOS refuses (a device) and a read-only picture, the test running as root where it
// can: both are refused as DOS refused them, told, and the read-only file is left as it was.
TEST(FailedSavesE2E, ARefusedNameAndAReadOnlyPictureAreToldAndFailTheRun)
{
    struct Case {
        const char* typed;
        const char* told;
    };
    for (const Case c : {Case{"con", "frameget: CON.PCX not saved: the name of a DOS device, "
                                     "not a file\n"},
                         Case{"abc", "frameget: ABC.PCX not saved: it is read-only\n"}}) {
        ScratchDir dir;
        const std::string old_picture = "an old picture";
        std::ofstream(dir / "ABC.PCX") << old_picture;
        fs::permissions(dir / "ABC.PCX", fs::perms::owner_read | fs::perms::group_read);
        const FramegetRun run = run_frameget_script(dir, save_as(c.typed), {"-q"});
        EXPECT_EQ(run.status, 73) << c.typed << ": " << run.stderr_text;
        EXPECT_EQ(run.stderr_text, c.told) << c.typed << (::geteuid() == 0 ? " as root" : "");
        EXPECT_EQ(read_file(dir / "ABC.PCX"), old_picture) << c.typed;
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"ABC.PCX", "script.txt"}))
            << c.typed;
    }
}
