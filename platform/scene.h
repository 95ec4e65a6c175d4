// platform/scene.h — tells the host what the screen now asks of the user.
#pragma once
#include <cstdint>

#include "platform/machine/scene.h"

// Costs nothing and changes nothing on the PC: no clock, no port, no front-end call.
void show_scene(Scene scene, std::uint16_t detail = 0);
