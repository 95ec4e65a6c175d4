// platform/timer.cpp — the timer, tick and speaker operations, through the timer's ports.
#include "platform/timer.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"
#include "platform/ports.h"

std::uint32_t read_ticks()
{
    Machine& m = current_machine();
    m.charge(CallKind::timer, cost::tick_read);
    return m.timer.bios_ticks(m.now());
}

std::uint16_t pit_read_ch0()
{
    Machine& m = current_machine();
    m.charge(CallKind::timer, cost::timer_read);
    m.port_write(0x43, 0x00);
    const std::uint8_t low = m.port_read(0x40);
    const std::uint8_t high = m.port_read(0x40);
    return static_cast<std::uint16_t>(low | high << 8);
}

void speaker_tone(std::uint16_t divisor)
{
    port_out(0x43, 0xB6);
    port_out(0x42, static_cast<std::uint8_t>(divisor));
    port_out(0x42, static_cast<std::uint8_t>(divisor >> 8));
    port_out(0x61, port_in(0x61) | 0x03);
}

void speaker_off()
{
    port_out(0x61, port_in(0x61) & 0xFC);
}
