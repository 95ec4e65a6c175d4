// The host's own options end to end: where pictures go (-C), what the terminal shows (-v, -q)
// and the command run after each saved picture (--on-save).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/on_save.h"
#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

// Saves the live view's first capture as SUNSET.PCX, then quits.
const std::string save_script = "wait 300ms\nkey space\nwait 1s\nkey esc\nwait 200ms\n"
                                "click left 183 56\ntype sunset\nkey enter\nwait 500ms\n"
                                "key esc\nwait 1s\n";

std::vector<std::string> files_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A plain sequence of three pictures, CAT000.PCX to CAT002.PCX, then the menu and quit.
const std::string sequence_script = "wait 500ms\nclick left 24 72\nkey space\nwait 300ms\n"
                                    "type cat\nkey enter\nwait 1s\nkey space\nwait 1s\n"
                                    "key space\nwait 1s\nkey space\nwait 1s\nkey esc\nwait 1s\n"
                                    "screenshot menu.png\nkey esc\nwait 1s\n";

// RGB on, a colour capture of three passes, saved as RGB.TGA.
const std::string colour_save_script = "wait 500ms\nclick left 24 93\nkey space\nwait 1s\n"
                                       "key space\nwait 300ms\nkey space\nwait 1s\n"
                                       "key space\nwait 1s\nkey space\nwait 1s\n"
                                       "key esc\nwait 1s\nclick left 183 56\nwait 300ms\n"
                                       "type rgb\nkey enter\nwait 1s\nkey esc\nwait 2s\n";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

int lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// -C names the program's current directory: created with its parents, the picture saved
// there; the script, a host file, is still found where frameget was started.
TEST(DirectoryE2E, PicturesGoIntoTheFolderItNamesWhichIsCreatedIfMissing)
{
    ScratchDir dir;
    for (const char* folder : {"shots/today", "./with space/x"}) {
        const FramegetRun run = run_frameget_script(dir, save_script, {"-C", folder});
        EXPECT_EQ(run.status, 0) << folder << ": " << run.stderr_text;
        EXPECT_EQ(files_in(dir / folder), std::vector<std::string>{"SUNSET.PCX"}) << folder;
    }
    EXPECT_FALSE(fs::exists(dir / "SUNSET.PCX"));
    // The same picture as a run in the current directory, to the byte.
    ScratchDir here;
    ASSERT_EQ(run_frameget_script(here, save_script).status, 0);
    EXPECT_EQ(read_file(dir / "shots/today/SUNSET.PCX"), read_file(here / "SUNSET.PCX"));
}

