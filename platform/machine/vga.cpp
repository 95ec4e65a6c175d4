// platform/machine/vga.cpp — mode sets, DAC ports, retrace timing and the default palettes.
#include "platform/machine/vga.h"

#include <cstring>

void Vga::set_mode(std::uint8_t mode, ConventionalMemory& memory)
{
    mode_ = mode;
    if (mode == 0x13) {
        std::memset(memory.data() + 0xA0000, 0, 0x10000);
        dac_ = default_palette_mode13();
    } else {
        // Text mode: 16 KiB of blank cells in light grey on black.
        std::uint8_t* text = memory.data() + 0xB8000;
        for (int i = 0; i < 0x4000; i += 2) {
            text[i] = 0x20;
            text[i + 1] = 0x07;
        }
        dac_ = default_palette_text();
    }
    border_ = 0;
    cursor_row_ = 0;
    cursor_column_ = 0;
    write_component_ = read_component_ = 0;
    ++generation_;
}

bool Vga::in_retrace(std::uint64_t clock)
{
    const std::uint64_t phase = (clock * 1000) % retrace_period_clocks_x1000;
    return phase < retrace_active_clocks * 1000;
}

std::uint8_t Vga::read_port(std::uint16_t port, std::uint64_t clock)
{
    switch (port) {
    case 0x3DA: {
        // Bit 3: vertical retrace; bit 0: display disabled (set during retrace here too).
        return in_retrace(clock) ? 0x09 : 0x00;
    }
    case 0x3C9: {
        const Rgb6& c = dac_[read_index_];
        const std::uint8_t v = read_component_ == 0 ? c.r : read_component_ == 1 ? c.g : c.b;
        if (++read_component_ == 3) {
            read_component_ = 0;
            ++read_index_;
        }
        return v;
    }
    case 0x3C8:
        return write_index_;
    default:
        return 0xFF;
    }
}

void Vga::write_port(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
    case 0x3C8:
        write_index_ = value;
        write_component_ = 0;
        break;
    case 0x3C7:
        read_index_ = value;
        read_component_ = 0;
        break;
    case 0x3C9: {
        const std::uint8_t v = value & 0x3F;
        if (write_component_ == 0)
            pending_.r = v;
        else if (write_component_ == 1)
            pending_.g = v;
        else
            pending_.b = v;
        if (++write_component_ == 3) {
            write_component_ = 0;
            set_dac_entry(write_index_++, pending_);
        }
        break;
    }
    default:
        break;
    }
}

void Vga::set_dac_entry(std::uint8_t index, Rgb6 colour)
{
    dac_[index] = colour;
    ++generation_;
}

void Vga::set_border(std::uint8_t colour)
{
    border_ = colour;
    ++generation_;
}

void Vga::set_cursor(std::uint8_t row, std::uint8_t column)
{
    cursor_row_ = row;
    cursor_column_ = column;
    ++generation_;
}

namespace {

// The 64 colours of the EGA: bits 0-2 the high blue, green, red; bits 3-5 the low ones.
Rgb6 ega_colour(int i)
{
    auto level = [&](int hi_bit, int lo_bit) {
        return static_cast<std::uint8_t>(((i >> hi_bit) & 1) * 42 + ((i >> lo_bit) & 1) * 21);
    };
    return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}

// One ring of 24 hues running blue, magenta, red, yellow, green, cyan, back towards blue,
// with the given five levels from darkest to brightest.
void hue_ring(std::array<Rgb6, 256>& p, int first, const std::uint8_t lv[5])
{
    const std::uint8_t lo = lv[0], hi = lv[4];
    int i = first;
    auto put = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { p[i++] = Rgb6{r, g, b}; };
    for (int k = 0; k < 4; ++k) put(lv[k], lo, hi);  // blue -> magenta
    for (int k = 4; k > 0; --k) put(hi, lo, lv[k]);  // magenta -> red
    for (int k = 0; k < 4; ++k) put(hi, lv[k], lo);  // red -> yellow
    for (int k = 4; k > 0; --k) put(lv[k], hi, lo);  // yellow -> green
    for (int k = 0; k < 4; ++k) put(lo, hi, lv[k]);  // green -> cyan
    for (int k = 4; k > 0; --k) put(lo, lv[k], hi);  // cyan -> blue
}

}  // namespace

std::array<Rgb6, 256> default_palette_mode13()
{
    std::array<Rgb6, 256> p{};
    static const int cga[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) p[i] = ega_colour(cga[i]);
    static const std::uint8_t greys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                           28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = Rgb6{greys[i], greys[i], greys[i]};
    static const std::uint8_t rings[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    for (int r = 0; r < 9; ++r) hue_ring(p, 32 + 24 * r, rings[r]);
    return p;  // 248..255 stay black
}

std::array<Rgb6, 256> default_palette_text()
{
    std::array<Rgb6, 256> p{};
    for (int i = 0; i < 64; ++i) p[i] = ega_colour(i);
    return p;
}
