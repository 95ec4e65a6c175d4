// The windowed program under a real X server (Xvfb) with real input events (xdotool, through
// XTEST): the pointer follows the host pointer, a click opens the help screen, a typed key
// closes it, Esc quits, the screenshots taken with F12 show each screen, and the speaker
// reaches the sound device (SDL's file device) until F9 mutes it. Skips when Xvfb or
// xdotool is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/render/layout.h"
#include "support/run_frameget.h"
#include "support/screenshot.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// frameget in a window (no --headless), in the scratch directory, on this display. Its last
// screen goes to exit.png, its messages to stderr.txt.
pid_t start_windowed_program(const fs::path& dir, const std::string& display,
                             const char* source = "--source=none",
                             std::vector<std::string> window_options = {"--scale=2"})
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    // SDL's file-writing sound device, so the test hears what the speaker played.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir / "sound.raw").c_str(), 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    if (!std::freopen("stderr.txt", "w", stderr) || !std::freopen("stdout.txt", "w", stdout))
        ::_exit(121);
    const std::string data = std::string("--data-dir=") + FRAMEGET_DATA_DIR;
    std::vector<std::string> args = {FRAMEGET_BINARY, source, data,
                                     "--screenshot-at-exit=exit.png"};
    args.insert(args.end(), window_options.begin(), window_options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(FRAMEGET_BINARY, argv.data());
    ::_exit(127);
}

class WindowSession {
public:
    explicit WindowSession(const std::string& display) : display_(display) {}
    const std::string& display() const { return display_; }
    // Runs xdotool with these arguments; its output.
    std::string xdotool(const std::string& args) const { return ::xdotool(display_, args); }
    // The host pointer onto screen pixel (x, y) of the 320 x 200 screen, in the window of
    // scale 2 (its picture at 640 x 480), as the layout places it.
    void move_to_screen(const std::string& window, int x, int y) const
    {
        const Layout l = layout_for(window_width_for(2), window_height_for(2), 0x13);
        const int wx = l.picture.x + (2 * x + 1) * l.picture.w / (2 * pointer_width);
        const int wy = l.picture.y + (2 * y + 1) * l.picture.h / (2 * pointer_height);
        xdotool("mousemove --window " + window + " " + std::to_string(wx) + " " +
                std::to_string(wy));
    }

private:
    std::string display_;
};

// Presses F12 and waits for the screenshot it writes.
Shot screenshot(const WindowSession& x, const fs::path& dir, int& serial)
{
    x.xdotool("key F12");
    char name[32];
    std::snprintf(name, sizeof name, "frameget-%03d.png", ++serial);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(50ms);
        const Shot s = read_shot(dir / name);
        if (s.width) return s;
    }
    return Shot{};
}

// Ends the windowed program if a failed check left it running.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Screenshots until one has this width (the program may take a moment to switch modes).
Shot screenshot_of_width(const WindowSession& x, const fs::path& dir, int& serial, int width)
{
    Shot s;
    for (int tries = 0; tries < 10; ++tries) {
        s = screenshot(x, dir, serial);
        if (s.width == width || s.width == 0) break;
        std::this_thread::sleep_for(200ms);
    }
    return s;
}

int wait_exit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

#define REQUIRE_X_TOOLS()                                                                          \
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is missing"

}  // namespace

