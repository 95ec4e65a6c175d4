// platform/machine/port_device.h — a device on the I/O bus, seen through single-byte ports.
#pragma once
#include <cstdint>

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // clock is the machine time of the access, in timer input clocks.
    virtual std::uint8_t read(std::uint16_t port, std::uint64_t clock) = 0;
    virtual void write(std::uint16_t port, std::uint8_t value, std::uint64_t clock) = 0;
    // count reads of one port, the i-th at first_clock + i x clocks_apart: what count
    // single reads at those times would give. A device whose reads do not depend on the
    // time can answer it in one go.
    virtual void read_block(std::uint16_t port, std::uint64_t first_clock,
                            std::uint32_t clocks_apart, std::uint8_t* out, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = read(port, first_clock + std::uint64_t{i} * clocks_apart);
    }
};
