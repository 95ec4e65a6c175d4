// The whole program as its users meet it: the road of a typical capture, and every command
// of the menu in each mode, run headless from scripts and judged by files, screenshots,
// sound and exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_frameget.h"
#include "support/screenshot.h"
#include "support/sound_analysis.h"

namespace {

// A picture file decoded by netpbm into a PNG we can read back.
Shot decode_with_netpbm(const ScratchDir& dir, const std::string& file, const char* tool)
{
    const std::string png = (dir / (file + ".decoded.png")).string();
    const std::string cmd = std::string(tool) + " '" + (dir / file).string() +
                            "' 2>/dev/null | pnmtopng > '" + png + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return Shot{};
    return read_shot(png);
}

bool have_netpbm()
{
    return std::system("command -v pcxtoppm tgatoppm pnmtopng >/dev/null 2>&1") == 0;
}

constexpr int view_x_after_three_rights = 36;

TEST(AcceptanceE2E, TheRoadOfATypicalCapture)
{
    if (!have_netpbm()) GTEST_SKIP() << "netpbm is not installed";
    ScratchDir dir;
    const FramegetRun run =
        run_frameget_script(dir,
                            "wait 300ms\n"
                            "screenshot menu_before.png\n"
                            "key space\n"  // the live view; the first entry acquires
                            "wait 1200ms\n"
                            "key space\n"  // a new capture
                            "wait 500ms\n"
                            "key right 3\n"    // move it
                            "key kp_plus 4\n"  // brighten it
                            "wait 200ms\n"
                            "screenshot live.png\n"
                            "key esc\n"  // back to the menu
                            "wait 300ms\n"
                            "screenshot menu_after.png\n"
                            "click left 183 56\n"  // Save Picture
                            "type road\n"
                            "key enter\n"
                            "wait 600ms\n"
                            "key esc\n"  // quit
                            "wait 300ms\n",
                            {"--record-audio=road.wav"});
    ASSERT_EQ(run.status, 0) << run.stderr_text;

    // The menu comes back fully redrawn, as it first appeared.
    const Shot before = read_shot(dir / "menu_before.png"),
               after = read_shot(dir / "menu_after.png");
    EXPECT_EQ(whole_diff(before, after), 0);

    // The saved picture is what the live view showed, on white instead of the surround.
    const Shot live = read_shot(dir / "live.png");
    const Shot saved = decode_with_netpbm(dir, "ROAD.PCX", "pcxtoppm");
    ASSERT_EQ(saved.width, 320);
    ASSERT_EQ(saved.height, 200);
    const int px = 160, py = 100;  // the pointer rests here (hot spot 1, 1), over the picture
    int mismatches = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (x >= px - 1 && x < px + 15 && y >= py - 1 && y < py + 15) continue;
            const bool picture =
                x >= view_x_after_three_rights && x < view_x_after_three_rights + 256;
            const std::uint32_t s = saved.at(x, y);
            if (!picture) {
                mismatches += s != 0xFFFFFF;
                continue;
            }
            // The screen's 6-bit DAC greys and the file's 8-bit greys agree within 3 levels.
            const int a = static_cast<int>(live.at(x, y) & 0xFF), b = static_cast<int>(s & 0xFF);
            mismatches += std::abs(a - b) > 3;
        }
    }
    EXPECT_EQ(mismatches, 0);

    // The first thing heard after the key is the capture mode's 2,000 Hz click.
    if (!have_sox()) GTEST_SKIP() << "sox is not installed";
    const auto samples = decode_with_sox(dir / "road.wav");
    const auto tones = tones_heard(samples);
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(
        frequency_between(samples, tones[0].start_s, tones[0].start_s + tones[0].length_ms / 1000),
        2000, 20);
    EXPECT_NEAR(tones[0].length_ms, 10, 1);
}

struct ModeCase {
    bool sequence, rgb, horizontal;
    std::vector<std::pair<std::string, std::uintmax_t>> files;  // name, size (0: any)
};