TEST(WindowXvfbE2E, PointerClicksAndKeysDriveTheProgramAndScreenshotsShowIt)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ScratchDir dir;
    const pid_t child = start_windowed_program(dir.path(), server.display());
    const ChildGuard guard{child};
    WindowSession x(server.display());
    const std::string window = x.xdotool("search --sync --onlyvisible --name FRAMEGET");
    ASSERT_FALSE(window.empty()) << read_file(dir / "stderr.txt");
    x.xdotool("windowfocus --sync " + window);
    std::this_thread::sleep_for(300ms);

    // The menu: a 320 x 200 screenshot, once the program has drawn it.
    int serial = 0;
    x.move_to_screen(window, 250, 185);
    Shot menu;
    for (int tries = 0; tries < 20; ++tries) {
        menu = screenshot(x, dir.path(), serial);
        ASSERT_EQ(menu.width, 320) << read_file(dir / "stderr.txt");
        if (menu.at(160, 100) != 0 || menu.at(24, 181) != 0) break;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_EQ(menu.height, 200);

    // The emulated pointer follows the host pointer, in screen pixels.
    x.move_to_screen(window, 200, 185);
    std::this_thread::sleep_for(300ms);
    const Shot moved = screenshot(x, dir.path(), serial);
    auto differs_near = [&](int px, int py) {
        int n = 0;
        for (int y = py; y < py + 8; ++y)
            for (int xx = px; xx < px + 8; ++xx) n += menu.at(xx, y) != moved.at(xx, y);
        return n;
    };
    EXPECT_GT(differs_near(250, 185), 0) << "the pointer left (250, 185)";
    EXPECT_GT(differs_near(200, 185), 0) << "the pointer arrived at (200, 185)";
    EXPECT_EQ(differs_near(100, 60), 0) << "nothing else changed";

    // A click on the help box opens the help screen in text mode.
    x.move_to_screen(window, 24, 181);
    std::this_thread::sleep_for(100ms);
    x.xdotool("click 1");
    const Shot help = screenshot_of_width(x, dir.path(), serial, 640);
    ASSERT_EQ(help.width, 640) << "text mode";
    ASSERT_EQ(help.height, 400);
    EXPECT_EQ(help.at(40 * 8 + 4, 12 * 16 + 8), 0xAAAAAAu) << "light grey background";
    EXPECT_EQ(help.at(4, 16 + 8) == 0xAAAAAAu, false) << "the frame's left side";

    // Host keys never reach the program: F9 (mute) and F5 (filter wheel) would close the
    // help screen as any key does, but it stays.
    x.xdotool("key F9 F5");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(screenshot(x, dir.path(), serial).width, 640) << "a host key reached the program";

    // A typed key closes it; the menu is back.
    x.xdotool("key x");
    const Shot back = screenshot_of_width(x, dir.path(), serial, 320);
    EXPECT_EQ(back.width, 320);

    // Esc quits: the program ends with its own exit code 0 on the closing screen.
    x.xdotool("key Escape");
    const int status = wait_exit(child, 10s);
    EXPECT_EQ(status, 0) << read_file(dir / "stderr.txt");
    const Shot closing = read_shot(dir / "exit.png");
    EXPECT_EQ(closing.width, 640) << "the closing screen is a text screen";
    EXPECT_FALSE(read_file(dir / "stdout.txt").empty()) << "it stays in the terminal";

    // The click tone of the help box came out of the sound device (16-bit mono samples, as
    // asked of the file device).
    const std::string sound = read_file(dir / "sound.raw");
    ASSERT_GT(sound.size(), 48000u) << "at least half a second of sound";
    int loud = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(sound[i]) |
                                                 static_cast<std::uint8_t>(sound[i + 1]) << 8);
        if (s > 3000 || s < -3000) {
            if (!loud++) first = i / 2;
            last = i / 2;
        }
    }
    EXPECT_GT(loud, 100) << "the speaker's tones reached the sound device";
    // F9 muted what came after it: the noise burst that closed the help screen, more than
    // half a second later, and the sound of quitting are silent.
    EXPECT_LT(last - first, 48000u * 3 / 10) << "sound after F9";
}

