// tests/support/scripted_digitiser.h — stand-ins for the digitiser on port 0x3EF for tests and
// benchmarks: a port whose every read is scripted, and a quick device that answers the
// protocol with a known picture and records what the program sent.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/port_device.h"

// Each read gives answer(n) for the n-th read, counted from 1; writes are recorded.
class ScriptedPort final : public PortDevice {
public:
    explicit ScriptedPort(std::function<std::uint8_t(std::uint64_t)> answer)
        : answer_(std::move(answer))
    {
    }
    std::uint8_t read(std::uint16_t, std::uint64_t) override { return answer_(++reads); }
    void write(std::uint16_t, std::uint8_t value, std::uint64_t) override
    {
        writes.push_back(value);
    }

    std::uint64_t reads = 0;
    std::vector<std::uint8_t> writes;

private:
    std::function<std::uint8_t(std::uint64_t)> answer_;
};

// Answers at once: idle, the status line toggles on every read; after the 0x6D of a start
// and the 0x63 of a grab it reads 1 for pulse_reads reads and then 0; after 0xE5 every read
// is readout(i) for the i-th pixel, counted from 0. Every other write ends a readout.
class QuickDigitiser final : public PortDevice {
public:
    enum class Stall { never, start, grab };  // which pulse never comes: a device gone dead

    std::function<std::uint8_t(std::uint32_t)> readout = [](std::uint32_t) { return 0; };
    std::uint32_t pulse_reads = 1;
    Stall stall = Stall::never;
    std::function<void()> on_readout;  // at each 0xE5 write: the moment a picture is taken

    struct Access {
        bool write;
        std::uint8_t value;   // the byte written, or the last byte of the run read
        std::uint64_t count;  // reads in the run (a write: 1)
    };
    std::vector<Access> log;  // writes, and the runs of reads between them
    std::vector<std::uint8_t> writes;
    std::uint64_t reads = 0;
    std::uint32_t readouts = 0;  // 0xE5 writes
    std::vector<std::uint64_t> readout_clocks;

    std::uint8_t read(std::uint16_t, std::uint64_t) override
    {
        ++reads;
        std::uint8_t v;
        if (in_readout_) {
            v = readout(pixel_++);
        } else if (stalled_) {
            v = 0x00;
        } else if (pulse_left_ > 0) {
            --pulse_left_;
            v = 0x80;
        } else {
            idle_high_ = !idle_high_;
            v = idle_high_ ? 0x80 : 0x00;
        }
        if (!log.empty() && !log.back().write) {
            ++log.back().count;
            log.back().value = v;
        } else {
            log.push_back({false, v, 1});
        }
        return v;
    }

    void write(std::uint16_t, std::uint8_t value, std::uint64_t clock) override
    {
        writes.push_back(value);
        log.push_back({true, value, 1});
        in_readout_ = false;
        if (value == 0x6D || value == 0x63) {
            stalled_ =
                (value == 0x6D && stall == Stall::start) || (value == 0x63 && stall == Stall::grab);
            pulse_left_ = pulse_reads;
            idle_high_ = true;  // after the pulse the line reads 0 first
        } else if (value == 0xE5) {
            ++readouts;
            readout_clocks.push_back(clock);
            if (on_readout) on_readout();
            in_readout_ = true;
            pixel_ = 0;
        } else if (value == 0x65) {
            stalled_ = false;
        }
    }

private:
    bool in_readout_ = false;
    bool idle_high_ = false;
    bool stalled_ = false;
    std::uint32_t pulse_left_ = 0;
    std::uint32_t pixel_ = 0;
};
