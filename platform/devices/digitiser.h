// platform/devices/digitiser.h — the video digitiser on port 0x3EF, fed by a camera.
//
// Commands are byte sequences: start 0x64 0x6D; grab 0x64 0x61 0x63 (takes the camera's
// picture at that machine time); readout set-up 0x60 0x64 0x65 0x64 0xE4 0xE5; end 0x65.
// Reading the port gives the status line in bit 7, except during a readout, when each read
// gives the next pixel of the grabbed picture, row-major from (0, 0), grey g as g >> 2 in
// bits 0..5 with bits 6 and 7 clear; after 65,536 pixels the readout starts again at (0, 0).
// While idle the status line toggles by itself; a start and a grab each show one busy
// pulse (1, then back to idle at 0). Any write ends a readout; bytes that complete no
// command are ignored. A port other than 0x3EF reads 0xFF and ignores writes.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/devices/camera.h"
#include "platform/machine/port_device.h"
#include "platform/ports.h"

class Digitiser final : public PortDevice {
public:
    explicit Digitiser(Camera& camera, Filter filter = Filter::none);

    // The filter wheel; another thread (the host's) may turn it while the program runs.
    void set_filter(Filter filter) { filter_.store(filter, std::memory_order_relaxed); }
    Filter filter() const { return filter_.load(std::memory_order_relaxed); }

    std::uint8_t read(std::uint16_t port, std::uint64_t clock) override;
    void write(std::uint16_t port, std::uint8_t value, std::uint64_t clock) override;
    void read_block(std::uint16_t port, std::uint64_t first_clock, std::uint32_t clocks_apart,
                    std::uint8_t* out, std::uint32_t count) override;

    // A level of the status line lasts until at least one read has seen it and then either
    // this many reads or this many clocks have passed, so a poller of any speed sees every
    // level, and a probe's 1,000- and 10,000-read budgets are met within a few dozen reads.
    static constexpr std::uint32_t idle_level_reads = 16;
    static constexpr std::uint64_t idle_level_clocks = 60;  // about 50 us
    static constexpr std::uint32_t busy_reads = 4;
    static constexpr std::uint64_t busy_clocks = 6;  // about 5 us

private:
    enum class Mode { idle, busy, readout };

    void go_idle(std::uint64_t clock);
    void go_busy(std::uint64_t clock);
    void grab(std::uint64_t clock);
    bool history_ends_with(std::uint64_t bytes, int count) const;

    Camera& camera_;
    std::atomic<Filter> filter_;
    CameraFrame frame_{};
    bool have_frame_ = false;

    Mode mode_ = Mode::idle;
    bool level_ = false;             // the status line, idle and busy
    std::uint32_t level_reads_ = 0;  // reads that saw the current level
    std::uint64_t level_since_ = 0;  // the clock at which it began
    std::uint32_t pixel_ = 0;        // the readout's next pixel
    std::uint64_t history_ = 0;      // the last eight bytes written, newest lowest
};
