// The PCX writer's bounds: the largest image data a frame can give (no two neighbours
// equal) and the file reaching the disk in exactly three writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/app_state.h"
#include "pictures/pcx_writer.h"
#include "platform/memory.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Neighbours in a row always differ; both values stay singles below 0xC0 after the boost.
void fill_frame_alternating()
{
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            poke8(app.frame_buf, static_cast<std::uint16_t>(r * 256 + c),
                  static_cast<std::uint8_t>((c + r) % 2 ? 0x50 : 0x40));
}

}  // namespace

// Every picture byte a single: 256 bytes a row and at most 4 for the white margins, 260 a
// row, 52,000 in all; the image data is one write, so header, data and palette are three.
TEST(PcxWriterBounds, AFrameWithoutRunsGivesTheLargestFileInThreeWrites)
{
    TestMachine m;
    m.allocate_work_buffers();
    fill_frame_alternating();
    struct Case {
        std::uint16_t view_x;
        Bytes left, right;  // the white margins' codes
    };
    const Case cases[] = {
        {33, {0xE1, 0xFF}, {0xDF, 0xFF}},
        {0, {}, {0xFF, 0xFF, 0xC1, 0xFF}},
        {1, {0xC1, 0xFF}, {0xFF, 0xFF}},
        {64, {0xFF, 0xFF, 0xC1, 0xFF}, {}},
    };
    for (const auto& c : cases) {
        app.view_x = c.view_x;
        app.view_row = 8;
        app.boost = 1;
        m->files.faults().fail_write_number = 3;  // a fourth write would fail the save
        ASSERT_TRUE(write_pcx("BIG.PCX")) << c.view_x;
        m->files.faults().fail_write_number = -1;
        const Bytes file = file_bytes(m.dir() / "BIG.PCX");
        ASSERT_EQ(file.size(), 128u + 52'000 + 769) << c.view_x;
        for (int y = 0; y < 200; ++y) {
            Bytes want = c.left;
            for (int col = 0; col < 256; ++col) want.push_back((col + y + 8) % 2 ? 0x4F : 0x3F);
            want.insert(want.end(), c.right.begin(), c.right.end());
            const auto at = file.begin() + 128 + 260 * y;
            ASSERT_EQ(Bytes(at, at + 260), want) << "view_x " << c.view_x << " row " << y;
        }
        EXPECT_EQ(file[128 + 52'000], 0x0C);
    }
    EXPECT_EQ(m->files.open_count(), 0);
}
