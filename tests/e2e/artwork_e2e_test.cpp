// The real binary at start-up: its first screen is the committed menu picture in its own
// palette, with the radio pair drawn from the committed sprites.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "support/loaded_artwork.h"
#include "support/ppm.h"
#include "support/run_frameget.h"

TEST(ArtworkE2E, StartUpShowsTheMenuPictureInItsPalette)
{
    if (std::system("command -v pngtopnm > /dev/null 2>&1") != 0) GTEST_SKIP() << "no pngtopnm";
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir, "wait 300ms\nscreenshot shot.png\nkey esc\nwait 1s\n", {"--source=none"});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    const std::string cmd = "pngtopnm '" + (dir / "shot.png").string() + "' > '" +
                            (dir / "shot.ppm").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << run.stderr_text;
    PpmImage shot;
    ASSERT_TRUE(read_ppm_file(dir / "shot.ppm", shot));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    const std::vector<std::uint8_t>& rgb = shot.rgb;
    const LoadedArtwork art = load_artwork();
    ASSERT_TRUE(art.loaded_menu);
    ASSERT_EQ(art.sprite_code, 0);
    const auto& sprites = art.sprites;
    const auto& dac = art.dac;

    // The menu entry draws the radio pair: single ticked, sequence not.
    std::array<std::uint8_t, 64000> want = art.menu;
    for (const auto& [k, bx, by] : {std::tuple{0, 19, 67}, {1, 19, 51}})
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (sprites[k].at(x, y) != 0xFF)
                    want[(by + y) * 320 + bx + x] = sprites[k].at(x, y);
    int compared = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (x >= 150 && x < 180 && y >= 90 && y < 120) continue;  // where the pointer may be
            const Rgb6 c = dac[want[y * 320 + x]];
            const std::uint8_t* got = &rgb[3 * (y * 320 + x)];
            ASSERT_EQ(got[0] >> 2, c.r) << x << "," << y;
            ASSERT_EQ(got[1] >> 2, c.g) << x << "," << y;
            ASSERT_EQ(got[2] >> 2, c.b) << x << "," << y;
            ++compared;
        }
    EXPECT_EQ(compared, 64000 - 900);
}