// The data files are looked for in that folder too, as a pair.
TEST(DirectoryE2E, TheDataFilesAreLookedForInThatFolder)
{
    ScratchDir dir;
    fs::create_directories(dir / "work");
    fs::copy_file(fs::path(FRAMEGET_DATA_DIR) / "FRAMEGET.MNU", dir / "work/FRAMEGET.MNU");
    const FramegetRun run =
        run_frameget_script(dir, "wait 300ms\n", {"--source=none", "--directory=work"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.stderr_text.find("** File FRAMEGET.GLB not found! **"), std::string::npos)
        << run.stderr_text;
}

// A folder that cannot be made or used is one line before the program runs, exit 73.
TEST(DirectoryE2E, AFolderThatCannotBeUsedIsOneLineAndExit73)
{
    ScratchDir dir;
    {
        std::ofstream(dir / "plain") << "a file\n";
    }
    struct Case {
        std::string folder, says;
    };
    const Case cases[] = {
        {"plain", "frameget: -C plain: not a folder\n"},
        {"plain/sub", "frameget: -C plain/sub: Not a directory\n"},
        {"/proc/frameget-cannot-be", "frameget: -C /proc/frameget-cannot-be: cannot create it: "},
    };
    for (const auto& c : cases) {
        const FramegetRun run = run_frameget_script(dir, save_script, {"-C", c.folder});
        EXPECT_EQ(run.status, 73) << c.folder;
        EXPECT_EQ(run.stderr_text.rfind(c.says, 0), 0u) << run.stderr_text;
        EXPECT_EQ(lines(run.stderr_text), 1) << run.stderr_text;
    }
    EXPECT_EQ(run_frameget_script(dir, save_script, {"-C", ""}).status, 64);
}

// -v: a line for the camera, the data files' folder and the pictures' folder, then one per
// saved picture with its size as the file has it.
TEST(VerboseE2E, SaysTheCameraTheFoldersAndEachSavedPicture)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(dir, save_script, {"-v", "-C", "out"});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    const std::string folder = fs::canonical(dir / "out").string();
    const auto size = fs::file_size(dir / "out/SUNSET.PCX");
    ASSERT_GT(size, 9'999u);
    ASSERT_LT(size, 1'000'000u);
    const std::string digits = std::to_string(size);
    const std::string shown =
        digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
    const std::vector<std::string> want = {
        "frameget: camera pattern: the built-in pattern, 256 x 256, moving",
        std::string("frameget: data files from ") + FRAMEGET_DATA_DIR,
        "frameget: pictures go into " + folder,
        "frameget: saved SUNSET.PCX, " + shown + " bytes",
    };
    EXPECT_EQ(lines_of(run.stderr_text), want);
    // Without -v the run says nothing.
    EXPECT_EQ(run_frameget_script(dir, save_script).stderr_text, "");
}

// --on-save runs after each picture written completely, PCX or TGA, single or sequence, with
// the picture's full path as $1: an argument, so no path can change what the command does.
TEST(OnSaveE2E, RunsAfterEachSavedPictureWithItsFullPathAsItsArgument)
{
    ScratchDir dir;
    const std::string log = (dir / "log.txt").string();
    const std::string folder = "odd 'name' $(touch INJECTED) `touch INJECTED`; dir";
    const std::string command = "printf '%s\\n' \"$1\" >> '" + log + "'; echo ran";
    const FramegetRun seq =
        run_frameget_script(dir, sequence_script, {"-C", folder, "--on-save", command});
    ASSERT_EQ(seq.status, 0) << seq.stderr_text;
    const FramegetRun colour =
        run_frameget_script(dir, colour_save_script, {"-C", folder, "--on-save=" + command});
    ASSERT_EQ(colour.status, 0) << colour.stderr_text;
    const FramegetRun single =
        run_frameget_script(dir, save_script, {"-C", folder, "--on-save=" + command});
    ASSERT_EQ(single.status, 0) << single.stderr_text;

    const std::string full = fs::canonical(dir / folder).string();
    std::vector<std::string> ran = lines_of(read_file(log));
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{full + "/CAT000.PCX", full + "/CAT001.PCX",
                                             full + "/CAT002.PCX", full + "/RGB.TGA",
                                             full + "/SUNSET.PCX"}));
    // Its output goes where frameget's goes.
    EXPECT_EQ(seq.stdout_text, "ran\nran\nran\n");
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename(), "INJECTED") << e.path();
}

// The command runs beside the program, which never waits for it: the first picture's command
// sees the third picture arrive. The children that ended are reaped while frameget runs.
TEST(OnSaveE2E, TheProgramGoesOnWhileTheCommandRunsAndEndedCommandsAreReaped)
{
    ScratchDir dir;
    const std::string command =
        "d=$(dirname \"$1\")\n"
        "case $1 in\n"
        "*CAT000.PCX) i=0; while [ ! -e \"$d/CAT002.PCX\" ] && [ $i -lt 200 ]; do\n"
        "    sleep 0.05; i=$((i+1)); done\n"
        "  [ -e \"$d/CAT002.PCX\" ] && echo yes > \"$d/saw-the-third\" ;;\n"
        "*CAT002.PCX) sleep 0.5\n"
        "  cat /proc/[0-9]*/stat 2>/dev/null | awk -v p=$PPID '$4 == p {print $3}' \\\n"
        "    > \"$d/children\" ;;\n"
        "esac\n";
    const FramegetRun run = run_frameget_script(dir, sequence_script, {"--on-save", command});
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(read_file(dir / "saw-the-third"), "yes\n");
    // frameget's children then: the first command, still waiting or just done, and the third
    // itself; the second ended long before and is no zombie.
    const std::string children = read_file(dir / "children");
    EXPECT_FALSE(children.empty());
    EXPECT_EQ(children.find('Z'), std::string::npos) << children;
}

// The pictures, the screens and the sound are the same to the byte with or without the hook
// and -v: they run outside machine time.
TEST(OnSaveE2E, AHeadlessRunIsTheSameToTheByteWithIt)
{
    ScratchDir plain, hooked;
    const FramegetRun a = run_frameget_script(plain, sequence_script, {"--record-audio=s.wav"});
    const FramegetRun b = run_frameget_script(
        hooked, sequence_script,
        {"--record-audio=s.wav", "-v", "--on-save=sleep 0.1; cat \"$1\" >/dev/null"});
    ASSERT_EQ(a.status, 0) << a.stderr_text;
    ASSERT_EQ(b.status, 0) << b.stderr_text;
    for (const char* name : {"CAT000.PCX", "CAT001.PCX", "CAT002.PCX", "menu.png", "s.wav"}) {
        const std::string x = read_file(plain / name);
        EXPECT_FALSE(x.empty()) << name;
        EXPECT_EQ(x, read_file(hooked / name)) << name;
    }
}