std::string mode_script(const ModeCase& c)
{
    std::string s = "wait 300ms\n";
    if (c.sequence) s += "click left 25 72\n";
    if (c.rgb) s += "click left 25 93\n";
    if (c.horizontal) s += "click left 25 109\n";
    s += "move 250 185\nwait 50ms\nscreenshot options.png\n";
    s += "click left 25 181\nwait 300ms\nscreenshot help.png\nkey space\nwait 300ms\n";  // help and
                                                                                         // back
    s += "move 250 185\nwait 50ms\nscreenshot after_help.png\n";
    s += "key c\nwait 200ms\n";  // the live view
    if (c.sequence) s += "type seq\nkey enter\n";
    s += "wait 1200ms\n";
    if (c.sequence && !c.rgb)
        s += "key space\nwait 400ms\nkey space\nwait 400ms\nkey esc\nwait 300ms\n";
    if (c.sequence && c.rgb)
        s += "key space\nwait 100ms\nkey space 3\nwait 1500ms\nkey esc\nwait 300ms\n";
    if (!c.sequence && c.rgb)
        s += "key space\nwait 100ms\nkey space 3\nwait 1000ms\nkey esc\nwait 300ms\n";
    if (!c.sequence && !c.rgb) s += "key space\nwait 500ms\nkey esc\nwait 300ms\n";
    if (!c.sequence) s += "click left 183 56\ntype one\nkey enter\nwait 800ms\n";
    s += "key esc\nwait 300ms\n";
    return s;
}

TEST(AcceptanceE2E, EveryCommandInEachMode)
{
    const std::uintmax_t tga = 192'018;
    const ModeCase cases[] = {
        {false, false, false, {{"ONE.PCX", 0}}},
        {false, false, true, {{"ONE.PCX", 0}}},
        {false, true, false, {{"ONE.TGA", tga}}},
        {false, true, true, {{"ONE.TGA", tga}}},
        {true, false, false, {{"SEQ000.PCX", 0}, {"SEQ001.PCX", 0}}},
        {true, false, true, {{"SEQ000.PCX", 0}, {"SEQ001.PCX", 0}}},
        {true, true, false, {{"SEQ000.TGA", tga}}},
        {true, true, true, {{"SEQ000.TGA", tga}}},
    };
    for (const ModeCase& c : cases) {
        const std::string label = std::string(c.sequence ? "sequence" : "single") +
                                  (c.rgb ? " rgb" : "") + (c.horizontal ? " horizontal" : "");
        ScratchDir dir;
        const FramegetRun run = run_frameget_script(dir, mode_script(c));
        EXPECT_EQ(run.status, 0) << label << ": " << run.stderr_text;
        std::size_t pictures = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string ext = e.path().extension().string();
            pictures += ext == ".PCX" || ext == ".TGA";
        }
        EXPECT_EQ(pictures, c.files.size()) << label;
        for (const auto& [name, size] : c.files) {
            ASSERT_TRUE(std::filesystem::exists(dir / name)) << label << ": " << name;
            if (size) {
                EXPECT_EQ(std::filesystem::file_size(dir / name), size) << label << ": " << name;
            }
            if (have_netpbm()) {
                const bool is_tga = name.ends_with(".TGA");
                const Shot decoded =
                    decode_with_netpbm(dir, name, is_tga ? "tgatoppm" : "pcxtoppm");
                EXPECT_EQ(decoded.width, 320) << label << ": " << name;
                EXPECT_EQ(decoded.height, 200) << label << ": " << name;
            }
        }
        // The help screen is text mode; afterwards the menu shows the options as they were.
        EXPECT_EQ(read_shot(dir / "help.png").width, 640) << label;
        EXPECT_EQ(whole_diff(read_shot(dir / "options.png"), read_shot(dir / "after_help.png")), 0)
            << label;
    }
}

}  // namespace
