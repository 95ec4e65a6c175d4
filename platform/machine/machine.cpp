// platform/machine/machine.cpp — wiring of the machine's parts and the I/O bus.
#include "platform/machine/machine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/machine/costs.h"
#include "platform/memory.h"
#include "platform/ports.h"

namespace machine_detail {
Machine* installed = nullptr;
}
using machine_detail::installed;

namespace {
std::unique_ptr<MachineClock> clock_for(const MachineConfig& config)
{
    if (config.virtual_time) return std::make_unique<VirtualClock>();
    if (config.switched_on)
        return std::make_unique<RealClock>(std::make_unique<SteadyWallClock>(),
                                           SteadyWallClock::clocks_at(*config.switched_on));
    return std::make_unique<RealClock>();
}
}  // namespace

Machine::Machine(const MachineConfig& config) : Machine(config, clock_for(config)) {}

Machine::Machine(const MachineConfig& config, std::unique_ptr<MachineClock> clock)
    : timer(speaker, config.start_ticks), dos_memory(memory, config.free_paragraphs),
      files(config.current_dir, config.data_dir, config.dos_major, config.data_files),
      config_(config), clock_(std::move(clock))
{
    if (installed) throw std::logic_error("a machine is already running");
    virtual_clock_ = dynamic_cast<VirtualClock*>(clock_.get());
    if (virtual_clock_) virtual_now_ = &virtual_clock_->count();
    real_clock_ = dynamic_cast<RealClock*>(clock_.get());
    files.set_clock(clock_.get());
    vga.set_mode(0x03, memory);  // a PC comes up in colour text mode
    installed = this;
    platform_detail::memory = memory.data();
}

Machine::~Machine()
{
    files.set_clock(nullptr);  // the clock goes first
    installed = nullptr;
    platform_detail::memory = nullptr;
}

bool has_machine()
{
    return installed != nullptr;
}

std::uint8_t Machine::port_read(std::uint16_t port)
{
    const std::uint64_t t = now();
    switch (port) {
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x61:
        return timer.read_port(port, t);
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
    case 0x3DA:
        return vga.read_port(port, t);
    case digitiser_port:
        return digitiser_ ? digitiser_->read(port, t) : 0xFF;
    default:
        return 0xFF;  // nothing answers: the bus floats high
    }
}

void Machine::poll_loop_top(std::uint32_t state)
{
    if (files.sync_pending()) [[unlikely]]
        files.sync_if_run_over();
    const std::uint64_t t = now();
    PollPass& p = pass_;
    p.signature = ((p.signature ^ state) * 0x100000001b3u ^ p.calls) * 0x100000001b3u;
    const std::uint64_t clocks = t - p.start;
    const std::uint64_t polls = input_polls_ - p.input_polls;
    const bool pure = p.calls > 0 && p.calls == p.results && clocks > 0 && !p.frontend_called;
    if (pure && last_pass_.pure && p.signature == last_pass_.signature &&
        clocks == last_pass_.clocks && virtual_clock_ && frontend_ &&
        frontend_->wake_clock != UINT64_MAX) {
        // Every call of a skipped pass comes before the wake clock, and its last tick read
        // before the tick after the one the pass saw, as they would have.
        const std::uint64_t wake = frontend_->wake_clock;
        std::uint64_t passes = wake > t ? (wake - 1 - t) / clocks : 0;
        if (p.reads_ticks) {
            const std::uint64_t next_tick = (p.last_tick_read / 65536 + 1) * 65536;
            passes = std::min(passes, (next_tick - 1 - p.last_tick_read) / clocks);
        }
        virtual_clock_->advance_to(t + passes * clocks);
        input_polls_ += passes * polls;
    }
    last_pass_ = {pure, p.signature, clocks, polls, p.reads_ticks};
    p = PollPass{};
    p.start = now();
    p.input_polls = input_polls_;
}

std::uint64_t Machine::skippable_calls(std::uint64_t n, std::uint32_t clocks) const
{
    if (!virtual_clock_ || clocks == 0) return 0;
    if (!frontend_) return n;
    // A call j of them is seen by the front-end when t + j x clocks reaches the wake clock.
    const std::uint64_t t = virtual_clock_->now_clocks();
    const std::uint64_t wake = frontend_->wake_clock;
    return wake > t ? std::min(n, (wake - 1 - t) / clocks) : 0;
}

