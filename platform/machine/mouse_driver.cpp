// platform/machine/mouse_driver.cpp — reset, ranges and clamping of the mouse driver.
#include "platform/machine/mouse_driver.h"

#include <algorithm>

namespace {
// The driver's own arrow, used until the program sets a shape.
constexpr std::array<std::uint16_t, 32> default_masks = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};
}  // namespace

// Leaves buttons_ and state_reads_ alone, and generation_ counts on instead of restarting, so a
// reader comparing it still sees a change.
void MouseDriver::reset()
{
    // Hidden: one show() brings the counter to 0, which is visible.
    show_counter_ = -1;
    x_min_ = 0;
    x_max_ = 319;
    y_min_ = 0;
    y_max_ = 199;
    x_ = 160;
    y_ = 100;
    masks_ = default_masks;
    hot_x_ = hot_y_ = 0;
    ++generation_;
}

void MouseDriver::clamp()
{
    // std::clamp needs min <= max, which the range setters keep by sorting their arguments.
    x_ = std::clamp(x_, x_min_, x_max_);
    y_ = std::clamp(y_, y_min_, y_max_);
}

void MouseDriver::set_x_range(std::uint16_t min, std::uint16_t max)
{
    // Either order is accepted: (319, 0) gives 0 to 319.
    x_min_ = std::min(min, max);
    x_max_ = std::max(min, max);
    clamp();
    ++generation_;
}

void MouseDriver::set_y_range(std::uint16_t min, std::uint16_t max)
{
    y_min_ = std::min(min, max);
    y_max_ = std::max(min, max);
    clamp();
    ++generation_;
}

void MouseDriver::set_cursor(std::uint16_t hot_x, std::uint16_t hot_y,
                             const std::uint16_t masks[32])
{
    hot_x_ = hot_x;
    hot_y_ = hot_y;
    std::copy(masks, masks + 32, masks_.begin());
    ++generation_;
}

void MouseDriver::move_to(int x, int y)
{
    // Clamped as int before narrowing: -5 stops at x_min_, whereas cast first it would be 65531
    // and land on x_max_.
    x_ = static_cast<std::uint16_t>(std::clamp(x, int{x_min_}, int{x_max_}));
    y_ = static_cast<std::uint16_t>(std::clamp(y, int{y_min_}, int{y_max_}));
    ++generation_;
}
