// platform/ports.cpp — single-byte port access over the machine's I/O bus.
#include "platform/ports.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"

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