TEST(WindowXvfbE2E, CaptureSaveANamedPictureOpenHelpAndQuit)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ScratchDir dir;
    const pid_t child = start_windowed_program(dir.path(), server.display(), "--source=pattern");
    const ChildGuard guard{child};
    WindowSession x(server.display());
    const std::string window = x.xdotool("search --sync --onlyvisible --name FRAMEGET");
    ASSERT_FALSE(window.empty()) << read_file(dir / "stderr.txt");
    x.xdotool("windowfocus --sync " + window);
    x.move_to_screen(window, 250, 185);
    std::this_thread::sleep_for(500ms);
    int serial = 0;
    const Shot menu = screenshot(x, dir.path(), serial);
    ASSERT_EQ(menu.width, 320);

    // Space: the live view, whose first entry acquires; then a capture, and back.
    x.xdotool("key space");
    std::this_thread::sleep_for(1500ms);
    const Shot live = screenshot(x, dir.path(), serial);
    ASSERT_EQ(live.width, 320);
    EXPECT_GT(whole_diff(menu, live), 20000) << "the picture replaced the menu";
    EXPECT_EQ(live.at(5, 100), live.at(314, 100)) << "the surround on both sides";
    x.xdotool("key space");
    std::this_thread::sleep_for(800ms);
    x.xdotool("key Escape");
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(region_diff(menu, 0, 0, screenshot(x, dir.path(), serial), 0, 0, 320, 170), 0)
        << "the menu is back";

    // Save Picture, a typed name, Enter.
    x.move_to_screen(window, 183, 56);
    std::this_thread::sleep_for(100ms);
    x.xdotool("click 1");
    std::this_thread::sleep_for(400ms);
    x.xdotool("type --delay 80 xwin");
    x.xdotool("key Return");
    for (int i = 0; i < 40 && !fs::exists(dir / "XWIN.PCX"); ++i)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(fs::exists(dir / "XWIN.PCX")) << read_file(dir / "stderr.txt");
    const std::string pcx = read_file(dir / "XWIN.PCX");
    ASSERT_GT(pcx.size(), 897u);
    EXPECT_EQ(static_cast<unsigned char>(pcx[0]), 0x0A);
    EXPECT_EQ(static_cast<unsigned char>(pcx[pcx.size() - 769]), 0x0C) << "the palette marker";

    // The help box, then a key back to the menu.
    x.move_to_screen(window, 24, 181);
    std::this_thread::sleep_for(100ms);
    x.xdotool("click 1");
    EXPECT_EQ(screenshot_of_width(x, dir.path(), serial, 640).width, 640) << "the help screen";
    x.xdotool("key x");
    EXPECT_EQ(screenshot_of_width(x, dir.path(), serial, 320).width, 320);

    x.xdotool("key Escape");
    EXPECT_EQ(wait_exit(child, 10s), 0) << read_file(dir / "stderr.txt");
}

TEST(WindowXvfbE2E, F12NeverWritesThroughALink)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // A dangling frameget-001.png once took the screenshot outside the folder.
    ScratchDir dir, outside;
    fs::create_symlink(outside / "escaped.png", dir / "frameget-001.png");
    const pid_t child = start_windowed_program(dir.path(), server.display());
    const ChildGuard guard{child};
    WindowSession x(server.display());
    ASSERT_FALSE(x.xdotool("search --sync --onlyvisible --name FRAMEGET").empty());
    std::this_thread::sleep_for(500ms);
    int serial = 1;  // the link takes number 1
    EXPECT_EQ(screenshot(x, dir.path(), serial).width, 320) << "frameget-002.png";
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing written through the link";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "frameget-001.png")));
    ::kill(child, SIGTERM);
    EXPECT_EQ(wait_exit(child, 10s), 0) << read_file(dir / "stderr.txt");
}

TEST(WindowXvfbE2E, ClosingTheWindowEndsTheRunAtTheNextPoll)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // A quit request (Ctrl+C, a kill, the terminal going away) ends the run as closing the
    // window does: status 0 at the program's next platform call; the program itself never
    // quit, so its last screen is still the menu, not the closing text screen.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchDir dir;
        const pid_t child = start_windowed_program(dir.path(), server.display());
        const ChildGuard guard{child};
        WindowSession x(server.display());
        ASSERT_FALSE(x.xdotool("search --sync --onlyvisible --name FRAMEGET").empty()) << sig;
        std::this_thread::sleep_for(500ms);
        ::kill(child, sig);
        EXPECT_EQ(wait_exit(child, 10s), 0) << sig << ": " << read_file(dir / "stderr.txt");
        EXPECT_EQ(read_shot(dir / "exit.png").width, 320) << sig;
    }
}

