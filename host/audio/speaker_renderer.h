// host/audio/speaker_renderer.h — turns the speaker's timeline into 16-bit PCM.
//
// The speaker plays a square wave of 1,193,182 / divisor Hz while its gate is on. The
// renderer runs one oscillator whose phase carries on across divisor changes (no clicks
// from phase resets), synthesises its edges as band-limited steps (a windowed-sinc step,
// so high tones do not alias back into the audible band) and shapes the gate with a short
// linear ramp centred on each gate change, so a tone keeps its length but starts and stops
// without a pop. Sample k stands for machine time k x 1,193,182 / rate clocks exactly:
// durations come from the clock, never from a buffer size.
//
// One renderer serves every sink: a WavRecording renders the timeline as it grows, and
// SpeakerStream feeds a sound device's callback with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/machine/speaker.h"

class SpeakerRenderer {
public:
    static constexpr std::uint32_t default_rate = 48'000;
    static constexpr int step_half_width = 16;     // samples of look-ahead and look-back
    static constexpr double gate_ramp_ms = 0.125;  // length of the gate's fade in or out
    static constexpr double amplitude = 0.3;       // of full scale; headroom for ringing

    explicit SpeakerRenderer(std::uint32_t sample_rate = default_rate);

    std::uint32_t sample_rate() const { return rate_; }

    // Events must come in clock order. One that falls before what has already been
    // rendered takes effect at the first sample not yet rendered.
    void add(const SpeakerEvent& e);
    void add(const std::vector<SpeakerEvent>& events);

    // Appends every sample that the timeline, complete up to known_clock, fully decides.
    void render_until(std::uint64_t known_clock, std::vector<std::int16_t>& out);
    // Appends all samples before end_clock; the speaker keeps its last state beyond.
    void finish(std::uint64_t end_clock, std::vector<std::int16_t>& out);
    // Writes exactly n samples, for a device that cannot wait: past the events received so
    // far the speaker keeps its last state.
    void render(std::int16_t* out, std::size_t n);

    std::uint64_t samples_rendered() const { return next_sample_; }
    // A fresh renderer only: its first sample is the one at this machine time.
    void start_at(std::uint64_t clock);
    // In a silence whose fade is over and with no change before `clock` still to come: the
    // next sample is the one at `clock` (later only), the samples between left out.
    void skip_silence_to(std::uint64_t clock);
    // The machine clocks a change's fade reaches on either side of it (a little over half
    // the fade, and a sample).
    std::uint64_t fade_reach_clocks() const;
    // The number of samples that lie before a machine time (sample k at k x clocks/rate).
    std::uint64_t samples_before(std::uint64_t clock) const;
    // The machine time (clocks, rounded down) of sample k.
    std::uint64_t clock_of_sample(std::uint64_t k) const;

private:
    struct Step {
        double pos;    // in samples
        double delta;  // change of level
    };

    double position_of(std::uint64_t clock) const;
    void apply_events_until(double horizon);
    void generate_to(double pos);
    void push_level(double pos, double level);
    std::int16_t next_sample();
    double duty() const;
    double look_ahead() const;
    double band_limited_step(double x) const;
    static double ramp_step(double x, double width);

    std::uint32_t rate_;
    double ramp_samples_;
    std::vector<float> step_table_;  // band-limited unit step on [-half, half]

    std::deque<SpeakerEvent> pending_;

    // The oscillator, generated up to gen_pos_.
    double gen_pos_ = 0;
    double phase_ = 0;  // 0 to 1 over one period; high for [0, duty)
    bool in_low_half_ = false;
    std::uint32_t divisor_ = 65536;
    bool audible_ = true;  // false when the tone lies above what the rate can carry
    double gen_level_ = 1;
    bool gate_on_ = false;

    // Steps of the square wave and of the gate not yet behind the look-back.
    std::deque<Step> wave_steps_;
    std::deque<Step> gate_steps_;
    double wave_base_ = 1;  // level before the first step kept
    double gate_base_ = 0;

    std::uint64_t next_sample_ = 0;
};

// Feeds a sound device from a growing timeline, in machine time: the device plays the
// timeline one to one, a fixed latency behind what the machine has decided, so a tone lasts
// on the device exactly what it lasts in machine time. When the machine falls behind (the
// host put it off the processor) the stream waits in a silence, never inside a tone: the
// sound after it comes out later. A tone starts only once its end is known or the machine
// has run a whole latency past its start, so a stall shorter than the latency never reaches
// it. Once behind, the stream makes the lost time up by leaving out part of a silence between
// two sounds (one of at least silence_between_sounds_ms), never of a silence within a sound.
// Owned by the sound thread; the timeline itself is safe to share.
class SpeakerStream {
public:
    // Silences at least this long lie between two sounds; shorter ones are part of one.
    static constexpr double silence_between_sounds_ms = 5.0;

    // start_clock: where the stream's first sample lies (usually a latency before the first
    // change it is to play).
    SpeakerStream(const SpeakerTimeline& timeline, std::uint32_t sample_rate, double latency_ms,
                  std::uint64_t start_clock = 0);
    // Writes the next n samples; the timeline is complete before known_clock.
    void pull(std::int16_t* out, std::size_t n, std::uint64_t known_clock);
    // Between two sounds: the next sample is at least at `clock` (a device resumed after a
    // pause starts a latency before the change that woke it).
    void resume_at(std::uint64_t clock);

    // The machine clock of the next sample.
    std::uint64_t next_clock() const;
    // Whether the stream is in a silence between sounds with no change taken still to play.
    bool between_sounds() const;
    // The latest change taken from the timeline (0: none yet).
    std::uint64_t last_change_clock() const { return last_change_; }
    // Samples of silence put in while the machine was behind, and samples left out of
    // silences between sounds to make that up; samples of a tone played on past what the
    // machine had decided (a stall longer than the latency in a long tone; should stay 0).
    std::uint64_t held_samples() const { return held_; }
    std::uint64_t skipped_samples() const { return skipped_; }
    std::uint64_t overrun_samples() const { return overrun_; }

    const SpeakerRenderer& renderer() const { return renderer_; }

private:
    void take_events();
    bool tone_may_start(std::size_t onset) const;

    const SpeakerTimeline& timeline_;
    SpeakerRenderer renderer_;
    std::uint64_t latency_clocks_, between_clocks_, fade_clocks_;
    std::size_t next_event_ = 0;
    std::vector<SpeakerEvent> scratch_events_;
    // Changes taken and not yet behind the next sample; the state before the first of them.
    std::deque<SpeakerEvent> ahead_;
    bool on_ = false;
    std::uint64_t last_change_ = 0;  // clock of the latest change behind the next sample
    bool any_change_ = false;
    std::uint64_t known_ = 0;
    std::uint64_t held_ = 0, skipped_ = 0, overrun_ = 0;
};
