// Colour captures and sequences as a user makes them: the whole program headless from a
// script, with the pattern camera behind the digitiser and the filter wheel turned by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/cameras/camera_kinds.h"
#include "support/ppm.h"
#include "support/run_frameget.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;

namespace {

// netpbm's decoder, independent of ours: the picture as 320 x 200 RGB triples.
bool tgatoppm(const fs::path& tga, std::vector<std::uint8_t>& rgb)
{
    PpmImage ppm;
    if (!read_ppm_from_command("tgatoppm '" + tga.string() + "' 2>/dev/null", ppm) ||
        ppm.width != 320 || ppm.height != 200)
        return false;
    rgb = std::move(ppm.rgb);
    return true;
}

bool have_tgatoppm()
{
    return std::system("command -v tgatoppm >/dev/null 2>&1") == 0;
}

// Menu places: the radio pair and the options at x 24, the save box.
const char* const select_sequence = "click left 24 72\n";
const char* const turn_rgb_on = "click left 24 93\n";
const char* const click_save = "click left 183 56\n";

}  // namespace

TEST(SequenceE2E, ColourCaptureThroughTheFilterWheelMatchesTheCamera)
{
    if (!have_tgatoppm()) GTEST_SKIP() << "tgatoppm is not installed";
    ScratchDir dir;
    // Single mode with RGB on: the first entry acquires by itself; Space asks for the colour
    // capture, and each prompt is answered after turning the wheel. Then the save command
    // writes the planes as RGB.TGA.
    const std::string script = std::string("wait 500ms\n") + turn_rgb_on +
                               "key space\nwait 1s\n"
                               "key space\nwait 300ms\n"
                               "filter red\nkey space\nwait 1s\n"
                               "filter green\nkey space\nwait 1s\n"
                               "filter blue\nkey space\nwait 1s\n"
                               "key esc\nwait 1s\n" +
                               click_save +
                               "wait 300ms\ntype rgb\nkey enter\nwait 1s\n"
                               "key esc\nwait 2s\n";
    const FramegetRun run = run_frameget_script(dir, script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(fs::exists(dir / "RGB.TGA"));
    EXPECT_EQ(fs::file_size(dir / "RGB.TGA"), 192'018u);

    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(tgatoppm(dir / "RGB.TGA", rgb));
    // The raw file says the same as the decoder (blue, green, red after the 18-byte header).
    const auto file = file_bytes(dir / "RGB.TGA");
    for (std::size_t i = 0; i < 64'000; ++i) {
        ASSERT_EQ(file[18 + 3 * i + 2], rgb[3 * i]) << i;
        ASSERT_EQ(file[18 + 3 * i], rgb[3 * i + 2]) << i;
    }

    // The camera's own picture through each filter, where it does not move: pixels that
    // stay the same in grabs every 97 ms over the first 20 s of machine time, which the
    // run lies within. The picture shows frame rows 8 on (view_row 8) from screen column
    // 33 (view_x 33).
    const auto camera = open_camera("pattern");
    const Filter filters[3] = {Filter::red, Filter::green, Filter::blue};
    CameraFrame still[3], grab;
    std::vector<bool> moves(256 * 256, false);
    for (int f = 0; f < 3; ++f) camera->grab(0, filters[f], still[f]);
    for (std::uint64_t ms = 97; ms < 20'000; ms += 97) {
        for (int f = 0; f < 3; ++f) {
            camera->grab(ms * 1'193'182 / 1000, filters[f], grab);
            for (std::size_t i = 0; i < grab.size(); ++i)
                if (grab[i] != still[f][i]) moves[i] = true;
        }
    }
    int wrong = 0, black_wrong = 0, compared = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* px = &rgb[(static_cast<std::size_t>(y) * 320 + x) * 3];
            if (x < 33 || x >= 33 + 256) {
                black_wrong += px[0] != 0 || px[1] != 0 || px[2] != 0;
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(y + 8) * 256 + (x - 33);
            for (int k = 0; k < 3; ++k) {
                if (moves[at]) continue;
                const std::uint8_t want = still[k][at];
                ++compared;
                // Six bits a level, four steps apart: the camera's value with its low two
                // bits dropped.
                const int diff = int{want} - int{px[k]};
                if ((diff < 0 || diff > 3 || px[k] % 4 != 0) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": camera "
                                  << int{want} << ", file " << int{px[k]};
            }
        }
    }
    EXPECT_GT(compared, 3 * 256 * 120) << "most of the picture stands still";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(black_wrong, 0);
    // The colour bars come out as colours: the yellow bar has red and green but no blue.
    const std::uint8_t* yellow = &rgb[(10 * 320 + 33 + 40) * 3];
    EXPECT_EQ(yellow[0], 252);
    EXPECT_EQ(yellow[1], 252);
    EXPECT_EQ(yellow[2], 0);
}

TEST(SequenceE2E, AThousandPlainPicturesThenTheNextCaptureEndsTheSequence)
{
    ScratchDir dir;
    std::ostringstream script;
    script << "wait 500ms\n"
           << select_sequence << "key space\nwait 300ms\n"
           << "type abcde\nkey enter\nwait 1s\n";
    // 1001 captures: 000 to 999 written, then the one shown as 1000 ends the sequence.
    for (int i = 0; i < 1001; ++i) script << "key space\nwait 150ms\n";
    // Back at the menu, so Esc quits with status 0; still in the sequence it would only
    // cancel it, and the script would run out.
    script << "wait 1s\nkey esc\nwait 2s\n";
    const FramegetRun run = run_frameget_script(dir, script.str());
    EXPECT_EQ(run.status, 0) << run.stderr_text;

    int pictures = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        pictures += e.path().extension() == ".PCX";
    EXPECT_EQ(pictures, 1000);
    char name[16];
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "ABCDE%03d.PCX", n);
        if (!fs::exists(dir / name)) ADD_FAILURE() << name << " missing";
    }
    EXPECT_TRUE(fs::exists(dir / "ABCDE042.PCX"));
    EXPECT_FALSE(fs::exists(dir / "ABCDE1000.PCX"));
    // Each capture is a new picture: the pattern's time code moves on.
    EXPECT_NE(file_bytes(dir / "ABCDE000.PCX"), file_bytes(dir / "ABCDE001.PCX"));
}