namespace {

// What the X server shows in the window now (ImageMagick's import), as RGB pixels.
Shot window_on_screen(const WindowSession& x, const std::string& window, const fs::path& png)
{
    std::error_code ec;
    fs::remove(png, ec);
    x.xdotool("getwindowname " + window);  // a round trip, so earlier requests are done
    const std::string cmd =
        "DISPLAY=" + x.display() + " timeout 10 import -window " + window + " " + png.string();
    if (std::system(cmd.c_str()) != 0) return Shot{};
    return read_shot(png);
}

// Pixels of the text mode's blue (0x0000AA): the closing screen's band has many.
int blue_pixels(const Shot& s)
{
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int xx = 0; xx < s.width; ++xx) n += s.at(xx, y) == 0x0000AAu;
    return n;
}

}  // namespace

TEST(WindowXvfbE2E, TheClosingScreenStaysInTheWindowUntilAKeyAClickOrTwoSeconds)
{
    REQUIRE_X_TOOLS();
    if (!on_path("import")) GTEST_SKIP() << "ImageMagick's import is missing";
    // How each run leaves the closing screen: a key, a click, the close button, or nothing
    // (then the window closes by itself, at most 2 s after the program ended).
    struct Case {
        const char* name;
        const char* action;  // xdotool arguments; empty: none
        bool ends_at_once;
    };
    const Case cases[] = {
        {"a key", "key x", true},
        {"a click", "click 1", true},
        {"the close button (a quit request, as SIGINT gives)", "SIGINT", true},
        {"nothing", "", false},
    };
    Xvfb server;  // one server for all the cases
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const pid_t child = start_windowed_program(dir.path(), server.display());
        const ChildGuard guard{child};
        WindowSession x(server.display());
        const std::string window = x.xdotool("search --sync --onlyvisible --name FRAMEGET");
        ASSERT_FALSE(window.empty()) << read_file(dir / "stderr.txt");
        x.xdotool("windowfocus --sync " + window);
        std::this_thread::sleep_for(800ms);
        const int blue_in_menu = blue_pixels(window_on_screen(x, window, dir / "menu.png"));

        // Esc quits; the program ends on the closing screen, and the window shows it.
        x.xdotool("key Escape");
        Shot shown;
        auto seen = std::chrono::steady_clock::now();
        for (int tries = 0; tries < 40; ++tries) {
            std::this_thread::sleep_for(25ms);
            if (::waitpid(child, nullptr, WNOHANG) == child) break;
            shown = window_on_screen(x, window, dir / "closing.png");
            seen = std::chrono::steady_clock::now();
            if (blue_pixels(shown) > 10'000) break;
        }
        ASSERT_GT(blue_pixels(shown), 10'000) << "the closing screen in the window";
        EXPECT_LT(blue_in_menu, 1'000);
        EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the window stays open on it";

        if (std::string(c.action) == "SIGINT")
            ::kill(child, SIGINT);
        else if (*c.action)
            x.xdotool(c.action);
        const int status = wait_exit(child, 10s);
        const double after_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - seen)
                .count();
        EXPECT_EQ(status, 0) << read_file(dir / "stderr.txt");
        // The closing screen was seen at most a moment after it was presented; without an
        // action the window waited out its 2 s, with one it closed well before.
        if (c.ends_at_once)
            EXPECT_LT(after_ms, 1'200) << "ended by " << c.name;
        else
            EXPECT_GT(after_ms, 1'200) << "waited";
        EXPECT_EQ(read_shot(dir / "exit.png").width, 640);
        EXPECT_NE(read_file(dir / "stdout.txt").find("FRAMEGET"), std::string::npos)
            << "the closing screen is still left in the terminal";
    }
}

// Where the window redraws only the rows that changed (SDL's software renderer, as on
// Xvfb), the pointer moved all over the picture leaves no trace: what the window shows
// then is what a whole redraw (after the window was unmapped and mapped again) shows.
TEST(WindowXvfbE2E, RowsRedrawnAloneLeaveTheWindowAsAWholeRedrawDoes)
{
    REQUIRE_X_TOOLS();
    if (!on_path("import")) GTEST_SKIP() << "ImageMagick's import is missing";
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ScratchDir dir;
    const pid_t child =
        start_windowed_program(dir.path(), server.display(), "--source=none", {"--scale=3"});
    const ChildGuard guard{child};
    WindowSession x(server.display());
    const std::string window = x.xdotool("search --sync --onlyvisible --name FRAMEGET");
    ASSERT_FALSE(window.empty()) << read_file(dir / "stderr.txt");
    std::this_thread::sleep_for(800ms);
    for (int step = 0; step < 40; ++step) {
        const int wx = 40 + (step * 97) % 920, wy = 30 + (step * 61) % 700;
        x.xdotool("mousemove --window " + window + " " + std::to_string(wx) + " " +
                  std::to_string(wy));
        std::this_thread::sleep_for(20ms);
    }
    x.xdotool("mousemove --window " + window + " 500 400");
    std::this_thread::sleep_for(300ms);
    const Shot redrawn_in_rows = window_on_screen(x, window, dir / "rows.png");
    x.xdotool("windowunmap --sync " + window);
    x.xdotool("windowmap --sync " + window);
    x.xdotool("mousemove --window " + window + " 500 400");
    std::this_thread::sleep_for(300ms);
    const Shot redrawn_whole = window_on_screen(x, window, dir / "whole.png");
    ASSERT_EQ(redrawn_in_rows.width, 1008);
    EXPECT_EQ(whole_diff(redrawn_in_rows, redrawn_whole), 0);
    // The pointer is on the picture in both: the window shows the menu, not a blank.
    EXPECT_GT(std::count_if(redrawn_whole.rgb.begin(), redrawn_whole.rgb.end(),
                            [](std::uint8_t v) { return v != 0; }),
              100'000);
    ::kill(child, SIGINT);
    EXPECT_EQ(wait_exit(child, 10s), 0);
}

// After a quit in the window the closing screen stays on the terminal; -q leaves it off.
TEST(WindowXvfbE2E, QuietLeavesTheClosingScreenOffTheTerminal)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const bool quiet : {false, true}) {
        ScratchDir dir;
        {
            std::ofstream(dir / "quit.txt") << "wait 300ms\nkey esc\n";
        }
        std::vector<std::string> extra = {"--scale=2", "--script=quit.txt"};
        if (quiet) extra.push_back("-q");
        const pid_t child =
            start_windowed_program(dir.path(), server.display(), "--source=none", extra);
        const ChildGuard guard{child};
        EXPECT_EQ(wait_exit(child, 20s), 0) << read_file(dir / "stderr.txt");
        const std::string out = read_file(dir / "stdout.txt");
        EXPECT_EQ(out.find("Goodbye") != std::string::npos, !quiet) << quiet << ": " << out;
        EXPECT_EQ(read_file(dir / "stderr.txt"), "") << quiet;
    }
}

TEST(WindowXvfbE2E, AScaleTooLargeIsReducedAndFillStretchesThePicture)
{
    REQUIRE_X_TOOLS();
    if (!on_path("import")) GTEST_SKIP() << "ImageMagick's import is missing";
    // The display is 1024 x 768: --scale=8 becomes 3 (a 1008 x 756 window), said in one line.
    // A window resized to 1000 x 600 keeps a whole scale (the picture 640 x 480 from x = 180,
    // black at x = 90); with --fill the picture is 800 x 600 from x = 100, its border band
    // at x = 90. (Fullscreen needs a window manager, which this X server has not.)
    struct Case {
        std::vector<std::string> options;
        const char* geometry;  // xdotool's "Geometry:" before any resize
        bool says_reduced;     // one line on stderr
        int band_at_90;        // after the resize to 1000 x 600; -1: no resize
    };
    const Case cases[] = {
        {{"--scale=8"}, "1008x756", true, -1},
        {{"--scale=3"}, "1008x756", false, -1},
        {{"--scale=2"}, "672x504", false, 0},
        {{"--scale=2", "--fill"}, "672x504", false, 1},
    };
    Xvfb server;  // one server for all the cases
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& o : c.options) name += o + " ";
        SCOPED_TRACE(name);
        ScratchDir dir;
        const pid_t child =
            start_windowed_program(dir.path(), server.display(), "--source=none", c.options);
        const ChildGuard guard{child};
        WindowSession x(server.display());
        const std::string window = x.xdotool("search --sync --onlyvisible --name FRAMEGET");
        ASSERT_FALSE(window.empty()) << read_file(dir / "stderr.txt");
        std::this_thread::sleep_for(800ms);
        EXPECT_NE(x.xdotool("getwindowgeometry " + window).find(c.geometry), std::string::npos)
            << x.xdotool("getwindowgeometry " + window);
        const std::string err = read_file(dir / "stderr.txt");
        const bool reduced = err.find("--scale=8 does not fit the screen") != std::string::npos;
        EXPECT_EQ(reduced, c.says_reduced) << err;
        if (reduced) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        if (c.band_at_90 >= 0) {
            x.xdotool("windowmove --sync " + window + " 0 0");
            x.xdotool("windowsize --sync " + window + " 1000 600");
            std::this_thread::sleep_for(800ms);
            const Shot shot = window_on_screen(x, window, dir / "shown.png");
            ASSERT_EQ(shot.width, 1000);
            ASSERT_EQ(shot.height, 600);
            EXPECT_EQ(shot.at(90, 300) != 0, c.band_at_90 == 1) << std::hex << shot.at(90, 300);
            EXPECT_EQ(shot.at(150, 300) != 0, c.band_at_90 == 1) << std::hex << shot.at(150, 300);
        }
        ::kill(child, SIGINT);
        EXPECT_EQ(wait_exit(child, 10s), 0);
    }
}

