// Where the screen goes in a window of any size, and which screen pixel lies under the
// host pointer.
#include <gtest/gtest.h>

#include "host/render/layout.h"

TEST(Layout, PictureIsTheLargestWholeMultipleOf4By3Centred)
{
    struct Case {
        int w, h;
        int scale;
        Rect picture, overscan;
    };
    const Case cases[] = {
        // Exactly the window of scale 1, 2 and 3: the band fills the rest.
        {336, 252, 1, {8, 6, 320, 240}, {0, 0, 336, 252}},
        {672, 504, 2, {16, 12, 640, 480}, {0, 0, 672, 504}},
        {1008, 756, 3, {24, 18, 960, 720}, {0, 0, 1008, 756}},
        // One pixel short of scale 2 stays at scale 1.
        {671, 504, 1, {175, 132, 320, 240}, {167, 126, 336, 252}},
        // Wide and tall windows: the smaller side decides.
        {1920, 1080, 4, {320, 60, 1280, 960}, {288, 36, 1344, 1008}},
        {800, 2000, 2, {80, 760, 640, 480}, {64, 748, 672, 504}},
        // HiDPI: a 1344 x 1008 point window with a 2x drawable is scale 8 in pixels.
        {2688, 2016, 8, {64, 48, 2560, 1920}, {0, 0, 2688, 2016}},
    };
    for (const Case& c : cases) {
        for (std::uint8_t mode : {std::uint8_t{0x13}, std::uint8_t{0x03}}) {
            const Layout l = layout_for(c.w, c.h, mode);
            EXPECT_EQ(l.scale, c.scale) << c.w << "x" << c.h;
            EXPECT_EQ(l.picture, c.picture) << c.w << "x" << c.h << " mode " << int(mode);
            EXPECT_EQ(l.overscan, c.overscan) << c.w << "x" << c.h;
        }
    }
}

TEST(Layout, TinyWindowsGetTheLargest4By3PictureThatFits)
{
    for (const auto& [w, h] :
         {std::pair{200, 100}, std::pair{335, 251}, std::pair{100, 400}, std::pair{4, 3}}) {
        const Layout l = layout_for(w, h, 0x13);
        EXPECT_EQ(l.scale, 0);
        EXPECT_EQ(l.picture.w * 3, l.picture.h * 4) << w << "x" << h;
        EXPECT_LE(l.overscan.x + l.overscan.w, w);
        EXPECT_LE(l.overscan.y + l.overscan.h, h);
        EXPECT_GE(l.picture.x, 0);
        EXPECT_GE(l.picture.y, 0);
    }
    EXPECT_EQ(layout_for(200, 100, 0x13).picture, (Rect{38, 3, 124, 93}));
    // Even a degenerate window keeps a picture to map the pointer onto.
    const Layout one = layout_for(1, 1, 0x13);
    EXPECT_GT(one.picture.w, 0);
    EXPECT_GT(one.picture.h, 0);
    const ScreenPoint centre = screen_point_at(one, one.picture.x + one.picture.w / 2.0,
                                               one.picture.y + one.picture.h / 2.0);
    EXPECT_EQ(centre.x, 160);
    EXPECT_EQ(centre.y, 100);
}

TEST(Layout, PrescaleReachesThePictureWithWholeFactors)
{
    struct Case {
        int w, h;
        std::uint8_t mode;
        int px, py;
    };
    // Graphics 320 x 200 and text 640 x 400 at 320 x 240 multiples.
    const Case cases[] = {{336, 252, 0x13, 1, 2}, {672, 504, 0x13, 2, 3}, {1680, 1260, 0x13, 5, 6},
                          {336, 252, 0x03, 1, 1}, {672, 504, 0x03, 1, 2}, {1344, 1008, 0x03, 2, 3}};
    for (const Case& c : cases) {
        const Layout l = layout_for(c.w, c.h, c.mode);
        EXPECT_EQ(l.prescale_x, c.px) << c.w << " mode " << int(c.mode);
        EXPECT_EQ(l.prescale_y, c.py) << c.w << " mode " << int(c.mode);
        EXPECT_GE(l.prescale_x * l.source_width, l.picture.w);
        EXPECT_GE(l.prescale_y * l.source_height, l.picture.h);
        EXPECT_LT((l.prescale_x - 1) * l.source_width, l.picture.w);
        EXPECT_LT((l.prescale_y - 1) * l.source_height, l.picture.h);
    }
}