// A save that failed runs nothing; a command that fails is one line and the program goes on.
TEST(OnSaveE2E, AFailedSaveRunsNothingAndAFailingCommandIsOneLine)
{
    // CON is a device name: that save fails at creation. Then SUNSET.PCX is saved.
    const std::string script = "wait 300ms\nkey space\nwait 1s\nkey esc\nwait 200ms\n"
                               "click left 183 56\ntype con\nkey enter\nwait 2s\n"
                               "click left 183 56\ntype sunset\nkey enter\nwait 500ms\n"
                               "key esc\nwait 1s\n";
    struct Case {
        const char* command;
        const char* says;  // after "frameget: --on-save failed for <path> "
    };
    const Case cases[] = {
        {"echo \"$1\" >> log.txt; exit 7", "(exit status 7)"},
        {"echo \"$1\" >> log.txt; kill -KILL $$", "(killed by signal 9)"},
        {"echo \"$1\" >> log.txt", nullptr},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const FramegetRun run =
            run_frameget_script(dir, script, {"--on-save", c.command, "-C", dir.path().string()});
        EXPECT_EQ(run.status, 73) << run.stderr_text;
        const std::string picture = fs::canonical(dir.path()).string() + "/SUNSET.PCX";
        EXPECT_EQ(read_file(dir / "log.txt"), picture + "\n") << c.command;
        const std::string refused =
            "frameget: CON.PCX not saved: the name of a DOS device, not a file\n";
        if (c.says) {
            EXPECT_EQ(run.stderr_text,
                      refused + "frameget: --on-save failed for " + picture + " " + c.says + "\n");
        } else {
            EXPECT_EQ(run.stderr_text, refused);
        }
    }
}

// At the end frameget lets the commands finish, for a while; one that runs on is left to
// finish on its own, with one line.
TEST(OnSaveE2E, ACommandStillRunningAtTheEndIsLeftToFinishWithOneLine)
{
    ScratchDir dir;
    const FramegetRun run =
        run_frameget_script(dir, save_script, {"--on-save", "echo $$ > pid; exec sleep 60"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderr_text, "frameget: --on-save 1 command still runs after frameget waited " +
                                   std::to_string(SaveCommand::exit_wait.count()) +
                                   " s; left to finish on their own\n");
    const pid_t pid = std::stoi(read_file(dir / "pid"));
    EXPECT_EQ(::kill(pid, 0), 0) << "the command was left running";
    ::kill(pid, SIGTERM);
}

// The desktop entry's wrapper, installed as it is (bin/frameget, libexec/frameget/...): the
// pictures go into the user's Pictures folder as the XDG user dirs name it, in FRAMEGET;
// without one set up (or without xdg-user-dir), into ~/Pictures/FRAMEGET.
TEST(DesktopWrapperE2E, SavesIntoThePicturesFolderInFrameget)
{
    const bool have_xdg_user_dir = std::system("command -v xdg-user-dir >/dev/null 2>&1") == 0;
    struct Case {
        const char* name;
        const char* user_dirs;  // ~/.config/user-dirs.dirs, or none
        const char* path;       // PATH for the wrapper
        const char* lands_in;   // under HOME
    };
    const Case cases[] = {
        {"a Pictures folder of its own", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/usr/bin:/bin",
         "Bilder/FRAMEGET"},
        {"no Pictures folder set up", nullptr, "/usr/bin:/bin", "Pictures/FRAMEGET"},
        {"no xdg-user-dir", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/nonexistent",
         "Pictures/FRAMEGET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!have_xdg_user_dir && std::string(c.path) != "/nonexistent") continue;
        ScratchDir root, cwd;
        fs::create_directories(root / "bin");
        fs::create_directories(root / "libexec/frameget");
        fs::create_directories(root / "home/.config");
        fs::copy_file(FRAMEGET_BINARY, root / "bin/frameget");
        fs::copy_file(FRAMEGET_DESKTOP_WRAPPER_BUILT, root / "libexec/frameget/frameget-desktop");
        if (c.user_dirs) std::ofstream(root / "home/.config/user-dirs.dirs") << c.user_dirs;
        {
            std::ofstream(cwd / "script.txt") << save_script;
        }
        const std::string home = (root / "home").string();
        const FramegetRun run = run_frameget_at(
            "/usr/bin/env", cwd,
            {"-i", "HOME=" + home, std::string("PATH=") + c.path, "/bin/sh",
             (root / "libexec/frameget/frameget-desktop").string(), "--headless",
             "--script=script.txt", std::string("--data-dir=") + FRAMEGET_DATA_DIR});
        EXPECT_EQ(run.status, 0) << run.stderr_text;
        EXPECT_EQ(files_in(root / "home" / c.lands_in), std::vector<std::string>{"SUNSET.PCX"});
    }
}

}  // namespace
