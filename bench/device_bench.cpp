// One whole acquisition through the digitiser with the pattern camera, as a headless
// machine makes it: 12 command bytes, the two busy-pulse waits and 65,535 pixel reads,
// each port access one clock of machine time apart.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "host/cameras/camera_kinds.h"
#include "platform/devices/digitiser.h"

namespace {

void BM_DigitiserAcquisition(benchmark::State& state)
{
    auto camera = open_camera("pattern");
    Digitiser dev(*camera);
    std::array<std::uint8_t, 65536> frame{};
    std::uint64_t clock = 0;
    std::uint64_t accesses = 0;
    auto out = [&](std::uint8_t v) {
        dev.write(digitiser_port, v, clock++);
        ++accesses;
    };
    auto in = [&] {
        ++accesses;
        return dev.read(digitiser_port, clock++);
    };
    auto pulse = [&] {
        while (!(in() & 0x80)) {
        }
        while (in() & 0x80) {
        }
    };
    for (auto _ : state) {
        out(0x64), out(0x6D);
        pulse();
        out(0x64), out(0x61), out(0x63);
        pulse();
        for (const std::uint8_t b : {0x60, 0x64, 0x65, 0x64, 0xE4, 0xE5}) out(b);
        for (int i = 0; i < 65535; ++i) frame[i] = static_cast<std::uint8_t>(0x50 - (in() & 0x3F));
        out(0x65);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["port_accesses"] =
        benchmark::Counter(double(accesses) / double(state.iterations()));
    state.counters["machine_ms"] =
        benchmark::Counter(double(clock) / double(state.iterations()) * 1000.0 / 1'193'182.0);
}
BENCHMARK(BM_DigitiserAcquisition)->Unit(benchmark::kMicrosecond);

}  // namespace
