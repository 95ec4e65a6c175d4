// One acquire_frame: 12 command writes, two waits and 65,535 readout reads with the
// conversion to the stored encoding, through a quick scripted device (the program's own
// cost) and through the real digitiser with the pattern camera (what a capture costs).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/app_state.h"
#include "capture/digitiser.h"
#include "host/cameras/camera_kinds.h"
#include "platform/devices/digitiser.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "tests/support/scripted_digitiser.h"

namespace {

void BM_AcquireFrameQuickDevice(benchmark::State& state)
{
    Machine m(MachineConfig{});
    QuickDigitiser dev;
    dev.readout = [](std::uint32_t i) { return static_cast<std::uint8_t>(i * 7); };
    m.plug_digitiser(&dev);
    app = AppState{};
    app.frame_buf = 0x2000;
    for (auto _ : state) {
        acquire_frame(app.frame_buf);
        benchmark::DoNotOptimize(peek8(app.frame_buf, 12345));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 65535);
    m.plug_digitiser(nullptr);
}

void BM_AcquireFramePatternCamera(benchmark::State& state)
{
    Machine m(MachineConfig{});
    const auto camera = open_camera("pattern");
    Digitiser dev(*camera);
    m.plug_digitiser(&dev);
    app = AppState{};
    app.frame_buf = 0x2000;
    for (auto _ : state) {
        acquire_frame(app.frame_buf);
        benchmark::DoNotOptimize(peek8(app.frame_buf, 12345));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 65535);
    m.plug_digitiser(nullptr);
}

}  // namespace

BENCHMARK(BM_AcquireFrameQuickDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AcquireFramePatternCamera)->Unit(benchmark::kMicrosecond);