TEST(SequenceE2E, ColourSequenceWritesNumberedTgaPicturesAndEscLeaves)
{
    ScratchDir dir;
    // Two sets of three passes, a go between them, then Esc in the waiting state.
    const std::string script = std::string("wait 500ms\n") + select_sequence + turn_rgb_on +
                               "key space\nwait 300ms\ntype cat\nkey enter\nwait 1s\n"
                               "key space\nwait 300ms\n"
                               "key space\nwait 300ms\nkey space\nwait 300ms\nkey space\nwait 1s\n"
                               "key space\nwait 300ms\n"
                               "key space\nwait 300ms\nkey space\nwait 300ms\nkey space\nwait 1s\n"
                               "screenshot waiting.png\n"
                               "key esc\nwait 1s\nscreenshot menu.png\nkey esc\nwait 2s\n";
    const FramegetRun run = run_frameget_script(dir, script);
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    std::vector<std::string> tga;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".TGA") tga.push_back(e.path().filename().string());
    std::sort(tga.begin(), tga.end());
    EXPECT_EQ(tga, (std::vector<std::string>{"CAT000.TGA", "CAT001.TGA"}));
    for (const auto& name : tga) {
        EXPECT_EQ(fs::file_size(dir / name), 192'018u) << name;
        std::vector<std::uint8_t> rgb;
        if (have_tgatoppm()) {
            EXPECT_TRUE(tgatoppm(dir / name, rgb)) << name;
        }
    }
}

TEST(SequenceE2E, CancelledPrefixPromptReturnsToTheMenuWithoutACapture)
{
    ScratchDir dir;
    // Esc at the prefix prompt, then at the menu Esc quits.
    const std::string script = std::string("wait 500ms\n") + select_sequence +
                               "key space\nwait 300ms\ntype ab\nkey esc\nwait 1s\n"
                               "screenshot menu.png\nkey esc\nwait 2s\n";
    const FramegetRun run = run_frameget_script(dir, script);
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".PCX") << e.path();
}

