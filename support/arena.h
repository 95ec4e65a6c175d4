// support/arena.h — the memory arena behind the program: first-fit blocks, never freed.
#pragma once
#include <cstdint>
#include <optional>

struct MemoryArena {
    std::uint16_t base = 0;   // first paragraph after the program
    std::uint16_t size = 0;   // paragraphs reserved; 0: no arena
    std::uint16_t rover = 0;  // header paragraph of the first block that may be free
};
extern MemoryArena arena;
extern std::uint16_t program_block;  // the program's DOS block (its prefix), recorded at start-up

std::uint16_t arena_reserve(std::uint16_t requested, std::uint16_t keep_free);
// The paragraph where the block's data begin, or nothing (and nothing changed).
std::optional<std::uint16_t> arena_alloc(std::uint32_t bytes);
