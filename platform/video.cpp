// platform/video.cpp — the video BIOS and VGA port operations over the machine.
#include "platform/video.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"

// Mode, border, cursor and palette reads act on the machine's VGA state and charge one call each.
// Palette writes and the retrace wait go through the ports instead, so each access is charged
// separately.
void set_video_mode(std::uint8_t mode)
{
    Machine& m = current_machine();
    // Anything but 0x13 becomes text mode 0x03.
    m.vga.set_mode(mode == 0x13 ? 0x13 : 0x03, m.memory);
    m.charge(CallKind::video, cost::mode_set);
}

void set_border_colour(std::uint8_t colour)
{
    Machine& m = current_machine();
    m.vga.set_border(colour);
    m.charge(CallKind::video, cost::bios_call);
}

void set_text_cursor(std::uint8_t row, std::uint8_t column)
{
    Machine& m = current_machine();
    m.vga.set_cursor(row, column);
    m.charge(CallKind::video, cost::bios_call);
}

void read_dac_block(std::uint8_t first, std::uint16_t count, std::uint16_t seg, std::uint16_t off)
{
    Machine& m = current_machine();
    std::uint16_t o = off;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The index wraps at 256: first 254 with count 4 reads entries 254, 255, 0 and 1.
        const Rgb6 c = m.vga.dac()[static_cast<std::uint8_t>(first + i)];
        poke8(seg, o++, c.r);
        poke8(seg, o++, c.g);
        poke8(seg, o++, c.b);
    }
    m.charge(CallKind::video, cost::bios_call);
}

void write_dac(std::uint16_t seg, std::uint16_t off)
{
    port_out(0x3C8, 0);
    std::uint16_t o = off;
    for (int i = 0; i < 768; ++i) port_out(0x3C9, peek8(seg, o++));
}

void wait_vertical_retrace()
{
    // In virtual time the reads' results are known ahead: skipped where no front-end call
    // falls among them.
    if (current_machine().skip_retrace_wait()) return;
    // Lets a retrace already under way finish; otherwise a call in the middle of one would return
    // at once instead of at the next one's start.
    while (port_in(0x3DA) & 0x08) {
    }
    while (!(port_in(0x3DA) & 0x08)) {
    }
}
