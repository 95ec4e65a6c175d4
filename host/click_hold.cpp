// host/click_hold.cpp — buttons held down for the shortest click.
#include "host/click_hold.h"

#include <algorithm>

#include "platform/machine/mouse_driver.h"

// Passes button changes to the mouse driver but delays a release that comes too soon after its
// press. A press at 100 ms released at 120 ms stays pending until release_due is called at 150 ms
// or later, so the owner must keep calling it.
void ClickHold::button(std::uint16_t bit, bool down, double now_ms)
{
    if (bit != 1 && bit != 2 && bit != 4) return;
    const int i = index(bit);
    if (down) {
        mouse_.press(bit);
        pressed_at_ms_[i] = now_ms;
        // A new press cancels the pending release, which would otherwise cut the new hold short.
        release_pending_ &= static_cast<std::uint16_t>(~bit);
    } else if (now_ms - pressed_at_ms_[i] < shortest_click_ms) {
        release_pending_ |= bit;
    } else {
        mouse_.release(bit);
    }
}

void ClickHold::release_due(double now_ms)
{
    for (int i = 0; i < 3; ++i) {
        const auto bit = static_cast<std::uint16_t>(1 << i);
        if ((release_pending_ & bit) && now_ms - pressed_at_ms_[i] >= shortest_click_ms) {
            mouse_.release(bit);
            release_pending_ &= static_cast<std::uint16_t>(~bit);
        }
    }
}

void ClickHold::release_all()
{
    mouse_.set_buttons(0);
    release_pending_ = 0;
}

double ClickHold::next_release_ms(double otherwise) const
{
    double next = otherwise;
    for (int i = 0; i < 3; ++i)
        if (release_pending_ & (1 << i))
            next = std::min(next, pressed_at_ms_[i] + shortest_click_ms);
    return next;
}
