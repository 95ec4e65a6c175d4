// host/audio/speaker_renderer.cpp — band-limited square wave from the speaker's timeline.
#include "host/audio/speaker_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/timer.h"

namespace {
constexpr int table_oversampling = 512;  // table entries per sample
constexpr double cutoff = 0.40;          // of the sample rate: flat to about 15 kHz at 48 kHz
// Above this many cycles per sample the tone is beyond what the rate carries: it becomes
// its mean, silence, instead of a cloud of aliases.
constexpr double highest_cycles_per_sample = 0.45;
}  // namespace

SpeakerRenderer::SpeakerRenderer(std::uint32_t sample_rate)
    : rate_(sample_rate == 0 ? default_rate : sample_rate),
      ramp_samples_(gate_ramp_ms * rate_ / 1000.0)
{
    // The unit step filtered by a Blackman-windowed sinc: the integral of the kernel,
    // normalised so that it ends at exactly 1.
    const int entries = 2 * step_half_width * table_oversampling + 1;
    std::vector<double> kernel(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const double x = static_cast<double>(i) / table_oversampling - step_half_width;
        const double sinc =
            x == 0 ? 2 * cutoff
                   : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double a = std::numbers::pi * x / step_half_width;
        const double window = 0.42 + 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
        kernel[static_cast<std::size_t>(i)] = sinc * window;
    }
    step_table_.resize(static_cast<std::size_t>(entries));
    double sum = 0;
    step_table_[0] = 0;
    for (int i = 1; i < entries; ++i) {
        sum +=
            0.5 * (kernel[static_cast<std::size_t>(i - 1)] + kernel[static_cast<std::size_t>(i)]);
        step_table_[static_cast<std::size_t>(i)] = static_cast<float>(sum);
    }
    for (auto& v : step_table_) v = static_cast<float>(v / sum);
}

void SpeakerRenderer::add(const SpeakerEvent& e)
{
    pending_.push_back(e);
}

void SpeakerRenderer::add(const std::vector<SpeakerEvent>& events)
{
    for (const auto& e : events) add(e);
}

// Changed on purpose [speaker-wave]: one oscillator keeps its phase and its edges are band-limited,
// with a 0.125 ms fade at the gate; a PC speaker's restarts and clicks would be pops here.
double SpeakerRenderer::position_of(std::uint64_t clock) const
{
    const std::uint64_t whole = clock / pit_input_hz, part = clock % pit_input_hz;
    const std::uint64_t scaled = part * rate_;
    return static_cast<double>(whole * rate_ + scaled / pit_input_hz) +
           static_cast<double>(scaled % pit_input_hz) / pit_input_hz;
}

std::uint64_t SpeakerRenderer::samples_before(std::uint64_t clock) const
{
    const std::uint64_t whole = clock / pit_input_hz, part = clock % pit_input_hz;
    return whole * rate_ + (part * rate_ + pit_input_hz - 1) / pit_input_hz;
}

void SpeakerRenderer::start_at(std::uint64_t clock)
{
    next_sample_ = samples_before(clock);
    gen_pos_ = static_cast<double>(next_sample_);
}

std::uint64_t SpeakerRenderer::clock_of_sample(std::uint64_t k) const
{
    const std::uint64_t whole = k / rate_, part = k % rate_;
    return whole * pit_input_hz + part * pit_input_hz / rate_;
}

void SpeakerRenderer::push_level(double pos, double level)
{
    if (level == gen_level_) return;
    wave_steps_.push_back(Step{pos, level - gen_level_});
    gen_level_ = level;
}

// Runs the oscillator from gen_pos_ to pos, recording its edges.
void SpeakerRenderer::generate_to(double pos)
{
    if (pos <= gen_pos_) return;
    const double period = static_cast<double>(divisor_) * rate_ / pit_input_hz;  // in samples
    if (!audible_) {
        phase_ += (pos - gen_pos_) / period;
        phase_ -= std::floor(phase_);
        in_low_half_ = phase_ >= duty();
        gen_pos_ = pos;
        return;
    }
    for (;;) {
        const double target = in_low_half_ ? 1.0 : duty();
        const double edge = gen_pos_ + (target - phase_) * period;
        if (edge > pos) {
            phase_ = std::min(target, phase_ + (pos - gen_pos_) / period);
            gen_pos_ = pos;
            return;
        }
        gen_pos_ = edge;
        if (in_low_half_) {
            phase_ = 0;
            in_low_half_ = false;
            push_level(edge, 1);
        } else {
            phase_ = target;
            in_low_half_ = true;
            push_level(edge, -1);
        }
    }
}

// Channel 2 in square-wave mode is high for the larger half of an odd count.
double SpeakerRenderer::duty() const
{
    return static_cast<double>((divisor_ + 1) / 2) / divisor_;
}

