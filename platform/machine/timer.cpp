// platform/machine/timer.cpp — timer ports 0x40 to 0x43 and the speaker port 0x61.
#include "platform/machine/timer.h"

// Works out each port access from the clock passed in, so the only count stored is a latched one.
// Two-byte values cross a port low half first, with separate flags for channel 0 reads and channel
// 2 writes. A completed divisor or a gate write goes to speaker_changed(), which passes real
// changes to the timeline.
std::uint8_t Timer::read_port(std::uint16_t port, std::uint64_t clock)
{
    switch (port) {
    case 0x40: {
        const std::uint16_t value = ch0_latched_ ? ch0_latch_ : channel0_count(clock);
        if (!ch0_read_high_) {
            ch0_read_high_ = true;
            return static_cast<std::uint8_t>(value);
        }
        // The latch holds until the high byte is read, so both halves come from one count.
        ch0_read_high_ = false;
        ch0_latched_ = false;
        return static_cast<std::uint8_t>(value >> 8);
    }
    case 0x61:
        // Bit 4 toggles with the memory refresh (every 15 us); bit 5 follows channel 2's output.
        return static_cast<std::uint8_t>((port61_ & 0x0F) | (((clock / 18) & 1) << 4));
    default:
        return 0xFF;
    }
}

void Timer::write_port(std::uint16_t port, std::uint8_t value, std::uint64_t clock)
{
    switch (port) {
    case 0x43:
        if ((value & 0xC0) == 0x00 && (value & 0x30) == 0) {  // latch channel 0
            ch0_latch_ = channel0_count(clock);
            ch0_latched_ = true;
            ch0_read_high_ = false;
        } else if ((value & 0xC0) == 0x80) {  // channel 2 programmed: low then high byte
            ch2_write_high_ = false;
        }
        break;
    case 0x42:
        if (!ch2_write_high_) {
            ch2_low_ = value;
            ch2_write_high_ = true;
        } else {
            // Low 0xA9 then high 0x04 gives 1193, about 1000 Hz; the low byte alone changes
            // nothing.
            ch2_divisor_ = static_cast<std::uint16_t>(ch2_low_ | value << 8);
            ch2_write_high_ = false;
            speaker_changed(clock);
        }
        break;
    case 0x61:
        port61_ = value;
        speaker_changed(clock);
        break;
    default:
        break;
    }
}

void Timer::speaker_changed(std::uint64_t clock)
{
    const bool on = speaker_on();
    const std::uint32_t divisor = channel2_divisor();
    // A new divisor while off is not recorded; the event that turns the speaker on carries it.
    if (on == last_on_ && (!on || divisor == last_divisor_)) return;
    last_on_ = on;
    last_divisor_ = divisor;
    ++speaker_changes_;
    timeline_.record(SpeakerEvent{clock, on, divisor});
}
