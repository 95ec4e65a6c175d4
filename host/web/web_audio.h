// host/web/web_audio.h — the speaker on the page's sound: the speaker renderer's samples,
// sent as the machine clock decides them to the page's audio worklet, which plays each
// sound after a short fixed delay, so that its tones keep their lengths exactly.
//
// A sound begins with a speaker event after silence and ends once the speaker has been off
// for end_after_ms: each sound gets a renderer of its own, starting at its first event, so
// that silence renders nothing and sends nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "host/audio/speaker_renderer.h"

class Machine;

class WebAudio {
public:
    static constexpr double end_after_ms = 30.0;

    explicit WebAudio(Machine& machine) : m_(machine) {}
    // Sends what the machine's clock has decided so far.
    void feed();

private:
    void start(std::uint64_t clock);
    void send(bool last);

    Machine& m_;
    std::size_t next_event_ = 0;  // timeline events taken so far
    std::vector<SpeakerEvent> new_events_;
    std::unique_ptr<SpeakerRenderer> renderer_;  // the sound now playing, if any
    std::uint64_t base_clock_ = 0;               // machine time of its sample 0
    std::uint64_t last_event_clock_ = 0;
    bool speaker_on_ = false;
    bool first_block_ = false;
    std::vector<std::int16_t> samples_;
};
