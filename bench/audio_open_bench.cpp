// What the first tone after a silence costs in the window: the sound device is closed after
// two seconds of silence and opened again at the next speaker change, and the tone then
// comes out later by the time the opening took (opening_ms, mean and worst of a few
// openings). On SDL's file-writing device, as this machine has no sound card; a real one
// takes longer to open. It measures; it never fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/window/audio_output.h"
#include "platform/machine/machine.h"

namespace {

void BM_SoundDeviceReopening(benchmark::State& state)
{
    ::setenv("SDL_AUDIODRIVER", "disk", 0);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    MachineConfig config;
    config.virtual_time = false;
    Machine machine(config);
    AudioOutput audio(machine.speaker, machine.clock());
    std::string why;
    audio.open(&why);
    double sum = 0, worst = 0;
    unsigned opened = 0;
    for (auto _ : state) {
        // A tone after a silence long enough for the device to have closed.
        audio.speaker_changed(machine.clock().now_clocks(), true);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!audio.is_open() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!audio.is_open()) break;
        sum += audio.opening_delay_ms();
        worst = std::max(worst, audio.opening_delay_ms());
        ++opened;
        audio.speaker_changed(machine.clock().now_clocks(), false);
        state.PauseTiming();
        while (audio.is_open() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
    }
    audio.close();
    if (opened == 0) {
        state.SkipWithError("no sound device opened");
        return;
    }
    state.counters["opening_ms"] = sum / opened;
    state.counters["worst_ms"] = worst;
    state.counters["openings"] = audio.openings();
}

}  // namespace

BENCHMARK(BM_SoundDeviceReopening)->Iterations(3)->Unit(benchmark::kMillisecond);
