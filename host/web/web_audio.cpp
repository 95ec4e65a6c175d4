// host/web/web_audio.cpp — speaker events to blocks of samples for the audio worklet.
#include "host/web/web_audio.h"

#include "host/web/page.h"
#include "platform/machine/machine.h"

void WebAudio::start(std::uint64_t clock)
{
    renderer_ = std::make_unique<SpeakerRenderer>(static_cast<std::uint32_t>(fg_audio_rate()));
    base_clock_ = clock;
    first_block_ = true;
    samples_.clear();
}

void WebAudio::feed()
{
    new_events_.clear();
    next_event_ = m_.speaker.copy_since(next_event_, new_events_);
    const std::uint64_t now = m_.now();
    if (fg_audio_rate() == 0) {
        // Changed on purpose [web-sound-latency]: browsers start sound only at the first click or
        // key; what the program played before that is dropped, not played late.
        if (!new_events_.empty()) speaker_on_ = new_events_.back().on;
        renderer_.reset();
        return;
    }
    for (const SpeakerEvent& e : new_events_) {
        if (!renderer_) {
            if (!e.on) {
                speaker_on_ = false;
                continue;
            }
            start(e.clock);
        }
        SpeakerEvent shifted = e;
        shifted.clock = e.clock - base_clock_;
        renderer_->add(shifted);
        speaker_on_ = e.on;
        last_event_clock_ = e.clock;
    }
    if (!renderer_) return;
    const std::uint64_t end_clock = last_event_clock_ + clocks_from_ms(end_after_ms);
    if (!speaker_on_ && now >= end_clock) {
        renderer_->finish(end_clock - base_clock_, samples_);
        send(true);
        renderer_.reset();
        return;
    }
    renderer_->render_until(now - base_clock_, samples_);
    if (!samples_.empty()) send(false);
}

void WebAudio::send(bool last)
{
    fg_audio_push(samples_.data(), static_cast<int>(samples_.size()), first_block_, last);
    first_block_ = false;
    samples_.clear();
}