void SpeakerRenderer::apply_events_until(double horizon)
{
    while (!pending_.empty()) {
        const SpeakerEvent& e = pending_.front();
        const double at = std::max(position_of(e.clock), gen_pos_);
        if (at > horizon) break;
        generate_to(at);
        const std::uint32_t divisor = std::clamp<std::uint32_t>(e.divisor, 1, 65536);
        if (divisor != divisor_) {
            // The phase carries on; only its speed changes.
            divisor_ = divisor;
            const double cycles_per_sample = static_cast<double>(pit_input_hz) / divisor_ / rate_;
            const bool audible = cycles_per_sample <= highest_cycles_per_sample;
            in_low_half_ = phase_ >= duty();
            if (audible != audible_) {
                audible_ = audible;
                push_level(at, audible ? (in_low_half_ ? -1.0 : 1.0) : 0.0);
            } else if (audible_) {
                push_level(at, in_low_half_ ? -1.0 : 1.0);
            }
        }
        if (e.on != gate_on_) {
            gate_on_ = e.on;
            gate_steps_.push_back(Step{at, e.on ? 1.0 : -1.0});
        }
        pending_.pop_front();
    }
    generate_to(horizon);
}

double SpeakerRenderer::band_limited_step(double x) const
{
    if (x <= -step_half_width) return 0;
    if (x >= step_half_width) return 1;
    const double f = (x + step_half_width) * table_oversampling;
    const auto i = static_cast<std::size_t>(f);
    const double t = f - static_cast<double>(i);
    if (i + 1 >= step_table_.size()) return 1;
    return step_table_[i] + t * (step_table_[i + 1] - step_table_[i]);
}

double SpeakerRenderer::ramp_step(double x, double width)
{
    return std::clamp(x / width + 0.5, 0.0, 1.0);
}

double SpeakerRenderer::look_ahead() const
{
    return std::max<double>(step_half_width, ramp_samples_ / 2);
}

