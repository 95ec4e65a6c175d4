// Unattended use of the window under a real X server (Xvfb): --snap works there as
// headless, a failed save is exit 73 there too, the title names the camera, and --mute
// opens no sound device at all (SDL's file device writes nothing, the sound library leaves
// no settings in HOME). Skips when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/run_frameget.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#define REQUIRE_X_TOOLS()                                                                          \
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing"

// frameget in a window on `display`, through sh so that its environment is the test's own:
// HOME in the scratch folder and, unless `sound_driver` is empty, that SDL sound driver
// (disk writes the sound to sound.raw).
FramegetRun run_in_window(const ScratchDir& dir, const std::string& display,
                          const std::string& sound_driver, const std::vector<std::string>& args)
{
    fs::create_directories(dir / "home");
    std::string env = "DISPLAY='" + display + "' HOME='" + (dir / "home").string() +
                      "' XDG_CONFIG_HOME= XDG_RUNTIME_DIR= PULSE_SERVER= ";
    if (!sound_driver.empty())
        env += "SDL_AUDIODRIVER=" + sound_driver + " SDL_DISKAUDIOFILE='" +
               (dir / "sound.raw").string() + "' ";
    std::vector<std::string> sh = {"-c", env + "exec \"$0\" \"$@\"", FRAMEGET_BINARY,
                                   std::string("--data-dir=") + FRAMEGET_DATA_DIR, "--scale=1"};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_frameget_at("/bin/sh", dir, sh);
}

}  // namespace

// A snap in a window saves and prints as headless; unmuted, its capture's sound reaches the
// device; muted, no device is opened and HOME is left as it was.
TEST(WindowUnattendedE2E, ASnapInAWindowAndMuteOpensNoSoundDevice)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const bool mute : {false, true}) {
        ScratchDir dir;
        std::vector<std::string> args = {"--snap=window"};
        if (mute) args.push_back("--mute");
        const FramegetRun run = run_in_window(dir, server.display(), "disk", args);
        EXPECT_EQ(run.status, 0) << run.stderr_text;
        EXPECT_EQ(run.stdout_text, fs::canonical(dir.path()).string() + "/WINDOW.PCX\n");
        EXPECT_TRUE(fs::exists(dir / "WINDOW.PCX"));
        EXPECT_EQ(fs::exists(dir / "sound.raw"), !mute) << "muted " << mute;
    }
    // The system's own sound library, muted: nothing written under HOME.
    ScratchDir dir;
    const FramegetRun run = run_in_window(dir, server.display(), "", {"--snap=quiet", "--mute"});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(fs::is_empty(dir / "home")) << "muted, the sound library wrote in HOME";
}

TEST(WindowUnattendedE2E, AFailedSaveInAWindowIsExit73)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ScratchDir dir;
    const FramegetRun run = run_in_window(dir, server.display(), "disk", {"--snap=nul", "--mute"});
    EXPECT_EQ(run.status, 73) << run.stderr_text;
    EXPECT_EQ(run.stderr_text,
              "frameget: NUL.PCX not saved: the name of a DOS device, not a file\n");
    EXPECT_EQ(run.stdout_text, "");
}

// -s auto on a machine without a webcam falls back to the pattern, and the window says so.
TEST(WindowUnattendedE2E, TheTitleNamesTheCamera)
{
    REQUIRE_X_TOOLS();
    if (fs::exists("/sys/class/video4linux")) GTEST_SKIP() << "this machine has capture devices";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ScratchDir dir;
    std::ofstream(dir / "wait.txt") << "wait 5s\nkey esc\nwait 1s\n";
    auto running = std::async(std::launch::async, [&] {
        return run_in_window(dir, server.display(), "disk",
                             {"-s", "auto", "--mute", "-q", "--script=wait.txt"});
    });
    // Matched on the words: the window's name may be stored in more than one encoding.
    const std::string found = xdotool(
        server.display(),
        "search --sync --name '^FRAMEGET .* built-in pattern \\(no webcam found\\) - muted$'");
    const FramegetRun run = running.get();
    EXPECT_FALSE(found.empty()) << run.stderr_text;
    EXPECT_EQ(run.status, 0) << run.stderr_text;
}
