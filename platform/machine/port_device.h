// platform/machine/port_device.h — a device on the I/O bus, seen through single-byte ports.
#pragma once
#include <cstdint>

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // clock is the machine time of the access, in timer input clocks.
    virtual std::uint8_t read(std::uint16_t port, std::uint64_t clock) = 0;
    virtual void write(std::uint16_t port, std::uint8_t value, std::uint64_t clock) = 0;
};