TEST(WindowXvfbE2E, ANameTypedOnAGermanOrFrenchLayoutSavesAsTyped)
{
    REQUIRE_X_TOOLS();
    if (!on_path("setxkbmap")) GTEST_SKIP() << "setxkbmap is missing";
    // xdotool types the characters through the layout's keys: on the German layout y and z
    // sit where a US keyboard has z and y and '-' where it has '/'; on the French one a, z
    // and m where it has q, w and ';'.
    struct Case {
        const char* layout;
        const char* typed;
        const char* file;
    };
    const Case cases[] = {{"de", "y-z", "Y-Z.PCX"}, {"fr", "azm", "AZM.PCX"}};
    Xvfb server;  // one server for all the cases
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string setxkbmap =
            "setxkbmap -display " + server.display() + " -layout " + c.layout + " 2>&1";
        int tries = 0;
        while (std::system(setxkbmap.c_str()) != 0 && ++tries < 5)
            std::this_thread::sleep_for(200ms);
        ASSERT_LT(tries, 5) << setxkbmap;
        ScratchDir dir;
        const pid_t child =
            start_windowed_program(dir.path(), server.display(), "--source=pattern");
        const ChildGuard guard{child};
        WindowSession x(server.display());
        const std::string window = x.xdotool("search --sync --onlyvisible --name FRAMEGET");
        ASSERT_FALSE(window.empty()) << read_file(dir / "stderr.txt");
        x.xdotool("windowfocus --sync " + window);
        std::this_thread::sleep_for(600ms);
        x.move_to_screen(window, 183, 56);  // Save Picture
        std::this_thread::sleep_for(100ms);
        x.xdotool("click 1");
        std::this_thread::sleep_for(400ms);
        x.xdotool(std::string("type --delay 80 ") + c.typed);
        x.xdotool("key Return");
        for (int i = 0; i < 40 && !fs::exists(dir / c.file); ++i)
            std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(fs::exists(dir / c.file)) << read_file(dir / "stderr.txt");
        ::kill(child, SIGINT);
        EXPECT_EQ(wait_exit(child, 10s), 0);
    }
}

