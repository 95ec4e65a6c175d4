// Saves that hit a real limit of the host: a file size limit (ulimit -f, SIGXFSZ ignored) and
// a full file system (a small tmpfs). A picture that was there stays whole; a new name stays
// free; nothing is left beside the names; the run ends with status 73.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t tga_bytes = 192'018;

// One capture, RGB on, then the colour picture saved as OLD (which exists) and NEW.
const char* const save_two_tgas = "wait 500ms\nkey space\nwait 2s\nkey esc\nwait 500ms\n"
                                  "click left 24 93\nwait 200ms\n"
                                  "click left 183 56\nwait 200ms\ntype old\nkey enter\nwait 3s\n"
                                  "click left 183 56\nwait 200ms\ntype new\nkey enter\nwait 3s\n"
                                  "key esc\nwait 3s\n";

std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Runs the two saves in dir with OLD.TGA already there; checks what each name holds.
void expect_old_kept_and_new_absent(const fs::path& dir, const std::function<void()>& limit,
                                    const char* what)
{
    const std::string old_picture(tga_bytes, '\x5A');
    std::ofstream(dir / "OLD.TGA", std::ios::binary) << old_picture;
    std::ofstream(dir / "script.txt", std::ios::binary) << save_two_tgas;
    const FramegetRun run = run_frameget_in(
        dir, {"--headless", "--script=script.txt", std::string("--data-dir=") + FRAMEGET_DATA_DIR},
        limit);
    EXPECT_EQ(run.status, 73) << what << ": " << run.stderr_text;
    EXPECT_FALSE(run.killed) << what;
    // On the full file system the run's own standard error file finds no room either.
    if (limit) {
        EXPECT_NE(run.stderr_text.find("frameget: OLD.TGA not saved: "), std::string::npos)
            << what << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("frameget: NEW.TGA not saved: "), std::string::npos)
            << what << ": " << run.stderr_text;
    }
    const std::string kept = read_file(dir / "OLD.TGA");
    EXPECT_TRUE(kept == old_picture)
        << what << ": the old picture is whole (" << kept.size() << " bytes)";
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"OLD.TGA", "script.txt"}))
        << what << ": no cut picture under a new name";
}

TEST(SaveLimitsE2E, AFileSizeLimitLeavesTheOldPictureWhole)
{
    ScratchDir dir;
    // 100 KiB: a TGA does not fit, the script and the program's output do.
    expect_old_kept_and_new_absent(
        dir.path(),
        [] {
            const rlimit limit{100 * 1024, 100 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        },
        "ulimit -f");
}

TEST(SaveLimitsE2E, AFullFileSystemLeavesTheOldPictureWhole)
{
    // 256 KiB of tmpfs holds the old TGA but not a second one beside it.
    ScratchDir dir;
    const fs::path mount_point = dir / "small";
    fs::create_directory(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mount_point};
    expect_old_kept_and_new_absent(mount_point, {}, "full tmpfs");
}

TEST(SaveLimitsE2E, ANameThatIsNoRegularFileFailsTheSaveAndNothingElseIsTouched)
{
    // A FIFO would take a PCX into the pipe and hang on a TGA; a link would lead outside.
    ScratchDir dir;
    ScratchDir outside;
    ASSERT_EQ(::mkfifo((dir / "PIPE.TGA").c_str(), 0644), 0);
    fs::create_symlink(outside / "LINKED.TGA", dir / "LINK.TGA");
    fs::create_directory(dir / "DIR.TGA");
    const FramegetRun run = run_frameget_script(
        dir, "wait 500ms\nkey space\nwait 2s\nkey esc\nwait 500ms\nclick left 24 93\nwait 200ms\n"
             "click left 183 56\nwait 200ms\ntype pipe\nkey enter\nwait 3s\n"
             "click left 183 56\nwait 200ms\ntype link\nkey enter\nwait 3s\n"
             "click left 183 56\nwait 200ms\ntype dir\nkey enter\nwait 3s\n"
             "key esc\nwait 3s\n");
    EXPECT_EQ(run.status, 73) << run.stderr_text;
    EXPECT_EQ(run.stderr_text,
              "frameget: PIPE.TGA not saved: it is a FIFO, not a regular file\n"
              "frameget: LINK.TGA not saved: it is a symbolic link (not followed)\n"
              "frameget: DIR.TGA not saved: it is a directory\n");
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"DIR.TGA", "LINK.TGA", "PIPE.TGA", "script.txt"}));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "PIPE.TGA")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "LINK.TGA")));
    EXPECT_TRUE(fs::is_empty(dir / "DIR.TGA"));
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing written through the link";
}

}  // namespace
