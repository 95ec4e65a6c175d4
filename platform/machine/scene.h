// platform/machine/scene.h — what the screen is asking of the user, as the program tells it
// to whoever listens (the host): a page may name it for a screen reader, bring up a
// phone's keyboard, open the camera, or turn an automatic filter wheel.
#pragma once
#include <cstdint>

enum class Scene : std::uint8_t {
    menu,
    live_view,  // the camera's picture, and captures from it
    naming,     // the name entry field; its detail is the longest name it takes
    help,
    red_prompt,  // a colour pass waits for go with the red filter asked for
    green_prompt,
    blue_prompt,
};