// Every way out of a sequence or a colour capture ends on the menu exactly as it was drawn
// before capture mode began: the whole program headless, screenshots compared.
TEST(SequenceWaysOutE2E, EachEndsOnTheMenuAsItWasBefore)
{
    const std::string select_sequence = "click left 24 72\n";
    const std::string turn_rgb_on = "click left 24 93\n";
    const std::string accept_cat = "key space\nwait 300ms\ntype cat\nkey enter\nwait 1s\n";
    struct Case {
        const char* what;
        std::string settings;  // menu clicks before capture mode; the pointer stays there
        std::string in_capture;
        const char* picture;  // a picture that must have been written, or none
    };
    const Case cases[] = {
        {"prefix prompt cancelled", select_sequence,
         "key space\nwait 300ms\ntype ab\nkey esc\nwait 1s\n", nullptr},
        {"plain sequence, Esc while waiting", select_sequence,
         accept_cat + "key space\nwait 500ms\nkey esc\nwait 1s\n", "CAT000.PCX"},
        {"plain sequence, right button while waiting", select_sequence,
         accept_cat + "key space\nwait 500ms\nclick right\nwait 1s\n", "CAT000.PCX"},
        {"colour sequence, Esc while waiting", select_sequence + turn_rgb_on,
         accept_cat + "key space\nwait 300ms\n" + "key space\nwait 300ms\n" +
             "key space\nwait 300ms\nkey space\nwait 1s\nkey esc\nwait 1s\n",
         "CAT000.TGA"},
        {"colour sequence, cancelled at the green prompt", select_sequence + turn_rgb_on,
         accept_cat + "key space\nwait 300ms\nkey space\nwait 300ms\nkey esc\nwait 1s\n", nullptr},
        {"single colour capture, cancelled at the blue prompt", turn_rgb_on,
         "key space\nwait 1s\nkey space\nwait 300ms\nkey space\nwait 300ms\n"
         "key space\nwait 300ms\nclick right\nwait 1s\n",
         nullptr},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string script = "wait 500ms\n" + c.settings + "wait 300ms\n" +
                                   "screenshot before.png\n" + c.in_capture +
                                   "screenshot after.png\nkey esc\nwait 2s\n";
        const FramegetRun run = run_frameget_script(dir, script);
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.stderr_text;
        const Shot before = read_shot(dir / "before.png"), after = read_shot(dir / "after.png");
        ASSERT_EQ(before.width, 320) << c.what;
        EXPECT_EQ(whole_diff(before, after), 0) << c.what;
        int pictures = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            pictures += e.path().extension() == ".PCX" || e.path().extension() == ".TGA";
        EXPECT_EQ(pictures, c.picture ? 1 : 0) << c.what;
        if (c.picture) {
            EXPECT_TRUE(fs::exists(dir / c.picture)) << c.what;
        }
    }
}

namespace {

// A script where {red}, {green}, {blue} and {none} stand where a user turns the wheel.
std::string wheel_script(std::string text, bool by_hand)
{
    const std::pair<const char*, const char*> turns[] = {{"{red}", "filter red\n"},
                                                         {"{green}", "filter green\n"},
                                                         {"{blue}", "filter blue\n"},
                                                         {"{none}", "filter none\n"}};
    for (const auto& [mark, line] : turns)
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, std::string(mark).size(), by_hand ? line : "");
    return text;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pictures_in(const ScratchDir& dir)
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".TGA" || e.path().extension() == ".PCX")
            out.emplace_back(e.path().filename().string(), file_bytes(e.path()));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The automatic wheel turns at each colour prompt and back after the passes: its files are
// those of a user who turns the wheel by hand, and without either the colour is lost.
TEST(SequenceE2E, TheAutomaticWheelGivesTheFilesOfTurningItByHand)
{
    const std::string single =
        std::string("wait 500ms\n") + turn_rgb_on +
        "key space\nwait 1s\nkey space\nwait 300ms\n"
        "{red}key space\nwait 1s\n{green}key space\nwait 1s\n{blue}key space\nwait 1s\n"
        "key esc\nwait 1s\n{none}" +
        click_save + "wait 300ms\ntype rgb\nkey enter\nwait 1s\n" + turn_rgb_on +
        "wait 300ms\nkey space\nwait 1s\nkey space\nwait 1s\nkey esc\nwait 1s\n" + click_save +
        "wait 300ms\ntype grey\nkey enter\nwait 1s\nkey esc\nwait 2s\n";
    const std::string sequence =
        std::string("wait 500ms\n") + select_sequence + turn_rgb_on +
        "key space\nwait 300ms\ntype cat\nkey enter\nwait 1s\nkey space\nwait 300ms\n"
        "{red}key space\nwait 300ms\n{green}key space\nwait 300ms\n{blue}key space\nwait 1s\n"
        "key space\nwait 300ms\n"
        "{red}key space\nwait 300ms\n{green}key space\nwait 300ms\n{blue}key space\nwait 1s\n"
        "key esc\nwait 1s\n{none}key esc\nwait 2s\n";
    for (const std::string& text : {single, sequence}) {
        ScratchDir by_hand, automatic, neither;
        ASSERT_EQ(run_frameget_script(by_hand, wheel_script(text, true)).status, 0);
        ASSERT_EQ(
            run_frameget_script(automatic, wheel_script(text, false), {"--auto-filter"}).status, 0);
        ASSERT_EQ(run_frameget_script(neither, wheel_script(text, false)).status, 0);
        const auto want = pictures_in(by_hand);
        ASSERT_GE(want.size(), 2u);
        EXPECT_EQ(pictures_in(automatic), want);
        const auto grey = pictures_in(neither);
        EXPECT_NE(grey, want) << "the colour planes need the wheel";
    }
}
