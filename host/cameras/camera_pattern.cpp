// host/cameras/camera_pattern.cpp — the built-in camera: a test card with a moving part.
//
// Rows   0..63   eight colour bars (white, yellow, cyan, green, magenta, red, blue, black),
// rows  64..111  a wedge of 64 grey steps, 4 pixels each, step s reading back as raw s,
// rows 112..175  an orange ball that bounces across every 4 s of machine time, over a
//                time code (rows 168..175): 16 cells giving machine time in 10 ms units,
//                most significant first, so two captures at least 10 ms apart differ,
// rows 176..255  fine detail: 1-pixel vertical and horizontal lines, a 2-pixel checkerboard
//                and a zone plate.
// The moving band lies within rows 56..199, which the live view shows at any scroll.
#include <array>
#include <cmath>
#include <cstdint>

#include "host/cameras/camera_sources.h"
#include "platform/devices/frame_scaler.h"
#include "platform/machine/clock.h"

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr int wedge_top = 64;
constexpr int moving_top = 112;
constexpr int code_top = 168;
constexpr int detail_top = 176;
constexpr int ball_radius = 22;
constexpr int ball_centre_y = 140;
constexpr std::uint64_t bounce_period_clocks = 4ull * pit_input_hz;
constexpr Rgb moving_ground{40, 48, 72};
constexpr Rgb ball_colour{255, 160, 0};

Rgb card_pixel(int x, int y)
{
    if (y < wedge_top) {
        static constexpr Rgb bars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
        return bars[x / 32];
    }
    if (y < moving_top) {
        const int step = x / 4;
        const auto g = static_cast<std::uint8_t>((step << 2) | (step >> 4));
        return {g, g, g};
    }
    std::uint8_t g = 0;
    if (x < 64) {
        g = (x & 1) ? 255 : 0;
    } else if (x < 128) {
        g = (y & 1) ? 255 : 0;
    } else if (x < 192) {
        g = (((x >> 1) ^ (y >> 1)) & 1) ? 255 : 0;
    } else {
        // Rings that tighten towards the corners, up to one cycle per two pixels.
        const double dx = x - 223.5, dy = y - 215.5;
        const double phase = (dx * dx + dy * dy) * (3.14159265358979 / 104.0);
        g = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * std::cos(phase)));
    }
    return {g, g, g};
}

class PatternCamera final : public Camera {
public:
    PatternCamera()
    {
        for (int y = 0; y < camera_size; ++y)
            for (int x = 0; x < camera_size; ++x)
                if (y < moving_top || y >= detail_top)
                    card_[y * camera_size + x] = card_pixel(x, y);
    }

    std::string format() const override { return "the built-in pattern, 256 x 256, moving"; }

    void grab(std::uint64_t clock, Filter filter, CameraFrame& out) override
    {
        out = still_through(filter);

        const std::uint8_t ground =
            through_filter(moving_ground.r, moving_ground.g, moving_ground.b, filter);
        const std::uint8_t ball =
            through_filter(ball_colour.r, ball_colour.g, ball_colour.b, filter);
        // The ball's centre runs from x = 22 to x = 233 and back, linearly in time.
        const int span = camera_size - 1 - 2 * ball_radius;
        const std::uint64_t t = clock % bounce_period_clocks;
        const std::uint64_t way = t * 2 * span / bounce_period_clocks;  // 0 .. 2 span - 1
        const int cx =
            ball_radius + static_cast<int>(way < std::uint64_t(span) ? way : 2 * span - way);
        for (int y = moving_top; y < code_top; ++y) {
            for (int x = 0; x < camera_size; ++x) {
                const int dx = x - cx, dy = y - ball_centre_y;
                out[y * camera_size + x] =
                    dx * dx + dy * dy <= ball_radius * ball_radius ? ball : ground;
            }
        }

        const std::uint64_t code = clock * 100 / pit_input_hz;
        for (int y = code_top; y < detail_top; ++y) {
            for (int x = 0; x < camera_size; ++x) {
                const int bit = 15 - x / 16;
                out[y * camera_size + x] = ((code >> bit) & 1) ? 255 : 0;
            }
        }
    }

private:
    // The still rows through one filter, made once per filter.
    const CameraFrame& still_through(Filter filter)
    {
        const auto f = static_cast<std::size_t>(filter);
        if (!made_[f]) {
            for (int i = 0; i < camera_size * camera_size; ++i)
                through_[f][i] = through_filter(card_[i].r, card_[i].g, card_[i].b, filter);
            made_[f] = true;
        }
        return through_[f];
    }

    std::array<Rgb, camera_size * camera_size>
        card_{};  // the still rows; the moving band is drawn per grab
    std::array<CameraFrame, 4> through_{};
    std::array<bool, 4> made_{};
};

}  // namespace

std::unique_ptr<Camera> make_pattern_camera()
{
    return std::make_unique<PatternCamera>();
}
