// bench/platform_bench.cpp — what one platform call costs the host: a port access, a timer
// read, a mouse poll and a key poll, through the platform layer on a headless machine.
#include <benchmark/benchmark.h>

#include "platform/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/mouse.h"
#include "platform/ports.h"
#include "platform/timer.h"

namespace {

MachineConfig headless_config()
{
    MachineConfig c;
    c.virtual_time = true;
    return c;
}

void BM_PortAccess(benchmark::State& state)
{
    Machine m(headless_config());
    for (auto _ : state) benchmark::DoNotOptimize(port_in(0x3DA));
}
BENCHMARK(BM_PortAccess);

void BM_TimerRead(benchmark::State& state)
{
    Machine m(headless_config());
    for (auto _ : state) benchmark::DoNotOptimize(pit_read_ch0());
}
BENCHMARK(BM_TimerRead);

void BM_MousePoll(benchmark::State& state)
{
    Machine m(headless_config());
    for (auto _ : state) benchmark::DoNotOptimize(mouse_state());
}
BENCHMARK(BM_MousePoll);

void BM_KeyPoll(benchmark::State& state)
{
    Machine m(headless_config());
    for (auto _ : state) benchmark::DoNotOptimize(key_poll());
}
BENCHMARK(BM_KeyPoll);

}  // namespace
