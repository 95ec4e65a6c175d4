// Block fills in conventional memory: in one block where nothing wraps, and byte by byte
// where the offset wraps within its segment or the address at 1 MiB, to the same bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/memory.h"
#include "support/test_machine.h"

namespace {

TEST(MemoryFill, FillsWrapAsAFarPointerDoes)
{
    struct Case {
        Segment seg;
        std::uint16_t off;
        std::uint32_t count;
    };
    const Case cases[] = {
        {0x2000, 0x0010, 64000},  // nothing wraps
        {0x2000, 0xFFF0, 32},     // the offset wraps to 2000:0000
        {0xFFFF, 0x0008, 32},     // the address passes 1 MiB and wraps to 0
        {0x3000, 0x0000, 0x10000},
        {0x3000, 0x0001, 0x10000},  // a whole segment from offset 1: wraps by one byte
        {0x4000, 0x1234, 0},
    };
    for (const Case& c : cases) {
        TestMachine m;
        std::uint8_t* memory = m->memory.data();
        mem_fill(c.seg, c.off, 0xA5, c.count);
        // What a byte-by-byte fill writes, on a copy of the memory as it was.
        std::vector<std::uint8_t> want(1u << 20, 0);
        std::uint16_t o = c.off;
        for (std::uint32_t i = 0; i < c.count; ++i, ++o)
            want[((std::uint32_t{c.seg} << 4) + o) & 0xFFFFF] = 0xA5;
        for (std::uint32_t a = 0; a < (1u << 20); ++a) {
            if (want[a] != 0xA5) continue;
            ASSERT_EQ(memory[a], 0xA5) << std::hex << c.seg << ":" << c.off << " at " << a;
        }
        std::size_t filled = 0;
        for (std::uint32_t a = 0; a < (1u << 20); ++a) filled += memory[a] == 0xA5;
        EXPECT_EQ(filled, std::min<std::uint32_t>(c.count, 0x10000))
            << std::hex << c.seg << ":" << c.off;
    }
}

}  // namespace
