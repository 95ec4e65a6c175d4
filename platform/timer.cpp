// platform/timer.cpp — the timer, tick and speaker operations, through the timer's ports.
//
// In real time the program's delays are busy polls of these reads. So that a long wait does
// not spin a host core, a read that is part of a tight polling run may sleep first, by no
// more than timing needs: a tick read sleeps until just before the next tick (its change is
// known exactly), a count read sleeps short slices once the poll has run a while with the
// speaker silent (a tone's length is never stretched). Virtual time never sleeps.
#include "platform/timer.h"

#include <chrono>
#include <thread>

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"
#include "platform/ports.h"

namespace {

// Reads closer together than this are one polling run.
constexpr std::uint64_t tight_gap_clocks = clocks_from_ms(1) / 10;
// A count poll sleeps only after it has run this long without a break; shorter delays
// (every tone, the sounds' short silences) spin as on the PC.
constexpr std::uint64_t count_spin_clocks = clocks_from_ms(5);
// The count poll's sleep: what a silent delay may overrun its end by, at most, plus the
// host's wake-up latency.
constexpr auto count_slice = std::chrono::microseconds(250);
// A tick poll wakes this long before the tick changes and spins the rest.
constexpr std::uint64_t tick_margin_clocks = clocks_from_ms(1) / 2;

// A run of reads, each within tight_gap_clocks of the one before.
struct PollRun {
    const Machine* machine = nullptr;
    std::uint64_t first = 0, last = 0;  // machine clocks of the run's first and latest read
    std::uint32_t value = 0;            // tick runs: the tick count the run has seen
    int reads = 0;                      // tick runs: reads in a row that saw it

    bool continues(const Machine& m, std::uint64_t now) const
    {
        return machine == &m && now >= last && now - last <= tight_gap_clocks;
    }
};

PollRun tick_run, count_run;

std::chrono::nanoseconds host_time_of(std::uint64_t clocks)
{
    return std::chrono::nanoseconds(clocks * 1'000'000'000ull / pit_input_hz);
}

// delay_ticks reads the count once as its reference, then polls until it changes. Only
// a read that is at least the third in a row to see the same count is surely one of the
// polls, never a reference: it may sleep, and waking a little before the change keeps the
// delay's end exact.
void pace_tick_read(Machine& m)
{
    const std::uint64_t now = m.now();
    const std::uint32_t ticks = m.timer.bios_ticks(now);
    if (tick_run.continues(m, now) && ticks == tick_run.value) {
        ++tick_run.reads;
    } else {
        tick_run.value = ticks;
        tick_run.reads = 1;
    }
    tick_run.machine = &m;
    if (tick_run.reads >= 3) {
        const std::uint64_t next_tick = (now / 65'536 + 1) * 65'536;
        if (next_tick - now > tick_margin_clocks)
            std::this_thread::sleep_for(host_time_of(next_tick - now - tick_margin_clocks));
    }
    tick_run.last = m.now();
}

// A count poll cannot know its target, so it sleeps a short slice at a time, and only in
// silence and once it has spun for a while.
void pace_count_read(Machine& m)
{
    const std::uint64_t now = m.now();
    if (!count_run.continues(m, now)) count_run.first = now;
    count_run.machine = &m;
    if (now - count_run.first >= count_spin_clocks && !m.timer.speaker_on())
        std::this_thread::sleep_for(count_slice);
    count_run.last = m.now();
}

}  // namespace

std::uint32_t read_ticks()
{
    Machine& m = current_machine();
    m.charge(CallKind::timer, cost::tick_read);
    if (!m.clock().is_virtual()) pace_tick_read(m);
    return m.timer.bios_ticks(m.now());
}

std::uint16_t pit_read_ch0()
{
    Machine& m = current_machine();
    m.charge(CallKind::timer, cost::timer_read);
    if (!m.clock().is_virtual()) pace_count_read(m);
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
