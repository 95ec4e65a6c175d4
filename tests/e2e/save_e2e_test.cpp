// Saving a picture as a user does it: the whole program headless from a script, the live
// view's screenshot against the saved PCX as two independent decoders read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ppm.h"
#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

bool have_decoders()
{
    return std::system("command -v pcxtoppm >/dev/null 2>&1") == 0 &&
           std::system("command -v pngtopnm >/dev/null 2>&1") == 0 &&
           std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t at(int x, int y) const
    {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
        return bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    }
};

// Reads a binary PPM (P6, maxval 255) as the netpbm tools write it.
bool read_ppm(const fs::path& path, Rgb& out)
{
    PpmImage ppm;
    if (!read_ppm_file(path, ppm)) return false;
    out.width = ppm.width;
    out.height = ppm.height;
    out.bytes = std::move(ppm.rgb);
    return true;
}

bool netpbm(const std::string& tool, const fs::path& in, const fs::path& ppm, Rgb& out)
{
    const std::string command =
        tool + " '" + in.string() + "' > '" + ppm.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && read_ppm(ppm, out);
}

bool pil(const fs::path& in, const fs::path& raw, Rgb& out)
{
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes()); print(*im.size)\" '" +
        in.string() + "' '" + raw.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    if (std::fscanf(p, "%d %d", &out.width, &out.height) != 2) out.width = 0;
    if (pclose(p) != 0 || out.width == 0) return false;
    std::ifstream bytes(raw, std::ios::binary);
    out.bytes.assign(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>());
    return out.bytes.size() == 3u * out.width * out.height;
}

// Screen and file show the same picture when every screen colour stands for one file colour
// and back again, the live view's surround for the file's white, and the greys keep their
// order from light to dark. The pointer's corner is left out.
// surround_x: a column of the surround (the picture is 256 of the 320 columns wide).
void expect_same_picture(const Rgb& screen, const Rgb& file, int surround_x, const char* what)
{
    ASSERT_EQ(screen.width, 320) << what;
    ASSERT_EQ(screen.height, 200) << what;
    ASSERT_EQ(file.width, 320) << what;
    ASSERT_EQ(file.height, 200) << what;
    std::map<std::uint32_t, std::uint32_t> to_file, to_screen;
    int clashes = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x >= 296 && y >= 176) continue;
            const std::uint32_t s = screen.at(x, y), f = file.at(x, y);
            if (to_file.emplace(s, f).first->second != f) ++clashes;
            if (to_screen.emplace(f, s).first->second != s) ++clashes;
        }
    EXPECT_EQ(clashes, 0) << what << ": the file shows another picture";
    const std::uint32_t surround = screen.at(surround_x, 0);
    EXPECT_EQ(to_file[surround], 0xFFFFFFu) << what << ": the surround is not white";
    // Greys from light to dark on the screen are greys from light to dark in the file.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> greys;
    for (const auto& [s, f] : to_file)
        if (s != surround) greys.emplace_back(f & 0xFF, s & 0xFF);
    std::sort(greys.begin(), greys.end());
    for (std::size_t i = 1; i < greys.size(); ++i)
        EXPECT_LT(greys[i - 1].second, greys[i].second) << what << ": grey " << greys[i].first;
    EXPECT_GT(greys.size(), 30u) << what << ": the pattern shows many greys";
}

struct SaveCase {
    const char* name;
    std::string view_keys;  // script lines run in the live view before the screenshot
    bool horizontal;
    int surround_x;
};

}  // namespace

