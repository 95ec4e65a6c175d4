// Start-up with the loaders on the real program: the message and the exit code of each
// library failure, and a run on any readable menu picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/run_frameget.h"
#include "support/sprite_library_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ResourcesStartUpE2E, LibraryFailuresEndTheProgramWithTheirCode)
{
    const std::string message = "** File FRAMEGET.GLB not found! **";
    std::vector<Entry> big;  // 255 x 200 pixels: 3,190 paragraphs, so only one fits
    for (int k = 0; k < 13; ++k) big.push_back(make_entry(255, 200, k, k % 2 == 1));
    std::vector<Entry> small;
    for (int k = 0; k < 13; ++k) small.push_back(make_entry(8, 8, k, false));
    Bytes truncated = library_file(small);
    truncated.resize(1026 + 13 * 5);
    const struct {
        const char* what;
        Bytes file;
        int status;
    } cases[] = {
        {"sprites too big", library_file(big), 2},
        {"truncated", truncated, 1},
        {"empty", {}, 1},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        // The data files come as a pair: the menu picture is read from here too.
        write_file(dir / "FRAMEGET.GLB", c.file);
        std::filesystem::copy_file(std::filesystem::path(FRAMEGET_DATA_DIR) / "FRAMEGET.MNU",
                                   dir / "FRAMEGET.MNU");
        const FramegetRun run = run_frameget_script(dir, "wait 300ms\n", {"--source=none"});
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(message), std::string::npos) << c.what << "\n"
                                                                    << run.stderr_text;
    }
}

TEST(ResourcesStartUpE2E, AnyReadableMenuPictureLetsTheProgramRun)
{
    // The loader checks nothing in the file: garbage, an empty file and a header alone
    // all load (what they do not fill is black) and the menu runs until Esc.
    std::mt19937 rng(7);
    Bytes garbage(5000);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(rng());
    const Bytes files[] = {garbage, {}, Bytes(128, 0x0A)};
    for (const Bytes& f : files) {
        ScratchDir dir;
        write_file(dir / "FRAMEGET.MNU", f);
        std::filesystem::copy_file(std::filesystem::path(FRAMEGET_DATA_DIR) / "FRAMEGET.GLB",
                                   dir / "FRAMEGET.GLB");
        const FramegetRun run =
            run_frameget_script(dir, "wait 300ms\nkey esc\nwait 1s\n", {"--source=none"});
        EXPECT_EQ(run.status, 0) << f.size() << " bytes\n" << run.stderr_text;
    }
}

}  // namespace
