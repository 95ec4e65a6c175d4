// platform/timer.cpp — the timer, tick and speaker operations, through the timer's ports.
//
// In real time a read that is part of a tight polling run may sleep first (pacing.h): a tick
// read until just before the next tick, a count read in short slices once the poll has run
// 5 ms with the speaker silent and unchanged, never across the count's wrap. Virtual time
// never sleeps.
#include "platform/timer.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"
#include "platform/machine/pacing.h"
#include "platform/ports.h"

namespace {

PollRun tick_run, count_run;

void sleep_clocks(Machine& m, std::uint64_t clocks)
{
    m.clock().sleep(clocks);
}

void pace_tick_read(Machine& m)
{
    const std::uint64_t now = m.now();
    sleep_clocks(m, tick_read_sleep(tick_run, &m, now, m.timer.bios_ticks(now), m.input_polls()));
    tick_run.last = m.now();
}

void pace_count_read(Machine& m)
{
    const std::uint64_t now = m.now();
    // Changed on purpose [window-delays]: the PC spun through every delay; here a long silent one
    // sleeps in slices, and never within a sound effect's tones and silences.
    sleep_clocks(m, count_read_sleep(count_run, &m, now, m.timer.speaker_on(),
                                     m.timer.speaker_changes(), m.input_polls()));
    count_run.last = m.now();
}

}  // namespace

std::uint32_t read_ticks()
{
    Machine& m = current_machine();
    m.charge(CallKind::timer, cost::tick_read);
    if (!m.is_virtual_time()) pace_tick_read(m);
    const std::uint32_t ticks = m.timer.bios_ticks(m.now());
    m.note_poll_result(ticks, true);
    return ticks;
}

std::uint16_t pit_read_ch0()
{
    Machine& m = current_machine();
    m.charge(CallKind::timer, cost::timer_read);
    if (!m.is_virtual_time()) pace_count_read(m);
    return m.timer.latch_and_read_ch0(m.now());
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
