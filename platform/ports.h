// platform/ports.h — single-byte port access (the digitiser lives at 0x3EF).
#pragma once
#include <cstdint>

std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);

// The digitiser's one port: where the machine routes its device, and what the program reads.
constexpr std::uint16_t digitiser_port = 0x3EF;
// count reads of one port into seg:off on (the offset wraps within the segment), as the
// string input instruction does: each read costs and happens as one port_in.
void port_in_block(std::uint16_t port, std::uint16_t seg, std::uint16_t off, std::uint32_t count);
