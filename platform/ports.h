// platform/ports.h — single-byte port access (the digitiser lives at 0x3EF).
#pragma once
#include <cstdint>

std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);
