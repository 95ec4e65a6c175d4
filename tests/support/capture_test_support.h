// tests/support/capture_test_support.h — small fixtures shared by the capture tests: sprites
// with known pixels in the sprite table, and what the speaker played.
#pragma once
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "support/arena.h"

// A w x h sprite block in the arena whose pixel (x, y) is pixel(x, y), entered as sprite
// `index`; 0xFF pixels are transparent. Needs the work buffers allocated first.
template <typename PixelFn>
inline void install_sprite(std::uint16_t index, std::uint16_t w, std::uint16_t h, PixelFn pixel)
{
    const std::uint16_t seg = *arena_alloc(4u + w * h);
    poke16(seg, 0, w);
    poke16(seg, 2, h);
    std::uint16_t off = 4;
    for (std::uint16_t y = 0; y < h; ++y)
        for (std::uint16_t x = 0; x < w; ++x) poke8(seg, off++, pixel(x, y));
    app.sprite_table[index] = seg;
}

// Divisors of the tones the speaker was switched on with, from event `first` on.
inline std::vector<std::uint32_t> tone_divisors(const Machine& m, std::size_t first = 0)
{
    std::vector<std::uint32_t> out;
    const auto events = m.speaker.all();
    for (std::size_t i = first; i < events.size(); ++i)
        if (events[i].on) out.push_back(events[i].divisor);
    return out;
}

// How often the run of divisors `effect` occurs in `tones`.
inline int count_effect(const std::vector<std::uint32_t>& tones,
                        const std::vector<std::uint32_t>& effect)
{
    int n = 0;
    for (std::size_t i = 0; i + effect.size() <= tones.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < effect.size() && match; ++j) match = tones[i + j] == effect[j];
        if (match) ++n;
    }
    return n;
}

// The effects by their tones: divisor 1,193,182 / frequency, 65,536 below 20 Hz.
inline std::uint32_t divisor_of(std::uint32_t hz)
{
    return hz < 20 ? 65'536 : 1'193'182 / hz;
}
inline std::vector<std::uint32_t> tones_from(std::uint32_t first_hz, std::uint32_t step_hz, int n)
{
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(divisor_of(first_hz + step_hz * i));
    return out;
}
inline const std::vector<std::uint32_t> sweep_tones = tones_from(0, 300, 20);  // rising_sweep
inline const std::vector<std::uint32_t> bump_tones = tones_from(500, 50, 10);  // limit_bump
inline const std::vector<std::uint32_t> click_tones = {596};
constexpr std::uint32_t digitiser_error_divisor = 394;  // 3,024 Hz
