// The host's buttons reach the mouse driver held down for at least the shortest click.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/click_hold.h"
#include "platform/machine/mouse_driver.h"

namespace {

constexpr double none = 1e9;

// One step: a button goes down or up (bit 0 means only release_due, -1 release_all) at a host
// time; then the driver's buttons and the next release the host must wake for.
struct Step {
    double at_ms;
    int bit;
    bool down;
    std::uint16_t want_buttons;
    double want_next_ms;  // none: no release waits
};
struct Case {
    const char* what;
    std::vector<Step> steps;
};

}  // namespace

TEST(ClickHold, EachButtonStaysDownForTheShortestClick)
{
    const Case cases[] = {
        {"a tap is held for 50 ms",
         {{0, 1, true, 1, none},
          {5, 1, false, 1, 50},
          {49.9, 0, false, 1, 50},
          {50, 0, false, 0, none}}},
        {"a click longer than 50 ms is let go at once",
         {{0, 1, true, 1, none}, {80, 1, false, 0, none}}},
        {"a press before the held release keeps the button down and cancels it",
         {{0, 1, true, 1, none},
          {10, 1, false, 1, 50},
          {20, 1, true, 1, none},
          {60, 0, false, 1, none}}},
        {"buttons are held each from its own press",
         {{0, 1, true, 1, none},
          {30, 2, true, 3, none},
          {31, 1, false, 3, 50},
          {32, 2, false, 3, 50},
          {50, 0, false, 2, 80},
          {80, 0, false, 0, none}}},
        {"the middle button too",
         {{100, 4, true, 4, none}, {101, 4, false, 4, 150}, {150, 0, false, 0, none}}},
        {"losing the focus lets every button go, held ones included",
         {{0, 1, true, 1, none},
          {1, 1, false, 1, 50},
          {2, 2, true, 3, 50},
          {3, -1, false, 0, none}}},
        {"a bit that is no button changes nothing", {{0, 8, true, 0, none}, {1, 3, true, 0, none}}},
    };
    for (const auto& c : cases) {
        MouseDriver mouse;
        ClickHold clicks(mouse);
        for (const auto& s : c.steps) {
            if (s.bit == 0)
                clicks.release_due(s.at_ms);
            else if (s.bit < 0)
                clicks.release_all();
            else
                clicks.button(static_cast<std::uint16_t>(s.bit), s.down, s.at_ms);
            EXPECT_EQ(mouse.buttons(), s.want_buttons) << c.what << ", at " << s.at_ms << " ms";
            EXPECT_EQ(clicks.next_release_ms(none), s.want_next_ms)
                << c.what << ", at " << s.at_ms << " ms";
        }
    }
}
