// platform/memory.h — conventional memory as the program reaches it: a 16-bit segment
// (paragraph) and a 16-bit offset. segment x 16 + offset wraps at 1 MiB, so no address the
// program can form lies outside the machine's memory.
#pragma once
#include <cstdint>

using Segment = std::uint16_t;

constexpr Segment graphics_screen = 0xA000;        // mode 0x13: 64,000 bytes, 320 per row
constexpr std::uint16_t graphics_row_bytes = 320;  // one byte a pixel
constexpr Segment text_screen = 0xB800;            // mode 0x03: 2,000 cells of character, attribute
constexpr std::uint32_t memory_bytes = 1u << 20;

namespace platform_detail {
extern std::uint8_t* memory;  // the machine's 1 MiB; set while a machine runs
inline std::uint32_t linear(Segment seg, std::uint32_t off)
{
    return ((static_cast<std::uint32_t>(seg) << 4) + off) & (memory_bytes - 1);
}
}  // namespace platform_detail

inline std::uint8_t peek8(Segment seg, std::uint16_t off)
{
    return platform_detail::memory[platform_detail::linear(seg, off)];
}
inline void poke8(Segment seg, std::uint16_t off, std::uint8_t value)
{
    platform_detail::memory[platform_detail::linear(seg, off)] = value;
}
// Words are little-endian; the offset of the high byte wraps within the segment.
inline std::uint16_t peek16(Segment seg, std::uint16_t off)
{
    return static_cast<std::uint16_t>(peek8(seg, off) |
                                      peek8(seg, static_cast<std::uint16_t>(off + 1)) << 8);
}
inline void poke16(Segment seg, std::uint16_t off, std::uint16_t value)
{
    poke8(seg, off, static_cast<std::uint8_t>(value));
    poke8(seg, static_cast<std::uint16_t>(off + 1), static_cast<std::uint8_t>(value >> 8));
}
// count bytes from seg:off on; the offset wraps within the segment as a far pointer does.
void mem_fill(Segment seg, std::uint16_t off, std::uint8_t value, std::uint32_t count);
void mem_copy(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
              std::uint32_t count);
// count bytes from src to dst, each byte b written as table[b], as a string of XLAT
// instructions would; the offsets wrap within their segments.
void mem_translate(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
                   std::uint32_t count, const std::uint8_t table[256]);
// count bytes from src to dst, each byte b written as b - amount, or as floor where that
// difference (a negative one too) is below floor, as a string of SUB, CMP and MOV would.
void mem_subtract_floor(Segment dst_seg, std::uint16_t dst_off, Segment src_seg,
                        std::uint16_t src_off, std::uint32_t count, std::uint8_t amount,
                        std::uint8_t floor);
// count bytes from seg:off on, each byte b rewritten as from - (b & mask), modulo 256.
void mem_subtract_masked_from(Segment seg, std::uint16_t off, std::uint32_t count,
                              std::uint8_t from, std::uint8_t mask);
// count bytes from seg:off on into dest, or from src to seg:off on; the offset wraps.
void mem_read(Segment seg, std::uint16_t off, std::uint8_t* dest, std::uint32_t count);
void mem_write(Segment seg, std::uint16_t off, const std::uint8_t* src, std::uint32_t count);
