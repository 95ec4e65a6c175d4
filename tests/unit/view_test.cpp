// The view of a frame drawn into a segment: it writes exactly the 256 columns from view_x
// on, in both layouts, and leaves every other byte of the segment to the caller.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/app_state.h"
#include "capture/view.h"
#include "platform/memory.h"
#include "support/test_machine.h"

namespace {

constexpr std::uint8_t untouched = 0xAB;  // never the result of the transform on 0x11..0x50

TEST(View, DrawsOnlyTheViewColumnsInBothLayouts)
{
    TestMachine m;
    m.allocate_work_buffers();
    for (std::uint32_t i = 0; i < 65536; ++i)
        poke8(app.frame_buf, static_cast<std::uint16_t>(i),
              static_cast<std::uint8_t>(0x11 + i % 64));
    struct Case {
        bool quarter_turned;
        std::uint16_t view_row, view_x;
    };
    const Case cases[] = {{false, 0, 0},  {false, last_view_row, last_view_x},
                          {true, 0, 0},   {true, last_view_row, last_view_x},
                          {false, 8, 33}, {true, 8, 33}};
    for (const auto& c : cases) {
        app.view_row = c.view_row;
        app.view_x = c.view_x;
        app.boost = highest_boost;
        mem_fill(app.compose_buf, 0, untouched, 65536);
        draw_view(app.compose_buf, app.frame_buf, c.quarter_turned);
        int wrong = 0;
        for (std::uint32_t i = 0; i < 65536; ++i) {
            const bool in_view = i < 64000 && i % 320 >= c.view_x && i % 320 < c.view_x + 256u;
            const std::uint8_t v = peek8(app.compose_buf, static_cast<std::uint16_t>(i));
            if (in_view ? v < 0x11 || v > 0x50 : v != untouched) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "turned " << c.quarter_turned << " view_row " << c.view_row
                            << " view_x " << c.view_x;
    }
}

}  // namespace
