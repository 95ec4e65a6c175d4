// tests/support/loaded_artwork.h — the committed data files as start-up loads them: the
// menu picture's pixels, the palette it sets and the 13 sprites, read back from memory.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/vga.h"

struct LoadedSprite {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    std::uint8_t at(int x, int y) const { return px[y * w + x]; }
};

struct LoadedArtwork {
    bool loaded_menu = false;
    std::uint8_t sprite_code = 255;  // load_sprite_library's result; 0 when all loaded
    std::array<std::uint8_t, 64000> menu{};
    std::array<Rgb6, 256> dac{};
    std::array<LoadedSprite, 13> sprites{};
    int free_before = 0, free_after = 0;  // the arena's free paragraphs around the sprites
};

// On a machine of its own, with the work buffers allocated as start-up does.
LoadedArtwork load_artwork();