namespace {

// The binary asked for a window (no --headless), in dir, with the environment set_up gives
// it; its messages go to dir/stderr.txt. Its exit status, or -1 when it ran on.
int try_window(const fs::path& dir, const std::string& binary, void (*set_up)())
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        set_up();
        if (::chdir(dir.c_str()) != 0 || !std::freopen("stderr.txt", "w", stderr)) ::_exit(120);
        const std::string data = std::string("--data-dir=") + FRAMEGET_DATA_DIR;
        ::execl(binary.c_str(), "frameget", "--source=none", data.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return wait_exit(pid, 10s);
}

}  // namespace

TEST(WindowWithoutDisplayE2E, FramegetSaysSoInOneLine)
{
    ScratchDir dir;
    const int status = try_window(dir.path(), FRAMEGET_BINARY, [] {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
    });
    const std::string err = read_file(dir / "stderr.txt");
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "it opened an invisible window and ran";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

// The window is a part of its own, loaded only for a window: a headless run never loads
// SDL (the loader's own record of the libraries it opens shows it), and a frameget whose
// part is missing says so in one line.
TEST(WindowPartE2E, AHeadlessRunNeverLoadsSdl)
{
    ScratchDir dir;
    ::setenv("LD_DEBUG", "files", 1);
    const FramegetRun run = run_frameget_script(dir, "wait 300ms\nkey esc\nwait 200ms\n");
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_NE(run.stderr_text.find("libpng"), std::string::npos)
        << "the loader did not record the libraries it opened";
    EXPECT_EQ(run.stderr_text.find("SDL"), std::string::npos) << run.stderr_text;
}

TEST(WindowPartE2E, AFramegetWithoutItsPartSaysSoInOneLine)
{
    // The window part missing, or something that is not a file where it should be (a FIFO would
    // block the loader for ever).
    const std::vector<std::string> cases = {"missing", "a FIFO", "a folder"};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        ScratchDir dir;
        fs::create_directories(dir / "bin");
        fs::copy_file(FRAMEGET_BINARY, dir / "bin/frameget");
        const fs::path part = dir / "bin/frameget-window.so";
        if (c == "a FIFO") {
            ASSERT_EQ(::mkfifo(part.c_str(), 0644), 0);
        } else if (c == "a folder") {
            fs::create_directory(part);
        }
        const int status = try_window(dir.path(), (dir / "bin/frameget").string(),
                                      [] { ::setenv("DISPLAY", ":0", 1); });
        const std::string err = read_file(dir / "stderr.txt");
        EXPECT_EQ(status, 69) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("the window part cannot be loaded"), std::string::npos) << err;
        EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    }
}

