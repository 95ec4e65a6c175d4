// platform/machine/machine.cpp — wiring of the machine's parts and the I/O bus.
#include "platform/machine/machine.h"

#include <cassert>
#include <stdexcept>

#include "platform/memory.h"

namespace {
Machine* installed = nullptr;
constexpr std::uint16_t device_port = 0x3EF;  // the digitiser's one port
}  // namespace

Machine::Machine(const MachineConfig& config)
    : Machine(config, config.virtual_time
                          ? std::unique_ptr<MachineClock>(std::make_unique<VirtualClock>())
                          : std::make_unique<RealClock>())
{
}

Machine::Machine(const MachineConfig& config, std::unique_ptr<MachineClock> clock)
    : timer(speaker, config.start_ticks), dos_memory(memory, config.free_paragraphs),
      files(config.current_dir, config.data_dir, config.dos_major, config.data_files),
      config_(config), clock_(std::move(clock))
{
    if (installed) throw std::logic_error("a machine is already running");
    vga.set_mode(0x03, memory);  // a PC comes up in colour text mode
    installed = this;
    platform_detail::memory = memory.data();
}

Machine::~Machine()
{
    installed = nullptr;
    platform_detail::memory = nullptr;
}

Machine& current_machine()
{
    assert(installed);
    return *installed;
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
    case device_port:
        return digitiser_ ? digitiser_->read(port, t) : 0xFF;
    default:
        return 0xFF;  // nothing answers: the bus floats high
    }
}

void Machine::port_write(std::uint16_t port, std::uint8_t value)
{
    const std::uint64_t t = now();
    switch (port) {
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x61:
        timer.write_port(port, value, t);
        break;
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
        vga.write_port(port, value);
        break;
    case device_port:
        if (digitiser_) digitiser_->write(port, value, t);
        break;
    default:
        break;
    }
}
