// capture/digitiser.h — the digitiser's byte protocol on port 0x3EF.
#pragma once
#include <cstdint>

bool probe_digitiser();                    // false after the failure feedback
void acquire_frame(std::uint16_t target);  // 65,535 stored values into the WorkBuffer
