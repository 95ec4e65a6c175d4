// The save command picks its writer by the RGB option at the time of the save, not by the
// mode the picture was captured in: a single capture saved with RGB on is a TGA picture,
// and with RGB off again a PCX picture, under the same typed name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_frameget.h"

namespace fs = std::filesystem;

TEST(SaveModeE2e, TheRgbOptionAtSaveTimeChoosesTheWriter)
{
    if (!fs::exists(fs::path(FRAMEGET_DATA_DIR) / "FRAMEGET.MNU") ||
        !fs::exists(fs::path(FRAMEGET_DATA_DIR) / "FRAMEGET.GLB"))
        GTEST_SKIP() << "data/FRAMEGET.MNU and data/FRAMEGET.GLB are not there yet";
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