// Sample k is the filtered wave at time k; every step within reach has been generated.
std::int16_t SpeakerRenderer::next_sample()
{
    const double t = static_cast<double>(next_sample_++);
    while (!wave_steps_.empty() && wave_steps_.front().pos <= t - step_half_width) {
        wave_base_ += wave_steps_.front().delta;
        wave_steps_.pop_front();
    }
    while (!gate_steps_.empty() && gate_steps_.front().pos <= t - ramp_samples_ / 2) {
        gate_base_ += gate_steps_.front().delta;
        gate_steps_.pop_front();
    }
    // Silence, once the gate's fade is over: nothing to add up.
    if (gate_base_ == 0 &&
        (gate_steps_.empty() || gate_steps_.front().pos >= t + ramp_samples_ / 2))
        return 0;
    double wave = wave_base_;
    for (const Step& s : wave_steps_) {
        if (s.pos >= t + step_half_width) break;
        wave += s.delta * band_limited_step(t - s.pos);
    }
    double gate = gate_base_;
    for (const Step& s : gate_steps_) {
        if (s.pos >= t + ramp_samples_ / 2) break;
        gate += s.delta * ramp_step(t - s.pos, ramp_samples_);
    }
    const double v = std::round(amplitude * 32767.0 * gate * wave);
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void SpeakerRenderer::render_until(std::uint64_t known_clock, std::vector<std::int16_t>& out)
{
    const double horizon = position_of(known_clock);
    apply_events_until(horizon);
    while (static_cast<double>(next_sample_) + look_ahead() <= horizon)
        out.push_back(next_sample());
}

void SpeakerRenderer::finish(std::uint64_t end_clock, std::vector<std::int16_t>& out)
{
    const std::uint64_t end = samples_before(end_clock);
    if (end <= next_sample_) return;
    apply_events_until(static_cast<double>(end) + look_ahead());
    out.reserve(out.size() + (end - next_sample_));
    while (next_sample_ < end) out.push_back(next_sample());
}

void SpeakerRenderer::render(std::int16_t* out, std::size_t n)
{
    if (n == 0) return;
    apply_events_until(static_cast<double>(next_sample_ + n - 1) + look_ahead());
    for (std::size_t i = 0; i < n; ++i) out[i] = next_sample();
}

void SpeakerRenderer::skip_silence_to(std::uint64_t clock)
{
    const std::uint64_t k = samples_before(clock);
    if (k <= next_sample_) return;
    // Nothing is heard in a silence, so the oscillator's phase may jump: the skip costs the
    // same however long it is.
    const double pos = static_cast<double>(k);
    next_sample_ = k;
    if (gen_pos_ < pos) gen_pos_ = pos;
    wave_steps_.clear();
    wave_base_ = gen_level_;
    while (!gate_steps_.empty() && gate_steps_.front().pos <= pos) {
        gate_base_ += gate_steps_.front().delta;
        gate_steps_.pop_front();
    }
}

std::uint64_t SpeakerRenderer::fade_reach_clocks() const
{
    return clock_of_sample(static_cast<std::uint64_t>(look_ahead() + ramp_samples_ / 2) + 2);
}

SpeakerStream::SpeakerStream(const SpeakerTimeline& timeline, std::uint32_t sample_rate,
                             double latency_ms, std::uint64_t start_clock)
    : timeline_(timeline), renderer_(sample_rate),
      latency_clocks_(static_cast<std::uint64_t>(std::max(0.0, latency_ms) * pit_input_hz / 1000)),
      between_clocks_(static_cast<std::uint64_t>(silence_between_sounds_ms * pit_input_hz / 1000)),
      fade_clocks_(renderer_.fade_reach_clocks())
{
    renderer_.start_at(start_clock);
}

std::uint64_t SpeakerStream::next_clock() const
{
    return renderer_.clock_of_sample(renderer_.samples_rendered());
}

void SpeakerStream::take_events()
{
    scratch_events_.clear();
    next_event_ = timeline_.copy_since(next_event_, scratch_events_);
    for (const SpeakerEvent& e : scratch_events_) {
        renderer_.add(e);
        ahead_.push_back(e);
    }
}

bool SpeakerStream::between_sounds() const
{
    const std::uint64_t p = next_clock();
    return ahead_.empty() && !on_ &&
           (!any_change_ || (p > last_change_ && p - last_change_ >= between_clocks_));
}

// A tone whose end is known, or that the machine has run a whole latency past.
bool SpeakerStream::tone_may_start(std::size_t onset) const
{
    for (std::size_t i = onset + 1; i < ahead_.size(); ++i)
        if (!ahead_[i].on) return true;
    return known_ >= ahead_[onset].clock + latency_clocks_;
}

void SpeakerStream::resume_at(std::uint64_t clock)
{
    take_events();
    if (!on_ && clock > next_clock() && (ahead_.empty() || ahead_.front().clock >= clock))
        renderer_.skip_silence_to(clock);
}

void SpeakerStream::pull(std::int16_t* out, std::size_t n, std::uint64_t known_clock)
{
    take_events();
    known_ = std::max(known_, known_clock);
    // The renderer decides a sample from the changes a little beyond it.
    const std::uint64_t renderable = known_ > fade_clocks_ ? known_ - fade_clocks_ : 0;
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t p = next_clock();
        while (!ahead_.empty() &&
               renderer_.samples_before(ahead_.front().clock) <= renderer_.samples_rendered()) {
            on_ = ahead_.front().on;
            last_change_ = ahead_.front().clock;
            any_change_ = true;
            ahead_.pop_front();
        }
        std::uint64_t limit = renderable;
        if (!on_) {
            const bool faded = !any_change_ || p >= last_change_ + fade_clocks_;
            const bool long_silence = !any_change_ || p - last_change_ >= between_clocks_;
            // Behind by more than the latency: leave out silence, up to the next change.
            if (faded && long_silence && renderable > p + latency_clocks_ + fade_clocks_) {
                std::uint64_t to = renderable - latency_clocks_;
                if (!ahead_.empty())
                    to = std::min(to, ahead_.front().clock > fade_clocks_
                                          ? ahead_.front().clock - fade_clocks_
                                          : 0);
                const std::uint64_t before = renderer_.samples_rendered();
                if (renderer_.samples_before(to) > before) {
                    renderer_.skip_silence_to(to);
                    skipped_ += renderer_.samples_rendered() - before;
                    continue;
                }
            }
            // A tone not yet safe to start waits, in this silence, before its fade begins.
            if (!ahead_.empty() && ahead_.front().on && !tone_may_start(0)) {
                const std::uint64_t e = ahead_.front().clock;
                limit = std::min(limit, e > fade_clocks_ ? e - fade_clocks_ : 0);
            }
        }
        // One change at a time, so that each tone's start is looked at before it plays.
        if (!ahead_.empty()) limit = std::min(limit, ahead_.front().clock);
        const std::uint64_t end_sample = renderer_.samples_before(limit);
        const std::uint64_t at = renderer_.samples_rendered();
        const std::size_t can =
            end_sample > at
                ? static_cast<std::size_t>(std::min<std::uint64_t>(end_sample - at, n - done))
                : 0;
        if (can > 0) {
            renderer_.render(out + done, can);
            done += can;
            continue;
        }
        if (!on_) {
            // The machine is behind, or a tone waits to be safe: silence, the timeline waits.
            std::fill(out + done, out + n, std::int16_t{0});
            held_ += n - done;
            return;
        }
        // In a tone (or its fade) past what the machine has decided: it plays on.
        overrun_ += n - done;
        renderer_.render(out + done, n - done);
        return;
    }
}