void Machine::skip_calls(std::uint64_t n, std::uint32_t clocks)
{
    virtual_clock_->advance_to(virtual_clock_->now_clocks() + n * clocks);
    pass_.calls += n;
}

// The count falls from 0xFFFE at phase 1 of its 32,768-clock cycle to 2 at phase 32,767
// and reads 0 at phase 0: it falls at every clock but the one after phase 0, where it rises.
// With one clock a read, read k after now (t) is at clock t + k. The first read that
// matters is the one that rises above the read before it, or, on the last cycle, the first
// at or below the target; all reads before the one before it are skipped. The loop then
// makes that read and the one that matters itself, with `previous` as it would be.
void Machine::count_wait_top(std::uint16_t previous, std::uint16_t target, std::uint32_t remaining)
{
    static_assert(cost::timer_read == 1, "one clock a read: read k after now is at now + k");
    if (!virtual_clock_ || remaining == 0) return;
    const std::uint64_t t = virtual_clock_->now_clocks();
    const std::uint16_t first = Timer::channel0_count(t + 1);
    if (first > previous || (remaining == 1 && first <= target)) return;  // read 1 matters
    // Read k_rise: the first from read 2 on at phase 1, where the count rises.
    const std::uint64_t phase2 = (t + 2) % 32768;
    const std::uint64_t k_rise = 2 + (32768 + 1 - phase2) % 32768;
    std::uint64_t k = k_rise;
    if (remaining == 1) {
        // From read 2 to read k_rise - 1 the count falls: 0x10000 - 2 x phase, then 0 at
        // phase 0 (read k_rise - 1). The first at or below the target:
        const std::uint64_t phase_at_or_below = (0x10000 - std::uint64_t{target} + 1) / 2;
        if (phase2 == 0 || phase_at_or_below <= phase2)
            k = 2;
        else if (phase_at_or_below <= 32767)
            k = std::min(k_rise - 1, 2 + (phase_at_or_below - phase2));
        else
            k = k_rise - 1;
    }
    if (k < 3) return;
    skip_calls(skippable_calls(k - 2, cost::timer_read), cost::timer_read);
}

// Reads at t + 1, t + 2 ...: while in a retrace, then until the next one starts. A retrace
// starts at the first clock c with c x 1000 at or past a multiple of the period.
bool Machine::skip_retrace_wait()
{
    if (!virtual_clock_) return false;
    const std::uint64_t t = virtual_clock_->now_clocks();
    std::uint64_t c = t + cost::port_access;
    while (Vga::in_retrace(c)) c += cost::port_access;
    const std::uint64_t period = (c * 1000) / retrace_period_clocks_x1000 + 1;
    const std::uint64_t start = (period * retrace_period_clocks_x1000 + 999) / 1000;
    std::uint64_t last = start;
    // The first read at or after the retrace's start, with reads port_access clocks apart.
    if (const std::uint64_t off = (last - c) % cost::port_access; off != 0)
        last += cost::port_access - off;
    if (!Vga::in_retrace(last) || Vga::in_retrace(last - cost::port_access)) return false;
    const std::uint64_t reads = (last - t) / cost::port_access;
    if (skippable_calls(reads, cost::port_access) < reads) return false;
    skip_calls(reads, cost::port_access);
    return true;
}

void Machine::port_read_block(std::uint16_t port, std::uint8_t* out, std::uint32_t count)
{
    // In one go when no front-end call falls inside the block, else read by read.
    const std::uint64_t last = now() + std::uint64_t{count} * cost::port_access;
    if (virtual_clock_ && port == digitiser_port && digitiser_ &&
        (!frontend_ || last < frontend_->wake_clock)) {
        const std::uint64_t first = now() + cost::port_access;
        virtual_clock_->advance_to(last);
        pass_.calls += count;
        digitiser_->read_block(port, first, cost::port_access, out, count);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        charge(CallKind::port, cost::port_access);
        out[i] = port_read(port);
    }
}

void Machine::port_write(std::uint16_t port, std::uint8_t value)
{
    // Only the timer and the digitiser need the time (a palette write is 769 of these).
    switch (port) {
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x61:
        timer.write_port(port, value, now());
        break;
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
        vga.write_port(port, value);
        break;
    case digitiser_port:
        if (digitiser_) digitiser_->write(port, value, now());
        break;
    default:
        break;
    }
}
