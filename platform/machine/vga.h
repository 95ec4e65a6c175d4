// platform/machine/vga.h — the VGA as the program sees it: modes 0x13 and 0x03, the DAC,
// the overscan colour, the text cursor and the vertical retrace at 70 Hz of machine time.
#pragma once
#include <array>
#include <cstdint>

#include "platform/machine/memory.h"
#include "platform/timer.h"

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63
};

constexpr std::uint64_t retrace_period_clocks_x1000 =
    pit_input_hz * 1000ull / 70;                     // 17,045.457 clocks
constexpr std::uint64_t retrace_active_clocks = 76;  // two scan lines of the 70 Hz mode

// Attribute controller defaults in text mode: colour 0..15 -> DAC entry.
constexpr std::array<std::uint8_t, 16> text_colour_dac_index = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

class Vga {
public:
    void set_mode(std::uint8_t mode, ConventionalMemory& memory);
    std::uint8_t mode() const { return mode_; }

    std::uint8_t read_port(std::uint16_t port, std::uint64_t clock);
    void write_port(std::uint16_t port, std::uint8_t value);

    const std::array<Rgb6, 256>& dac() const { return dac_; }
    void set_dac_entry(std::uint8_t index, Rgb6 colour);
    std::uint8_t border() const { return border_; }
    void set_border(std::uint8_t colour);
    std::uint8_t cursor_row() const { return cursor_row_; }
    std::uint8_t cursor_column() const { return cursor_column_; }
    void set_cursor(std::uint8_t row, std::uint8_t column);

    static bool in_retrace(std::uint64_t clock);

    // Grows whenever the DAC, the border, the mode or the cursor changed; a front-end
    // compares it (and video memory) to present only what changed.
    std::uint64_t generation() const { return generation_; }

private:
    std::uint8_t mode_ = 0x03;
    std::array<Rgb6, 256> dac_{};
    std::uint8_t border_ = 0;
    std::uint8_t cursor_row_ = 0, cursor_column_ = 0;
    std::uint8_t write_index_ = 0, write_component_ = 0;
    std::uint8_t read_index_ = 0, read_component_ = 0;
    Rgb6 pending_{};
    std::uint64_t generation_ = 0;
};

// The palettes the BIOS loads at a mode set.
std::array<Rgb6, 256> default_palette_mode13();
std::array<Rgb6, 256> default_palette_text();