TEST(SaveE2E, SavedPictureIsWhatTheLiveViewShowed)
{
    if (!have_decoders()) GTEST_SKIP() << "needs netpbm and python3-pil";
    const SaveCase cases[] = {
        {"START", "", false, 0},
        {"MOVED", "key kp_plus 6\nkey right 20\nkey down 40\n", false, 10},
        {"RIGHT", "key right 31\nkey up 8\n", false, 0},
        {"TURNED", "key kp_plus 3\nkey left 33\nkey up 8\n", true, 300},
        {"TURNED2", "key right 40\nkey down 60\n", true, 0},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::ostringstream script;
        script << "wait 500ms\n";
        if (c.horizontal) script << "click left 24 109\nwait 100ms\n";
        script << "key space\nwait 2s\n"
               << c.view_keys << "wait 200ms\nmove 318 198\n"
               << "screenshot live.png\nkey esc\nwait 500ms\nclick left 183 56\nwait 200ms\n"
               << "type " << c.name
               << "\nkey enter\nwait 1s\nscreenshot menu.png\nkey esc\nwait 2s\n";
        const FramegetRun run = run_frameget_script(dir, script.str());
        ASSERT_TRUE(run.status == 0 || run.status == 75) << c.name << ": " << run.stderr_text;
        const fs::path pcx = dir / (std::string(c.name) + ".PCX");
        ASSERT_TRUE(fs::exists(pcx)) << c.name;
        Rgb screen, by_netpbm, by_pil;
        ASSERT_TRUE(netpbm("pngtopnm", dir / "live.png", dir / "live.ppm", screen)) << c.name;
        ASSERT_TRUE(netpbm("pcxtoppm", pcx, dir / "netpbm.ppm", by_netpbm)) << c.name;
        ASSERT_TRUE(pil(pcx, dir / "pil.rgb", by_pil)) << c.name;
        EXPECT_TRUE(by_netpbm.bytes == by_pil.bytes) << c.name << ": the decoders disagree";
        expect_same_picture(screen, by_netpbm, c.surround_x, c.name);
        const auto size = fs::file_size(pcx);
        EXPECT_GE(size, 128u + 897) << c.name;
        EXPECT_LE(size, 52'000u + 897) << c.name;
    }
}

// A name with a space is refused by the file system: nothing is written, the error sprite
// shows during the pause after the tones, and the menu comes back; the run is told of it.
TEST(SaveE2E, RefusedNameShowsTheErrorAndWritesNothing)
{
    if (!have_decoders()) GTEST_SKIP() << "needs netpbm and python3-pil";
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir, "wait 500ms\nscreenshot before.png\nclick left 183 56\nwait 200ms\ntype a b\n"
             "key enter\nwait 600ms\nscreenshot error.png\nwait 2s\nscreenshot after.png\n"
             "key esc\nwait 2s\n");
    EXPECT_EQ(run.status, 73) << run.stderr_text;
    EXPECT_EQ(run.stderr_text, "frameget: A B.PCX not saved: not a DOS file name\n");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension().string(), ".PCX") << e.path();
    Rgb before, error, after;
    ASSERT_TRUE(netpbm("pngtopnm", dir / "before.png", dir / "before.ppm", before));
    ASSERT_TRUE(netpbm("pngtopnm", dir / "error.png", dir / "error.ppm", error));
    ASSERT_TRUE(netpbm("pngtopnm", dir / "after.png", dir / "after.ppm", after));
    int changed = 0;
    for (int y = 120; y < 130; ++y)
        for (int x = 90; x < 130; ++x) changed += error.at(x, y) != before.at(x, y);
    EXPECT_GT(changed, 20) << "the error sprite at (90, 120)";
    int left_over = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            // The pointer: at the centre before, on the box after.
            if (!(x >= 176 && x < 200 && y >= 50 && y < 76) &&
                !(x >= 158 && x < 182 && y >= 98 && y < 122))
                left_over += after.at(x, y) != before.at(x, y);
    EXPECT_EQ(left_over, 0) << "the menu is redrawn whole";
}

// The save command picks its writer by the RGB option at the time of the save, not by the
// mode the picture was captured in: a single capture saved with RGB on is a TGA picture,
// and with RGB off again a PCX picture, under the same typed name.
TEST(SaveModeE2E, TheRgbOptionAtSaveTimeChoosesTheWriter)
{
    ScratchDir dir;
    // A single capture; RGB on, save; RGB off, save; quit.
    const FramegetRun run = run_frameget_script(
        dir, "wait 500ms\nkey space\nwait 2s\nkey esc\nwait 500ms\n"
             "click left 24 93\nwait 200ms\nclick left 183 56\nwait 200ms\ntype mixed\n"
             "key enter\nwait 1s\n"
             "click left 24 93\nwait 200ms\nclick left 183 56\nwait 200ms\ntype mixed\n"
             "key enter\nwait 1s\nkey esc\nwait 3s\n");
    ASSERT_EQ(run.status, 0) << run.stderr_text;

    const std::string tga = read_file(dir / "MIXED.TGA");
    ASSERT_EQ(tga.size(), 192'018u);
    EXPECT_EQ(tga[2], 2) << "uncompressed true-colour";
    EXPECT_EQ(static_cast<unsigned char>(tga[16]), 24u);

    const std::string pcx = read_file(dir / "MIXED.PCX");
    ASSERT_GE(pcx.size(), 128u + 897);
    EXPECT_EQ(pcx[0], 0x0A);
    EXPECT_EQ(pcx[1], 5);
    EXPECT_EQ(pcx[pcx.size() - 769], 0x0C) << "the palette block ends the file";
    int pictures = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        pictures += e.path().extension() == ".PCX" || e.path().extension() == ".TGA";
    EXPECT_EQ(pictures, 2);
}