TEST(Layout, HostPointerMapsBackToScreenPixels)
{
    const Layout l = layout_for(1000, 800, 0x13);  // picture 640 x 480 at (180, 160)
    ASSERT_EQ(l.picture, (Rect{180, 160, 640, 480}));
    struct Case {
        double x, y;
        int sx, sy;
        bool inside;
    };
    const Case cases[] = {
        {180, 160, 0, 0, true},         {181.9, 162.3, 0, 0, true},  {182, 162.4, 1, 1, true},
        {819.9, 639.9, 319, 199, true}, {820, 640, 319, 199, false}, {500, 400, 160, 100, true},
        {179.9, 400, 0, 100, false},    {-50, -50, 0, 0, false},     {5000, 300, 319, 58, false},
    };
    for (const Case& c : cases) {
        const ScreenPoint p = screen_point_at(l, c.x, c.y);
        EXPECT_EQ(p.x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.sy) << c.x << "," << c.y;
        EXPECT_EQ(p.inside, c.inside) << c.x << "," << c.y;
    }
    // Text mode covers the same rectangle, so the pointer lands on the same pixels.
    const ScreenPoint t = screen_point_at(layout_for(1000, 800, 0x03), 500, 400);
    EXPECT_EQ(t.x, 160);
    EXPECT_EQ(t.y, 100);
}

TEST(Layout, WindowSizesForAScale)
{
    EXPECT_EQ(window_width_for(2), 672);
    EXPECT_EQ(window_height_for(2), 504);
    EXPECT_EQ(scale_to_fit(1920, 1000), 3);
    EXPECT_EQ(scale_to_fit(3840, 2100), 8);
    EXPECT_EQ(scale_to_fit(300, 200), 1);
    // A window of the chosen size lays out at that scale.
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(layout_for(window_width_for(s), window_height_for(s), 0x13).scale, s);
}

TEST(Layout, FillTakesTheLargest4By3PictureAtAnyScale)
{
    // Fullscreen's --fill: the picture as large as the screen allows, the band only in what
    // is left; the sharp path pre-scales by whole factors past the picture, then one linear
    // pass brings it down.
    struct Case {
        int w, h;
        Rect picture, overscan;
        int px, py;  // graphics mode's pre-scale
    };
    const Case cases[] = {
        {1920, 1080, {240, 0, 1440, 1080}, {204, 0, 1512, 1080}, 5, 6},  // 16:9, scale 4.5
        {1280, 1024, {0, 32, 1280, 960}, {0, 8, 1280, 1008}, 4, 5},      // 5:4, scale 4
        {1366, 768, {171, 0, 1024, 768}, {145, 0, 1076, 768}, 4, 4},     // scale 3.2
        {2560, 1600, {214, 0, 2132, 1599}, {161, 0, 2238, 1600}, 7, 8},  // 16:10, 6.66
    };
    for (const Case& c : cases) {
        const Layout l = layout_for(c.w, c.h, 0x13, true);
        EXPECT_EQ(l.picture.w * 3, l.picture.h * 4) << c.w << "x" << c.h << " is 4:3";
        EXPECT_TRUE(l.picture.w > c.w - 4 || l.picture.h > c.h - 3) << c.w << "x" << c.h;
        EXPECT_EQ(l.picture, c.picture) << c.w << "x" << c.h;
        EXPECT_EQ(l.overscan, c.overscan) << c.w << "x" << c.h;
        EXPECT_EQ(l.prescale_x, c.px) << c.w << "x" << c.h;
        EXPECT_EQ(l.prescale_y, c.py) << c.w << "x" << c.h;
        // Text mode takes the same rectangle.
        EXPECT_EQ(layout_for(c.w, c.h, 0x03, true).picture, c.picture) << c.w << "x" << c.h;
    }
}

TEST(Layout, AScaleLargerThanTheScreenIsReducedToTheLargestThatFits)
{
    struct Case {
        int asked, usable_w, usable_h, scale;
    };
    const Case cases[] = {
        {8, 1024, 768, 3},   {3, 1024, 768, 3}, {2, 1024, 768, 2},
        {16, 3840, 2160, 8}, {4, 300, 200, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale_within(c.asked, c.usable_w, c.usable_h), c.scale)
            << c.asked << " on " << c.usable_w << "x" << c.usable_h;
}
