// host/auto_filter.cpp — the wheel turned at the colour prompts and turned back after them.
#include "host/auto_filter.h"

#include <utility>

std::optional<Filter> filter_asked_for(Scene scene)
{
    switch (scene) {
    case Scene::red_prompt:
        return Filter::red;
    case Scene::green_prompt:
        return Filter::green;
    case Scene::blue_prompt:
        return Filter::blue;
    default:
        return std::nullopt;
    }
}

AutoFilterWheel::AutoFilterWheel(std::function<void(Filter)> turn, std::function<Filter()> current)
    : turn_(std::move(turn)), current_(std::move(current))
{
}

void AutoFilterWheel::on_scene(Scene scene)
{
    if (const auto asked = filter_asked_for(scene)) {
        if (!users_) users_ = current_();
        turn_(*asked);
        return;
    }
    // A colour set that has been taken stays under the blue filter until the next prompt
    // or until the user leaves the colour passes for the menu, help or a name.
    if (scene == Scene::live_view) return;
    if (users_) turn_(*users_);
    users_.reset();
}