namespace {

// A still picture as the camera (a grey ramp with a bright square), so that what a capture
// shows does not depend on when it is taken.
void write_still(const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n64 48\n255\n";
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            out.put(static_cast<char>(x > 20 && x < 40 && y > 10 && y < 30 ? 250 : x * 4));
}

// Every file a run left in dir, by name, but the run's own (script, camera, messages,
// sound); screenshots and pictures alike.
std::map<std::string, std::string> files_left(const fs::path& dir)
{
    static const std::set<std::string> own = {"script.txt", "still.pgm", "stderr.txt",
                                              "stdout.txt", "sound.raw", "exit.png"};
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (!own.count(e.path().filename().string()))
            files[e.path().filename().string()] = read_file(e.path());
    return files;
}

// The script run headless and in a window, each in a folder of its own: the files each left.
struct BothRuns {
    std::map<std::string, std::string> headless, window;
    int window_status = -1;
    std::string window_stderr;
};
BothRuns run_both_ways(const std::string& display, const std::string& script)
{
    BothRuns r;
    ScratchDir h, w;
    for (const ScratchDir* d : {&h, &w}) {
        write_still(*d / "still.pgm");
        std::ofstream(*d / "script.txt") << script;
    }
    const FramegetRun headless = run_frameget_script(h, script, {"--source=image:still.pgm"});
    EXPECT_EQ(headless.status, 0) << headless.stderr_text;
    r.headless = files_left(h.path());
    // The host pointer away from the window, so that only the script moves the PC's.
    xdotool(display, "mousemove 0 0");
    const pid_t child = start_windowed_program(w.path(), display, "--source=image:still.pgm",
                                               {"--scale=2", "--script=script.txt", "--mute"});
    const ChildGuard guard{child};
    r.window_status = wait_exit(child, 60s);
    r.window_stderr = read_file(w / "stderr.txt");
    r.window = files_left(w.path());
    return r;
}

}  // namespace

