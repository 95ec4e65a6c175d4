// platform/machine/timer.h — the 8254 as the BIOS leaves it and the speaker gate, all from
// one machine clock: channel 0 in square-wave mode with the full count (read-back falls 2 per
// input clock, period 32,768 clocks), the BIOS tick every 65,536 clocks, channel 2 and port
// 0x61 driving the speaker, whose changes go into the timeline.
#pragma once
#include <cstdint>

#include "platform/machine/speaker.h"

class Timer {
public:
    Timer(SpeakerTimeline& timeline, std::uint32_t start_ticks)
        : timeline_(timeline), start_ticks_(start_ticks)
    {
    }

    static std::uint16_t channel0_count(std::uint64_t clock)
    {
        return static_cast<std::uint16_t>(0x10000 - 2 * (clock % 32768));
    }
    std::uint32_t bios_ticks(std::uint64_t clock) const
    {
        return static_cast<std::uint32_t>(start_ticks_ + clock / 65536);
    }

    std::uint8_t read_port(std::uint16_t port, std::uint64_t clock);
    // The latch command on 0x43 and the low and high reads of 0x40, at one clock: the
    // count, with the timer left as those three accesses leave it.
    std::uint16_t latch_and_read_ch0(std::uint64_t clock)
    {
        ch0_latch_ = channel0_count(clock);
        ch0_latched_ = false;
        ch0_read_high_ = false;
        return ch0_latch_;
    }
    void write_port(std::uint16_t port, std::uint8_t value, std::uint64_t clock);

    bool speaker_on() const { return (port61_ & 3) == 3; }
    std::uint32_t channel2_divisor() const { return ch2_divisor_ == 0 ? 65536u : ch2_divisor_; }
    // Changes of what the speaker plays so far (each one a timeline event).
    std::uint64_t speaker_changes() const { return speaker_changes_; }

private:
    void speaker_changed(std::uint64_t clock);

    SpeakerTimeline& timeline_;
    std::uint32_t start_ticks_;
    std::uint16_t ch0_latch_ = 0;
    bool ch0_latched_ = false, ch0_read_high_ = false;
    std::uint16_t ch2_divisor_ = 0;
    std::uint8_t ch2_low_ = 0;
    bool ch2_write_high_ = false;
    std::uint8_t port61_ = 0;
    bool last_on_ = false;
    std::uint32_t last_divisor_ = 65536;
    std::uint64_t speaker_changes_ = 0;
};
