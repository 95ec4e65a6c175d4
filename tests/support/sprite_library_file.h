// tests/support/sprite_library_file.h — sprite library files made to measure: entries of
// any size, stored raw or packed, in directory slots 1, 2 ...
#pragma once
#include <cstdint>
#include <vector>

struct Entry {
    std::uint16_t w = 1, h = 1;
    std::vector<std::uint8_t> pixels;
    bool packed = false;
};

// The program's run-length code: runs of 2 to 63 as 0xC0 + n and the byte; a single byte at
// or above 0xC0 as 0xC1 and the byte.
std::vector<std::uint8_t> pack(const std::vector<std::uint8_t>& px);
// A library with the entries in directory slots 1, 2, ...; other slots hold garbage offsets
// far beyond the file, so that reading one of them would fail the load.
std::vector<std::uint8_t> library_file(const std::vector<Entry>& entries);
// w x h pixels of a pattern that depends on seed, with transparent (0xFF) runs in it.
Entry make_entry(std::uint16_t w, std::uint16_t h, int seed, bool packed);
