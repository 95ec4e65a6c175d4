// platform/memory.cpp — block fills and copies in conventional memory.
#include "platform/memory.h"

namespace platform_detail {
std::uint8_t* memory = nullptr;
}

void mem_fill(Segment seg, std::uint16_t off, std::uint8_t value, std::uint32_t count)
{
    std::uint16_t o = off;
    for (std::uint32_t i = 0; i < count; ++i, ++o) poke8(seg, o, value);
}

void mem_copy(Segment dst_seg, std::uint16_t dst_off, Segment src_seg, std::uint16_t src_off,
              std::uint32_t count)
{
    std::uint16_t d = dst_off, s = src_off;
    for (std::uint32_t i = 0; i < count; ++i, ++d, ++s) poke8(dst_seg, d, peek8(src_seg, s));
}
