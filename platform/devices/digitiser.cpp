// platform/devices/digitiser.cpp — the digitiser's command decoder and status line.
#include "platform/devices/digitiser.h"

#include <algorithm>
#include <cstring>

namespace {

// Command sequences packed oldest byte highest, to compare with the write history.
constexpr std::uint64_t start_bytes = 0x64'6D;
constexpr std::uint64_t grab_bytes = 0x64'61'63;
constexpr std::uint64_t setup_bytes = 0x60'64'65'64'E4'E5;
constexpr std::uint8_t end_byte = 0x65;

}  // namespace

Digitiser::Digitiser(Camera& camera, Filter filter) : camera_(camera), filter_(filter) {}

void Digitiser::go_idle(std::uint64_t clock)
{
    mode_ = Mode::idle;
    level_ = false;
    level_reads_ = 0;
    level_since_ = clock;
}

void Digitiser::go_busy(std::uint64_t clock)
{
    mode_ = Mode::busy;
    level_ = true;
    level_reads_ = 0;
    level_since_ = clock;
}

void Digitiser::grab(std::uint64_t clock)
{
    camera_.grab(clock, filter(), frame_);
    have_frame_ = true;
}

bool Digitiser::history_ends_with(std::uint64_t bytes, int count) const
{
    const std::uint64_t mask =
        count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    return (history_ & mask) == bytes;
}

std::uint8_t Digitiser::read(std::uint16_t port, std::uint64_t clock)
{
    if (port != digitiser_port) return 0xFF;
    if (mode_ == Mode::readout) {
        const std::uint8_t g = frame_[pixel_];
        pixel_ = (pixel_ + 1) % frame_.size();
        return static_cast<std::uint8_t>(g >> 2);
    }
    // Changed on purpose [digitiser-device]: the idle line flips after 16 reads or 60 clocks,
    // whichever is later, so a probe finds the device at any host speed.
    const bool seen = level_reads_ > 0;
    const std::uint32_t reads = mode_ == Mode::busy ? busy_reads : idle_level_reads;
    const std::uint64_t clocks = mode_ == Mode::busy ? busy_clocks : idle_level_clocks;
    if (seen && (level_reads_ >= reads || clock - level_since_ >= clocks)) {
        if (mode_ == Mode::busy) {
            go_idle(clock);  // the busy pulse ends low; idle toggling carries on from there
        } else {
            level_ = !level_;
            level_reads_ = 0;
            level_since_ = clock;
        }
    }
    ++level_reads_;
    return level_ ? 0x80 : 0x00;
}

// A readout's pixels do not depend on when they are read: copied straight from the frame.
void Digitiser::read_block(std::uint16_t port, std::uint64_t first_clock,
                           std::uint32_t clocks_apart, std::uint8_t* out, std::uint32_t count)
{
    if (port != digitiser_port || mode_ != Mode::readout) {
        PortDevice::read_block(port, first_clock, clocks_apart, out, count);
        return;
    }
    while (count > 0) {
        const auto n = std::min<std::uint32_t>(count, frame_.size() - pixel_);
        // 16 pixels at a time through a buffer of their own, which the compiler can do in
        // vector registers (out may lie anywhere).
        const std::uint8_t* from = frame_.data() + pixel_;
        std::uint32_t i = 0;
        for (; i + 16 <= n; i += 16) {
            std::uint8_t six_bits[16];
            for (int j = 0; j < 16; ++j) six_bits[j] = static_cast<std::uint8_t>(from[i + j] >> 2);
            std::memcpy(out + i, six_bits, 16);
        }
        for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(from[i] >> 2);
        out += n;
        count -= n;
        pixel_ = (pixel_ + n) % frame_.size();
    }
}

void Digitiser::write(std::uint16_t port, std::uint8_t value, std::uint64_t clock)
{
    if (port != digitiser_port) return;
    history_ = (history_ << 8) | value;
    if (mode_ == Mode::readout) go_idle(clock);

    if (history_ends_with(start_bytes, 2)) {
        go_busy(clock);
    } else if (history_ends_with(grab_bytes, 3)) {
        grab(clock);
        go_busy(clock);
    } else if (history_ends_with(setup_bytes, 6)) {
        if (!have_frame_) grab(clock);  // a readout with no grab before shows the camera now
        mode_ = Mode::readout;
        pixel_ = 0;
    } else if (value == end_byte && mode_ == Mode::busy) {
        go_idle(clock);
    }
}
