// show_frame per call in both layouts: the surround fill and the 51,200 picture bytes, each
// through the display transform. The clock is set just before a vertical retrace so that
// the wait for it costs one or two port reads, and the figure is the drawing itself.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/app_state.h"
#include "capture/view.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

void to_just_before_a_retrace(Machine& m)
{
    std::uint64_t t = m.now() + 1;
    while (Vga::in_retrace(t)) ++t;
    while (!Vga::in_retrace(t)) ++t;
    m.clock().advance_to(t - 2);
}

void show_frame_layout(benchmark::State& state, std::uint16_t rotate, std::uint16_t rgb)
{
    Machine m(MachineConfig{});
    set_video_mode(0x13);
    app = AppState{};
    app.frame_buf = 0x2000;
    for (std::uint32_t i = 0; i < 65536; ++i)
        poke8(app.frame_buf, static_cast<std::uint16_t>(i),
              static_cast<std::uint8_t>(0x11 + i % 64));
    app.rotate_mode = rotate;
    app.rgb_mode = rgb;
    app.boost = 7;
    for (auto _ : state) {
        state.PauseTiming();
        to_just_before_a_retrace(m);
        state.ResumeTiming();
        show_frame(app.frame_buf);
        benchmark::DoNotOptimize(peek8(graphics_screen, 31999));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64000 + 51200));
}

void BM_ShowFrameUpright(benchmark::State& state)
{
    show_frame_layout(state, 0, 0);
}
void BM_ShowFrameQuarterTurned(benchmark::State& state)
{
    show_frame_layout(state, 1, 0);
}

}  // namespace

BENCHMARK(BM_ShowFrameUpright)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowFrameQuarterTurned)->Unit(benchmark::kMicrosecond);
