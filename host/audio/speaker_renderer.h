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
// One renderer serves every sink: write_wav renders a whole timeline at the end of a run;
// SpeakerStream feeds a sound device's callback as the timeline grows.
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

// Feeds a sound device from a growing timeline: the callback pulls blocks, which lag the
// machine clock by a fixed latency so that events are already known when their samples are
// made. Owned by the sound thread; the timeline itself is safe to share.
class SpeakerStream {
public:
    // start_clock: where the stream's first sample lies (a device opened in mid-run).
    SpeakerStream(const SpeakerTimeline& timeline, std::uint32_t sample_rate,
                  double latency_ms = 40.0, std::uint64_t start_clock = 0);
    // Writes the next n samples, which should end about one latency before
    // machine_now_clock. A stream that has fallen far behind (a device started late or
    // stalled) drops the samples it is late for; one that runs ahead holds the speaker's
    // last state until the events catch up.
    void pull(std::int16_t* out, std::size_t n, std::uint64_t machine_now_clock);

    const SpeakerRenderer& renderer() const { return renderer_; }

private:
    const SpeakerTimeline& timeline_;
    SpeakerRenderer renderer_;
    std::size_t next_event_ = 0;
    std::uint64_t latency_samples_;
    std::vector<SpeakerEvent> scratch_events_;
    std::vector<std::int16_t> discard_;
};
