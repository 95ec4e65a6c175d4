// platform/scene.cpp — the scene told to the machine's listener, if any.
#include "platform/scene.h"

#include "platform/machine/machine.h"

void show_scene(Scene scene, std::uint16_t detail)
{
    Machine& m = current_machine();
    if (m.scene_listener) m.scene_listener(scene, detail);
}