// A script gives the same files in a window as headless: clicks that come close together,
// long runs of keys (more than the BIOS buffer holds, were they not taken as they come),
// and a save at the end.
TEST(WindowXvfbE2E, AScriptGivesTheSameFilesAsHeadless)
{
    REQUIRE_X_TOOLS();
    struct Case {
        const char* name;
        const char* script;
    };
    std::string sixteen_clicks = "wait 500ms\n";
    for (int i = 0; i < 16; ++i)
        sixteen_clicks += "click left 24 108\nscreenshot c" + std::to_string(10 + i) + ".png\n";
    sixteen_clicks += "key esc\n";
    const Case cases[] = {
        {"RGB toggled four times", R"(wait 500ms
click left 24 93
screenshot rgb1.png
click left 24 93
screenshot rgb2.png
click left 24 93
screenshot rgb3.png
click left 24 93
screenshot rgb4.png
wait 200ms
key esc
)"},
        {"16 clicks on Horizontal, each shown", sixteen_clicks.c_str()},
        {"60 keys left, 30 right, then a save", R"(wait 500ms
key space
wait 1s
key left 60
key right 30
wait 200ms
screenshot view.png
key esc
wait 300ms
click left 183 56
wait 300ms
type keys
key enter
wait 500ms
key esc
)"},
        {"31 keypad presses, then a save", R"(wait 500ms
key space
wait 1s
key kp_plus 31
wait 200ms
screenshot bright.png
key esc
wait 300ms
click left 183 56
wait 300ms
type bright
key enter
wait 500ms
key esc
)"},
    };
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BothRuns r = run_both_ways(server.display(), c.script);
        EXPECT_EQ(r.window_status, 0) << r.window_stderr;
        ASSERT_GE(r.headless.size(), 2u) << "a screenshot and a picture at least";
        std::vector<std::string> differ;
        for (const auto& [name, bytes] : r.headless) {
            const auto w = r.window.find(name);
            if (w == r.window.end() || w->second != bytes) differ.push_back(name);
        }
        EXPECT_TRUE(differ.empty()) << differ.size() << " of " << r.headless.size()
                                    << " files differ, the first " << differ.front();
        EXPECT_EQ(r.window.size(), r.headless.size());
    }
}

// A click the script gives while the window is still starting (at 500 ms) is taken, as it is
// headless: RGB is on in the screenshot after it.
TEST(WindowXvfbE2E, AScriptsEarlyClickIsTaken)
{
    REQUIRE_X_TOOLS();
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const BothRuns with = run_both_ways(server.display(), "wait 500ms\nclick left 24 93\n"
                                                          "wait 500ms\nscreenshot menu.png\n"
                                                          "key esc\n");
    ScratchDir plain;
    const FramegetRun without =
        run_frameget_script(plain, "wait 1100ms\nscreenshot menu.png\nkey esc\n");
    ASSERT_EQ(without.status, 0);
    ASSERT_EQ(with.headless.count("menu.png"), 1u);
    ASSERT_EQ(with.window.count("menu.png"), 1u) << with.window_stderr;
    EXPECT_NE(with.headless.at("menu.png"), read_file(plain / "menu.png")) << "the click shows";
    EXPECT_EQ(with.window.at("menu.png"), with.headless.at("menu.png"));
}
