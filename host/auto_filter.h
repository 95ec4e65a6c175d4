// host/auto_filter.h — the automatic filter wheel: at each colour prompt the wheel turns to
// the filter the prompt asks for, as a user turning it by hand would, and once the prompts
// are over it goes back to where the user had it.
#pragma once
#include <functional>
#include <optional>

#include "platform/devices/camera.h"
#include "platform/machine/scene.h"

class AutoFilterWheel {
public:
    // turn: moves the real wheel; current: where it is now.
    AutoFilterWheel(std::function<void(Filter)> turn, std::function<Filter()> current);
    void on_scene(Scene scene);

private:
    std::function<void(Filter)> turn_;
    std::function<Filter()> current_;
    std::optional<Filter> users_;  // the user's filter while a prompt's is in place
};

// The filter a colour prompt asks for, or nothing for any other scene.
std::optional<Filter> filter_asked_for(Scene scene);
