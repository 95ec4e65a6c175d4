// platform/machine/memory.h — the 1 MiB of conventional memory.
#pragma once
#include <cstdint>
#include <vector>

// Keeps one zero-filled array, reached by linear addresses wrapped to 20 bits or through raw
// pointers with no bounds check.
class ConventionalMemory {
public:
    ConventionalMemory() : bytes_(1u << 20, 0) {}
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t& at_linear(std::uint32_t address) { return bytes_[address & 0xFFFFF]; }
    std::uint8_t at_linear(std::uint32_t address) const { return bytes_[address & 0xFFFFF]; }
    // Segment 0xB800 starts at 0xB8000; from 0xFFFF only 16 bytes remain.
    const std::uint8_t* segment(std::uint16_t seg) const { return bytes_.data() + (seg << 4); }

private:
    std::vector<std::uint8_t> bytes_;
};
