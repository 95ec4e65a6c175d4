// Block fills, copies, translations, reads and writes in conventional memory: the same bytes as the
// byte-by-byte forward loop they stand for, where blocks wrap a segment, the 1 MiB, or
// overlap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "support/test_machine.h"

namespace {

struct BlockCase {
    Segment dst_seg;
    std::uint16_t dst_off;
    Segment src_seg;
    std::uint16_t src_off;
    std::uint32_t count;
};

// Start of the 1 MiB filled with a known pattern, so every copy moves distinct bytes.
void fill_pattern(std::vector<std::uint8_t>& reference)
{
    reference.assign(memory_bytes, 0);
    for (std::uint32_t i = 0; i < memory_bytes; ++i) {
        reference[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        platform_detail::memory[i] = reference[i];
    }
}

std::uint32_t at(Segment seg, std::uint16_t off)
{
    return platform_detail::linear(seg, off);
}

const BlockCase cases[] = {
    {0x2000, 0, 0x3000, 0, 1000},             // disjoint
    {0x2000, 3, 0x3000, 5, 1001},             // disjoint, no multiple of 16 bytes
    {0x2000, 0xFF00, 0x3000, 0x10, 0x200},    // destination wraps its segment
    {0x2000, 0x10, 0x3000, 0xFFF0, 0x40},     // source wraps its segment
    {0xFFFF, 0x0008, 0x1000, 0, 0x20},        // destination crosses the top of 1 MiB
    {0x2000, 0x0100, 0x2000, 0x0000, 0x300},  // overlap, destination above: pattern repeats
    {0x2000, 0x0000, 0x2000, 0x0100, 0x300},  // overlap, destination below
    {0x2010, 0x0000, 0x2000, 0x0100, 0x300},  // the same bytes through other segments
    {0x2000, 0x0000, 0x2000, 0x0000, 0x100},  // onto itself
};

}  // namespace

TEST(MemoryBlocks, CopyTranslateFillAndSubtractMatchTheByteLoop)
{
    TestMachine m;
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(255 - v);
    std::vector<std::uint8_t> want;
    for (const BlockCase& c : cases) {
        for (int op = 0; op < 6; ++op) {
            fill_pattern(want);
            const std::vector<std::uint8_t> before = want;
            std::uint16_t d = c.dst_off, s = c.src_off;
            for (std::uint32_t i = 0; i < c.count; ++i, ++d, ++s) {
                // The copies go byte by byte; a read into a host buffer takes every byte first.
                const std::uint8_t b = (op == 3 ? before : want)[at(c.src_seg, s)];
                // Op 4 subtracts 0x30 with 0x11 at least (negative differences too); op 5
                // rewrites the destination in place as 0x50 minus its low six bits.
                const int less = b - 0x30;
                const std::uint8_t own = before[at(c.dst_seg, d)];
                want[at(c.dst_seg, d)] = op == 0 || op == 3 ? b
                                         : op == 1          ? table[b]
                                         : op == 2          ? 0x5A
                                         : op == 4
                                             ? static_cast<std::uint8_t>(less < 0x11 ? 0x11 : less)
                                             : static_cast<std::uint8_t>(0x50 - (own & 0x3F));
            }
            if (op == 0) mem_copy(c.dst_seg, c.dst_off, c.src_seg, c.src_off, c.count);
            if (op == 1) mem_translate(c.dst_seg, c.dst_off, c.src_seg, c.src_off, c.count, table);
            if (op == 2) mem_fill(c.dst_seg, c.dst_off, 0x5A, c.count);
            if (op == 4)
                mem_subtract_floor(c.dst_seg, c.dst_off, c.src_seg, c.src_off, c.count, 0x30, 0x11);
            if (op == 5) mem_subtract_masked_from(c.dst_seg, c.dst_off, c.count, 0x50, 0x3F);
            if (op == 3) {  // through a host buffer: read it all, then write it all
                std::vector<std::uint8_t> bytes(c.count);
                mem_read(c.src_seg, c.src_off, bytes.data(), c.count);
                mem_write(c.dst_seg, c.dst_off, bytes.data(), c.count);
            }
            std::uint32_t wrong = 0;
            for (std::uint32_t i = 0; i < memory_bytes; ++i)
                wrong += platform_detail::memory[i] != want[i];
            EXPECT_EQ(wrong, 0u) << "op " << op << " at " << c.dst_seg << ":" << c.dst_off
                                 << " from " << c.src_seg << ":" << c.src_off << " x " << c.count;
        }
    }
}
