// platform/memory.cpp — block fills, copies and byte-wise transforms in conventional memory.
#include "platform/memory.h"

#include <algorithm>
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

namespace {

// Each byte b from src to dst written as op(b), with the byte-by-byte forward loop's result.
// Where both blocks are one run and the destination is not above an overlapping source,
// 16 bytes at a time: a chunk is read whole before it is written, and no write reaches a
// source byte not yet read, so the result is the loop's. The fixed chunk lets the compiler
// use vector instructions.
template <class Op>
void transform(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
               std::uint32_t count, Op op)
{
    if (is_one_run(dst_seg, dst_off, count) && is_one_run(src_seg, src_off, count)) {
        std::uint8_t* d = platform_detail::memory + platform_detail::linear(dst_seg, dst_off);
        const std::uint8_t* s = platform_detail::memory + platform_detail::linear(src_seg, src_off);
        if (d + count <= s || s + count <= d || d <= s) {
            constexpr std::uint32_t chunk = 16;
            std::uint32_t i = 0;
            for (; i + chunk <= count; i += chunk) {
                std::uint8_t in[chunk], out[chunk];
                std::memcpy(in, s + i, chunk);
                for (std::uint32_t j = 0; j < chunk; ++j) out[j] = op(in[j]);
                std::memcpy(d + i, out, chunk);
            }
            for (; i < count; ++i) d[i] = op(s[i]);
            return;
        }
    }
    std::uint16_t d = dst_off, s = src_off;
    for (std::uint32_t i = 0; i < count; ++i, ++d, ++s) poke8(dst_seg, d, op(peek8(src_seg, s)));
}

}  // namespace

void mem_translate(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
                   std::uint32_t count, const std::uint8_t table[256])
{
    transform(dst_seg, dst_off, src_seg, src_off, count,
              [table](std::uint8_t b) { return table[b]; });
}

void mem_subtract_floor(Segment dst_seg, std::uint16_t dst_off, Segment src_seg,
                        std::uint16_t src_off, std::uint32_t count, std::uint8_t amount,
                        std::uint8_t floor)
{
    // max(b, amount) - amount is the difference, 0 for a negative one, which floor covers.
    transform(dst_seg, dst_off, src_seg, src_off, count, [amount, floor](std::uint8_t b) {
        const auto difference = static_cast<std::uint8_t>(std::max(b, amount) - amount);
        return std::max(difference, floor);
    });
}

void mem_subtract_masked_from(Segment seg, std::uint16_t off, std::uint32_t count,
                              std::uint8_t from, std::uint8_t mask)
{
    transform(seg, off, seg, off, count, [from, mask](std::uint8_t b) {
        return static_cast<std::uint8_t>(from - (b & mask));
    });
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
