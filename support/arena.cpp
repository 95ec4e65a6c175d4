// support/arena.cpp — the arena: the program's DOS block grown once, blocks handed out
// first-fit from a rover, each with a 2-byte header in the paragraph before its data.
#include "support/arena.h"

#include "platform/dos.h"
#include "platform/memory.h"

// Reserving fits the program's DOS block to its image, grows it and lays a chain of headers over
// the new paragraphs; allocating walks that chain and splits the first block large enough. A
// header holds the block's length in paragraphs, itself included, with the top bit set once taken,
// and zero ends the chain. Reserve must succeed before any allocation can.
MemoryArena arena;
std::uint16_t program_block = 0;

namespace {

constexpr std::uint16_t in_use = 0x8000;
constexpr std::uint16_t max_block = 0x7FFF;

std::uint16_t header_at(std::uint16_t paragraph)
{
    return peek16(paragraph, 14);
}
void set_header(std::uint16_t paragraph, std::uint16_t value)
{
    poke16(paragraph, 14, value);
}

// From paragraph p, the first free block or the end marker.
std::uint16_t first_free_from(std::uint16_t p)
{
    for (;;) {
        const std::uint16_t h = header_at(p);
        if (h == 0 || !(h & in_use)) return p;
        p = static_cast<std::uint16_t>(p + (h & max_block));
    }
}

}  // namespace

std::uint16_t arena_reserve(std::uint16_t requested, std::uint16_t keep_free)
{
    // Every early return below leaves the size at 0, which makes arena_alloc refuse.
    arena.size = 0;
    if (program_block == 0) program_block = dos_program_prefix();
    const std::uint16_t psp = program_block;
    const std::uint16_t end = program_image_end();
    const std::uint16_t was = read_block_size(psp);
    std::uint16_t largest = 0;
    if (dos_resize(psp, static_cast<std::uint16_t>(end - psp), &largest).failed) {
        dos_resize(psp, was, &largest);
        return 0;
    }
    if (requested < 3) return 0;
    arena.base = end;

    // More than DOS can give, asked only to learn the largest size possible.
    dos_resize(psp, 0xFFFF, &largest);
    const std::int32_t available = std::int32_t{psp} + largest - arena.base;
    if (available <= 0) return 0;
    const std::int32_t usable = available - keep_free;  // what the system does not keep
    if (usable <= 0) return 0;
    const std::uint16_t granted =
        static_cast<std::uint16_t>(requested < usable ? requested : usable);
    if (granted < 3) return 0;

    arena.size = granted;
    dos_resize(psp, static_cast<std::uint16_t>(arena.base + granted - psp), &largest);

    arena.rover = arena.base;
    std::uint16_t p = arena.base;
    // One paragraph is held back for the end marker. Lengths have 15 bits, so 40,000 granted
    // becomes blocks of 32,767 and 7,232 with the marker at base + 39,999.
    std::uint16_t rest = static_cast<std::uint16_t>(granted - 1);
    while (rest > max_block) {
        set_header(p, max_block);
        p = static_cast<std::uint16_t>(p + max_block);
        rest = static_cast<std::uint16_t>(rest - max_block);
    }
    set_header(p, rest);
    set_header(static_cast<std::uint16_t>(p + rest), 0);
    return granted;
}

std::optional<std::uint16_t> arena_alloc(std::uint32_t bytes)
{
    if (bytes >= 0x7FFEF) return std::nullopt;
    // Data may run into the 14 bytes before the next header: 30 bytes take 2 paragraphs, 31 take
    // 3. The limit above keeps n within 0x7FFF, clear of the in-use bit.
    const std::uint16_t n = static_cast<std::uint16_t>((bytes + 17) / 16);
    if (arena.size == 0) return std::nullopt;

    std::uint16_t p = first_free_from(arena.rover);
    for (;;) {
        const std::uint16_t h = header_at(p);
        if (h == 0) return std::nullopt;
        const std::uint16_t m = h & max_block;
        if (m >= n) break;
        p = first_free_from(static_cast<std::uint16_t>(p + m));
    }
    const std::uint16_t m = header_at(p) & max_block;
    set_header(p, static_cast<std::uint16_t>(n | in_use));
    // An exact fit writes no remainder, since a zero header would end the chain early.
    if (m > n) set_header(static_cast<std::uint16_t>(p + n), static_cast<std::uint16_t>(m - n));
    // A rover left at an earlier, smaller free block stays valid for later requests.
    if (p == arena.rover) arena.rover = first_free_from(p);
    return static_cast<std::uint16_t>(p + 1);
}
