// platform/machine/dos_memory.h — the program's prefix and its memory block with the memory
// control block in the paragraph before it; resizing works as DOS function 4Ah does.
#pragma once
#include <cstdint>

#include "platform/machine/memory.h"

// Where the program sits: its prefix, its load image and what lies free behind it.
constexpr std::uint16_t program_psp_segment = 0x0B01;
constexpr std::uint16_t program_image_paragraphs = 0x0600;  // prefix, code, data and stack
constexpr std::uint16_t program_end_segment = program_psp_segment + program_image_paragraphs;
constexpr std::uint16_t conventional_top = 0xA000;  // 640 KiB
constexpr std::uint16_t default_free_paragraphs = conventional_top - program_end_segment;

class DosMemory {
public:
    // free_paragraphs: what lies free behind the program's image, at most up to 640 KiB.
    DosMemory(ConventionalMemory& memory, std::uint16_t free_paragraphs);

    std::uint16_t psp() const { return program_psp_segment; }
    std::uint16_t image_end() const { return program_end_segment; }
    // 4Ah: ok, or refused with error 8 and the largest size the block can take.
    bool resize(std::uint16_t block, std::uint16_t paragraphs, std::uint16_t& largest,
                std::uint16_t& error);
    std::uint16_t block_size(std::uint16_t block) const;

private:
    void write_mcb(std::uint16_t size);
    ConventionalMemory& memory_;
    std::uint32_t top_;  // first paragraph the block may not reach
};
