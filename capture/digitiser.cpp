// capture/digitiser.cpp — the digitiser's byte protocol on port 0x3EF: the probe of its
// status line and the acquisition of one frame in the stored encoding.
#include "capture/digitiser.h"

#include "app/app_state.h"
#include "gfx/draw.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "support/sound_effects.h"

namespace {

constexpr std::uint8_t status_bit = 0x80;
constexpr std::uint8_t pixel_bits = 0x3F;
constexpr std::uint8_t darkest_stored = 0x50;  // raw 0; raw 63 is stored as 0x11
constexpr std::uint16_t probe_high_budget_reads = 1000;
constexpr std::uint16_t probe_low_budget_reads = 10000;
constexpr std::uint32_t pixels_read = 65535;  // the frame's last byte is never read

// A working device ends a pulse within a few hundred reads; a level that lasts this many
// reads (seconds of polling) means the device has stopped answering.
constexpr std::uint32_t pulse_budget_reads = 5'000'000;

// Reads until the status line shows the level; false when the budget runs out.
bool wait_status(std::uint8_t level)
{
    // Changed on purpose [digitiser-timeout]: the PC waited for ever; a device that stops answering
    // ends the grab.
    for (std::uint32_t reads = 0; reads < pulse_budget_reads; ++reads)
        if ((port_in(digitiser_port) & status_bit) == level) return true;
    return false;
}

// One busy pulse: the line goes to 1 and back to 0.
bool wait_pulse()
{
    return wait_status(status_bit) && wait_status(0);
}

// The budget is taken before the bit is looked at, so a level that shows only on a
// budget's last read counts as a time-out.
bool status_line_toggles()
{
    for (std::uint16_t budget = probe_high_budget_reads;;) {
        const std::uint8_t status = port_in(digitiser_port);
        if (--budget == 0) return false;
        if (status & status_bit) break;
    }
    for (std::uint16_t budget = probe_low_budget_reads;;) {
        const std::uint8_t status = port_in(digitiser_port);
        if (--budget == 0) return false;
        if (!(status & status_bit)) return true;
    }
}

// Start and grab, each followed by the device's busy pulse; false if a pulse never comes.
bool start_and_grab()
{
    port_out(digitiser_port, 0x64);
    port_out(digitiser_port, 0x6D);
    if (!wait_pulse()) return false;
    port_out(digitiser_port, 0x64);
    port_out(digitiser_port, 0x61);
    port_out(digitiser_port, 0x63);
    return wait_pulse();
}

}  // namespace

// Watches the status line for a 1 and then a 0; writes nothing to the port.
bool probe_digitiser()
{
    if (status_line_toggles()) return true;
    fill_screen(graphics_screen, 1);
    draw_sprite_at(sprite_digitiser_message, digitiser_message_place);
    digitiser_error_tone();
    return false;
}

// 65,535 pixels read in one string input, then each stored as 0x50 minus its raw value; the
// target's last byte keeps what it held. A device that stops pulsing gets the end byte at once, the
// target keeps its picture, and the digitiser failure sound is heard.
void acquire_frame(std::uint16_t target)
{
    if (!start_and_grab()) {
        port_out(digitiser_port, 0x65);
        digitiser_error_tone();
        return;
    }
    port_out(digitiser_port, 0x60);
    port_out(digitiser_port, 0x64);
    port_out(digitiser_port, 0x65);
    port_out(digitiser_port, 0x64);
    port_out(digitiser_port, 0xE4);
    port_out(digitiser_port, 0xE5);
    port_in_block(digitiser_port, target, 0, pixels_read);
    mem_subtract_masked_from(target, 0, pixels_read, darkest_stored, pixel_bits);
    port_out(digitiser_port, 0x65);
}
