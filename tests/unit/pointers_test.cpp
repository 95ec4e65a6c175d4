// The four pointer images as the mouse driver receives them, word for word with the hot
// spot at (1, 1), and the live view's choice of image by capture mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "app/app_state.h"
#include "app/pointers.h"
#include "platform/mouse.h"
#include "support/test_machine.h"

namespace {

using Masks = std::array<std::uint16_t, 32>;

// Screen mask rows 0 to 15, then cursor mask rows 0 to 15.
const Masks menu_words = {0x80FF, 0x80FF, 0x81FF, 0x80FF, 0x807F, 0x903F, 0xF87F, 0xFCFF,
                          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                          0x7F00, 0x4100, 0x4200, 0x4100, 0x5080, 0x6840, 0x0480, 0x0300,
                          0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
const Masks single_words = {0xDCEF, 0x8847, 0x0003, 0x0003, 0x0003, 0x0003, 0x0003, 0x0003,
                            0x0003, 0x0003, 0x8007, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                            0x2310, 0x74B8, 0xC84C, 0xFFFC, 0xDCEC, 0xDA6C, 0xD02C, 0xF97C,
                            0xDCEC, 0xCF8C, 0x7FF8, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
const Masks busy_words = {0x801F, 0xC03F, 0xC03F, 0xD0BF, 0xD9BF, 0xD9BF, 0xD0BF, 0xC03F,
                          0xC03F, 0x801F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                          0x7FE0, 0x3FC0, 0x2140, 0x2340, 0x2240, 0x2240, 0x2240, 0x2140,
                          0x3FC0, 0x7FE0, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
const Masks sequence_words = {0xF0C3, 0xE001, 0xE001, 0x2001, 0x1003, 0x0001, 0x0001, 0x0001,
                              0x1001, 0x3001, 0xF003, 0xFC0F, 0xFE1F, 0xFDAF, 0xFBD7, 0xF7EB,
                              0x0000, 0x0F3C, 0x0FFC, 0x0FFC, 0x47B8, 0x677C, 0x7FFC, 0x6FFC,
                              0x47FC, 0x07FC, 0x03F0, 0x01E0, 0x0000, 0x0000, 0x0000, 0x0000};

}  // namespace

TEST(PointerImages, TheDriverReceivesEachImageWordForWordWithHotSpotOneOne)
{
    const struct {
        const char* name;
        const PointerShape& shape;
        const Masks& words;
    } cases[] = {{"menu_pointer", menu_pointer, menu_words},
                 {"single_pointer", single_pointer, single_words},
                 {"busy_pointer", busy_pointer, busy_words},
                 {"sequence_pointer", sequence_pointer, sequence_words}};
    for (const auto& c : cases) {
        TestMachine m;
        mouse_reset();
        set_pointer_shape(c.shape);
        EXPECT_EQ(m->mouse.masks(), c.words) << c.name;
        EXPECT_EQ(m->mouse.hot_x(), 1) << c.name;
        EXPECT_EQ(m->mouse.hot_y(), 1) << c.name;
    }
}

TEST(PointerImages, TheLiveViewPointerFollowsTheCaptureMode)
{
    const struct {
        std::uint16_t capture_mode;
        const Masks& words;
    } cases[] = {{0, single_words}, {1, sequence_words}};
    for (const auto& c : cases) {
        TestMachine m;
        mouse_reset();
        set_pointer_shape(busy_pointer);
        app.capture_mode = c.capture_mode;
        set_mode_pointer();
        EXPECT_EQ(m->mouse.masks(), c.words) << c.capture_mode;
    }
}
