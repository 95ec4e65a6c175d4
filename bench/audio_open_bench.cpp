// What the first tone after a silence costs in the window: the sound device opens with the
// window and pauses in silence; a tone lets it go again. Measures the opening (opening_ms)
// and, over a few tones after a pause, the time from the change to the device's thread let
// go (resume_ms, mean and worst). On SDL's file-writing device, as this machine has no sound
// card. It measures; it never fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/window/audio_output.h"
#include "platform/machine/machine.h"

namespace {

// Waits, the machine's time going on with the wall clock, for the device to pause or go on.
bool wait_for(bool want_paused, AudioOutput& audio, Machine& machine)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (audio.paused() != want_paused && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        machine.clock().note_host_sleep();
        audio.machine_at(machine.now());
    }
    return audio.paused() == want_paused;
}

void BM_SoundDeviceResuming(benchmark::State& state)
{
    ::setenv("SDL_AUDIODRIVER", "disk", 0);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    MachineConfig config;
    config.virtual_time = false;
    Machine machine(config);
    AudioOutput audio(machine.speaker);
    std::string why;
    audio.open(&why);
    double sum = 0, worst = 0;
    unsigned resumed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool paused = wait_for(true, audio, machine);
        state.ResumeTiming();
        if (!paused) {
            state.SkipWithError("the device never paused");
            break;
        }
        machine.speaker.record({machine.now(), true, 596});
        audio.speaker_changed(machine.now(), true);
        if (!wait_for(false, audio, machine)) {
            state.SkipWithError("the device never went on again");
            break;
        }
        sum += audio.resume_delay_ms();
        worst = std::max(worst, audio.resume_delay_ms());
        ++resumed;
        machine.clock().note_host_sleep();
        machine.speaker.record({machine.now(), false, 596});
        audio.speaker_changed(machine.now(), false);
    }
    audio.close();
    if (resumed == 0) {
        state.SkipWithError("no sound device opened");
        return;
    }
    state.counters["opening_ms"] = audio.opening_delay_ms();
    state.counters["resume_ms"] = sum / resumed;
    state.counters["worst_ms"] = worst;
}

}  // namespace

BENCHMARK(BM_SoundDeviceResuming)->Iterations(3)->Unit(benchmark::kMillisecond);
