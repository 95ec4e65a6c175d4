// platform/ports.cpp — single-byte port access over the machine's I/O bus.
#include "platform/ports.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"

#include <vector>

// Single port accesses charge the machine and then go to its bus. The block read makes no charge
// of its own and fills emulated memory directly when the range is unbroken, or through a buffer
// when it wraps.
std::uint8_t port_in(std::uint16_t port)
{
    Machine& m = current_machine();
    m.charge(CallKind::port, cost::port_access);
    return m.port_read(port);
}

void port_out(std::uint16_t port, std::uint8_t value)
{
    Machine& m = current_machine();
    m.charge(CallKind::port, cost::port_access);
    m.port_write(port, value);
}

void port_in_block(std::uint16_t port, std::uint16_t seg, std::uint16_t off, std::uint32_t count)
{
    Machine& m = current_machine();
    const std::uint32_t first = platform_detail::linear(seg, off);
    // From offset 0xFFF0, 16 bytes still go direct, but 17 wrap to offset 0 and need the bytewise
    // path.
    if (std::uint32_t{off} + count <= 0x10000u && first + count <= memory_bytes) {
        m.port_read_block(port, platform_detail::memory + first, count);
        return;
    }
    // Static, so its storage is reused between calls.
    static std::vector<std::uint8_t> bytes;
    bytes.resize(count);
    m.port_read_block(port, bytes.data(), count);
    std::uint16_t o = off;
    for (std::uint32_t i = 0; i < count; ++i, ++o) poke8(seg, o, bytes[i]);
}
