// platform/memory.cpp — block fills and copies in conventional memory.
#include "platform/memory.h"

#include <cstring>

namespace platform_detail {
std::uint8_t* memory = nullptr;
}

namespace {
// A block that neither wraps its segment's offset nor the 1 MiB is one run of bytes.
bool is_one_run(Segment seg, std::uint16_t off, std::uint32_t count)
{
    return std::uint32_t{off} + count <= 0x10000u &&
           (std::uint32_t{seg} << 4) + off + count <= memory_bytes;
}
}  // namespace

void mem_fill(Segment seg, std::uint16_t off, std::uint8_t value, std::uint32_t count)
{
    if (is_one_run(seg, off, count)) {
        std::memset(platform_detail::memory + platform_detail::linear(seg, off), value, count);
        return;
    }
    std::uint16_t o = off;
    for (std::uint32_t i = 0; i < count; ++i, ++o) poke8(seg, o, value);
}

// Byte by byte from the start, as the PC's forward copy goes, also where the blocks overlap.
void mem_copy(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
              std::uint32_t count)
{
    if (is_one_run(dst_seg, dst_off, count) && is_one_run(src_seg, src_off, count)) {
        std::uint8_t* d = platform_detail::memory + platform_detail::linear(dst_seg, dst_off);
        const std::uint8_t* s = platform_detail::memory + platform_detail::linear(src_seg, src_off);
        if (d + count <= s || s + count <= d || d <= s) {
            // Disjoint, or the destination below the source: a forward copy reads each byte
            // before it is overwritten, which memmove does too.
            std::memmove(d, s, count);
            return;
        }
    }
    std::uint16_t d = dst_off, s = src_off;
    for (std::uint32_t i = 0; i < count; ++i, ++d, ++s) poke8(dst_seg, d, peek8(src_seg, s));
}

void mem_translate(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
                   std::uint32_t count, const std::uint8_t table[256])
{
    if (is_one_run(dst_seg, dst_off, count) && is_one_run(src_seg, src_off, count)) {
        std::uint8_t* d = platform_detail::memory + platform_detail::linear(dst_seg, dst_off);
        const std::uint8_t* s = platform_detail::memory + platform_detail::linear(src_seg, src_off);
        if (d + count <= s || s + count <= d || d <= s) {
            for (std::uint32_t i = 0; i < count; ++i) d[i] = table[s[i]];
            return;
        }
    }
    std::uint16_t d = dst_off, s = src_off;
    for (std::uint32_t i = 0; i < count; ++i, ++d, ++s) poke8(dst_seg, d, table[peek8(src_seg, s)]);
}

void mem_read(Segment seg, std::uint16_t off, std::uint8_t* dest, std::uint32_t count)
{
    if (is_one_run(seg, off, count)) {
        std::memcpy(dest, platform_detail::memory + platform_detail::linear(seg, off), count);
        return;
    }
    std::uint16_t o = off;
    for (std::uint32_t i = 0; i < count; ++i, ++o) dest[i] = peek8(seg, o);
}

void mem_write(Segment seg, std::uint16_t off, const std::uint8_t* src, std::uint32_t count)
{
    if (is_one_run(seg, off, count)) {
        std::memcpy(platform_detail::memory + platform_detail::linear(seg, off), src, count);
        return;
    }
    std::uint16_t o = off;
    for (std::uint32_t i = 0; i < count; ++i, ++o) poke8(seg, o, src[i]);
}
