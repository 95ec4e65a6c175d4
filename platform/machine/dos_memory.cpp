// platform/machine/dos_memory.cpp — the program's memory control block and resizing.
#include "platform/machine/dos_memory.h"

DosMemory::DosMemory(ConventionalMemory& memory, std::uint16_t free_paragraphs)
    : memory_(memory), top_(std::uint32_t{program_end_segment} + free_paragraphs)
{
    // DOS gives a loaded program all the memory there is.
    write_mcb(static_cast<std::uint16_t>(top_ - program_psp_segment));
}

void DosMemory::write_mcb(std::uint16_t size)
{
    const std::uint32_t mcb = (std::uint32_t{program_psp_segment} - 1) << 4;
    memory_.at_linear(mcb) = 'Z';                             // last block of the chain
    memory_.at_linear(mcb + 1) = program_psp_segment & 0xFF;  // owner: the program
    memory_.at_linear(mcb + 2) = program_psp_segment >> 8;
    memory_.at_linear(mcb + 3) = size & 0xFF;
    memory_.at_linear(mcb + 4) = size >> 8;
}

std::uint16_t DosMemory::block_size(std::uint16_t block) const
{
    const std::uint32_t mcb = (std::uint32_t{block} - 1) << 4;
    return static_cast<std::uint16_t>(memory_.at_linear(mcb + 3) | memory_.at_linear(mcb + 4) << 8);
}

bool DosMemory::resize(std::uint16_t block, std::uint16_t paragraphs, std::uint16_t& largest,
                       std::uint16_t& error)
{
    if (block != program_psp_segment) {
        error = 9;  // invalid memory block address
        largest = 0;
        return false;
    }
    const std::uint32_t most = top_ - block;
    if (paragraphs > most) {
        error = 8;  // insufficient memory
        largest = static_cast<std::uint16_t>(most);
        return false;
    }
    write_mcb(paragraphs);
    return true;
}
