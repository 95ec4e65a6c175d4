// Timing in real and virtual time, and the speaker renderer's speed.
//
// The real-time cases print what a delay lasted on the machine clock and on the host,
// and how much of a host core the busy wait took (cpu_pct). They measure; they never fail.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "host/audio/speaker_renderer.h"
#include "platform/machine/machine.h"
#include "support/sound_effects.h"
#include "support/timing.h"

namespace {

double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

MachineConfig config_for(bool virtual_time)
{
    MachineConfig c;
    c.virtual_time = virtual_time;
    return c;
}

// Runs one wait on a fresh machine and reports its length on the machine clock, on the
// host's clock, and the CPU it used.
template <typename Wait> void measure_real_time(benchmark::State& state, Wait wait)
{
    double machine_ms = 0, host_ms = 0, cpu_ms = 0, worst_ms = 0;
    for (auto _ : state) {
        Machine m(config_for(false));
        const std::uint64_t c0 = m.now();
        const auto h0 = std::chrono::steady_clock::now();
        const double cpu0 = thread_cpu_ms();
        wait();
        cpu_ms += thread_cpu_ms() - cpu0;
        host_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - h0)
                       .count();
        const double lasted = ms_from_clocks(m.now() - c0);
        machine_ms += lasted;
        worst_ms = std::max(worst_ms, lasted);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["machine_ms"] = machine_ms / n;
    state.counters["worst_ms"] = worst_ms;
    state.counters["host_ms"] = host_ms / n;
    state.counters["cpu_pct"] = 100 * cpu_ms / host_ms;
}

// delay_ms(1000) lasts 1,186,324 clocks: 994.25 ms.
void BM_DelayMs1000RealTime(benchmark::State& state)
{
    measure_real_time(state, [] { delay_ms(1000); });
    state.counters["expected_ms"] = ms_from_clocks(1'186'324);
}
BENCHMARK(BM_DelayMs1000RealTime)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// delay_ms(450) lasts 530,569 clocks: 444.67 ms.
void BM_DelayMs450RealTime(benchmark::State& state)
{
    measure_real_time(state, [] { delay_ms(450); });
    state.counters["expected_ms"] = ms_from_clocks(530'569);
}
BENCHMARK(BM_DelayMs450RealTime)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two tones of two ticks on the tick count, then delay_ms(1000).
void BM_SaveErrorTonesRealTime(benchmark::State& state)
{
    measure_real_time(state, [] { save_error_tones(); });
}
BENCHMARK(BM_SaveErrorTonesRealTime)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 10 ms tone spins all the way (the speaker is on): its length on the machine clock.
void BM_ClickToneRealTime(benchmark::State& state)
{
    double tone_ms = 0, worst_error_ms = 0;
    for (auto _ : state) {
        Machine m(config_for(false));
        click_tone();
        const auto ev = m.speaker.all();
        if (ev.size() != 2) {
            state.SkipWithError("the click is not one tone");
            return;
        }
        const double lasted = ms_from_clocks(ev[1].clock - ev[0].clock);
        tone_ms += lasted;
        worst_error_ms = std::max(worst_error_ms, std::abs(lasted - ms_from_clocks(11'930)));
    }
    state.counters["tone_ms"] = tone_ms / static_cast<double>(state.iterations());
    state.counters["worst_error_ms"] = worst_error_ms;
}
BENCHMARK(BM_ClickToneRealTime)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A second of silent delay in virtual time: host time it takes.
void BM_DelayMs1000Virtual(benchmark::State& state)
{
    for (auto _ : state) {
        Machine m(config_for(true));
        delay_ms(1000);
        benchmark::DoNotOptimize(m.now());
    }
}
BENCHMARK(BM_DelayMs1000Virtual)->Unit(benchmark::kMillisecond);

// Rendering a second of capture noise (the densest sound: 15 kHz tones) at 48 kHz.
void BM_RenderNoise(benchmark::State& state)
{
    std::vector<SpeakerEvent> ev;
    std::uint64_t t = 0;
    std::uint32_t d = 79;
    while (t < 1'193'182) {
        ev.push_back({t, true, d});
        t += 596;
        ev.push_back({t, false, d});
        t += 10;
        d = 79 + (d * 7'919 + 13) % 2'000;
    }
    std::vector<std::int16_t> out;
    for (auto _ : state) {
        SpeakerRenderer r;
        r.add(ev);
        out.clear();
        r.finish(1'193'182, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 48'000);
}
BENCHMARK(BM_RenderNoise)->Unit(benchmark::kMillisecond);

}  // namespace
