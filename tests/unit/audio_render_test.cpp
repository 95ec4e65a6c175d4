// The speaker renderer and the WAV file: frequency, length, band-limiting, clicks,
// streaming in blocks against rendering at once; the sound effects recorded as WAV files
// and decoded by sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/audio/speaker_renderer.h"
#include "host/audio/wav_writer.h"
#include "support/file_bytes.h"
#include "support/sound_analysis.h"
#include "support/sound_effects.h"
#include "support/test_machine.h"
#include "support/timing.h"

namespace {

constexpr double timer_hz = 1'193'182.0;
constexpr double full = SpeakerRenderer::amplitude * 32767.0;

std::vector<std::int16_t> render_all(const std::vector<SpeakerEvent>& events,
                                     std::uint64_t end_clock,
                                     std::uint32_t rate = SpeakerRenderer::default_rate)
{
    SpeakerRenderer r(rate);
    r.add(events);
    std::vector<std::int16_t> out;
    r.finish(end_clock, out);
    return out;
}

// Power of one frequency over samples [first, last).
double goertzel(const std::vector<std::int16_t>& s, std::size_t first, std::size_t last, double hz,
                double rate = 48'000)
{
    const double w = 2 * std::numbers::pi * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = static_cast<double>(last - first);
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

double db(double power_ratio)
{
    return 10 * std::log10(power_ratio);
}

// Sample positions (linearly interpolated) where the wave crosses zero.
std::vector<double> zero_crossings(const std::vector<std::int16_t>& s, std::size_t first,
                                   std::size_t last)
{
    std::vector<double> at;
    for (std::size_t i = first; i + 1 < last; ++i) {
        const double a = s[i], b = s[i + 1];
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) at.push_back(i + a / (a - b));
    }
    return at;
}

// First and last sample at or above half the full level: the gate ramp is centred on the
// gate change, so these mark where the tone starts and stops.
std::pair<std::size_t, std::size_t> tone_extent(const std::vector<std::int16_t>& s)
{
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) >= full / 2 - 1) {
            first = std::min(first, i);
            last = i;
        }
    }
    return {first, last};
}

std::vector<SpeakerEvent> tone(std::uint64_t on_clock, std::uint64_t off_clock,
                               std::uint32_t divisor)
{
    return {{on_clock, true, divisor}, {off_clock, false, divisor}};
}

}  // namespace

TEST(SpeakerRenderer, ClickToneHasItsFrequencyAndLength)
{
    // 2000 Hz asked gives divisor 596; the click lasts 11,930 clocks (10 ms).
    const std::uint64_t on = 5'000, off = on + 11'930;
    const auto s = render_all(tone(on, off, 596), off + 5'000);

    const auto [first, last] = tone_extent(s);
    const double start = on * 48'000 / timer_hz, stop = off * 48'000 / timer_hz;
    EXPECT_NEAR(first, start, 2.0);
    EXPECT_NEAR(last, stop, 2.0);

    const auto zc = zero_crossings(s, first + 2, last - 2);
    ASSERT_GE(zc.size(), 30u);
    const double half_period = (zc.back() - zc.front()) / (zc.size() - 1);
    EXPECT_NEAR(48'000 / (2 * half_period), timer_hz / 596, 5.0);
}

TEST(SpeakerRenderer, LengthOfTheOutputIsSampleExact)
{
    // The sample count follows the clock, whatever the rate: ceil(end x rate / 1,193,182).
    struct Case {
        std::uint64_t end;
        std::uint32_t rate;
        std::size_t want;
    };
    const Case cases[] = {
        {0, 48'000, 0},
        {1, 48'000, 1},
        {24, 48'000, 1},
        {25, 48'000, 2},
        {1'193'182, 48'000, 48'000},
        {1'193'183, 48'000, 48'001},
        {1'193'182, 44'100, 44'100},
        {11'930, 44'100, 441},
        {1'186'324, 48'000, 47'725},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render_all(tone(10, 20, 596), c.end, c.rate).size(), c.want)
            << c.end << " clocks at " << c.rate;
}

TEST(SpeakerRenderer, ShortestTonesKeepTheirLength)
{
    // A noise-burst tone lasts 596 clocks, a sweep tone 1,193: the length follows the
    // clock within a sample or two.
    for (const std::uint64_t length : {596u, 1'193u, 7'754u}) {
        const std::uint64_t on = 10'000, off = on + length;
        const auto s = render_all(tone(on, off, 65536), off + 10'000);  // one long half-wave
        const auto [first, last] = tone_extent(s);
        EXPECT_NEAR(static_cast<double>(last - first + 1), length * 48'000 / timer_hz, 2.0)
            << length;
    }
}

TEST(SpeakerRenderer, HighTonesDoNotAliasIntoTheAudibleBand)
{
    // 5,709 Hz: the 7th, 9th and 11th harmonics would fold back to 8,037, 3,381 and
    // 14,799 Hz (a plainly sampled square has the 7th at -17 dB).
    const std::uint32_t divisor = 209;
    const double f = timer_hz / divisor;
    const auto s = render_all(tone(0, 1'193'182, divisor), 1'193'182);
    const std::size_t a = 2'000, b = 46'000;
    const double fundamental = goertzel(s, a, b, f);
    for (const int harmonic : {7, 9, 11}) {
        double alias = std::fmod(harmonic * f, 48'000);
        if (alias > 24'000) alias = 48'000 - alias;
        EXPECT_LT(db(goertzel(s, a, b, alias) / fundamental), -50) << harmonic;
    }
    // The 3rd harmonic (17,127 Hz) is below the cut-off and stays: this is a square wave.
    EXPECT_GT(db(goertzel(s, a, b, 3 * f) / fundamental), -20);
}

TEST(SpeakerRenderer, DivisorChangeKeepsThePhase)
{
    // The tone steps from 1,000 to 1,500 Hz and back while the speaker stays on: every
    // half-wave lasts between the two half-periods (a phase reset would cut one short).
    const std::uint32_t low = 1193, high = 795;
    std::vector<SpeakerEvent> ev = {
        {0, true, low}, {10'123, true, high}, {21'777, true, low}, {40'000, false, low}};
    const auto s = render_all(ev, 50'000);
    const double low_half = low * 48'000 / timer_hz / 2, high_half = high * 48'000 / timer_hz / 2;
    const auto zc = zero_crossings(s, 20, static_cast<std::size_t>(39'000 * 48'000 / timer_hz));
    ASSERT_GT(zc.size(), 20u);
    for (std::size_t i = 1; i < zc.size(); ++i) {
        const double d = zc[i] - zc[i - 1];
        EXPECT_GE(d, high_half - 0.5) << "half-wave ending at sample " << zc[i];
        EXPECT_LE(d, low_half + 0.5) << "half-wave ending at sample " << zc[i];
    }
}

TEST(SpeakerRenderer, GateFadesWithoutAPopAndLeavesNoOffset)
{
    // The lowest tone's first half-wave lasts 32,768 clocks: both gate changes fall inside
    // it, where an abrupt gate would jump by the full level within a sample or two.
    const std::uint64_t on = 4'000, off = 30'000;
    const auto s = render_all(tone(on, off, 65536), 80'000);
    int steepest = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        steepest = std::max(steepest, std::abs(s[i] - s[i - 1]));
    EXPECT_LT(steepest, full / 4);
    EXPECT_GT(steepest, 0);
    // Silence before the tone and after the fade.
    const std::size_t quiet_from = static_cast<std::size_t>(off * 48'000 / timer_hz) + 20;
    for (std::size_t i = quiet_from; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
    for (std::size_t i = 0; i + 20 < on * 48'000 / timer_hz; ++i) ASSERT_EQ(s[i], 0) << i;

    // A tone that plays for a while has no DC offset.
    const auto t = render_all(tone(0, 1'193'182, 596), 1'193'182);
    double sum = 0;
    for (std::size_t i = 100; i < 47'000; ++i) sum += t[i];
    EXPECT_LT(std::abs(sum / 46'900), full * 0.01);
}

TEST(SpeakerRenderer, StreamingInBlocksGivesTheSameSamples)
{
    // A burst of short tones with random divisors, like a capture's noise.
    std::vector<SpeakerEvent> ev;
    std::uint64_t t = 1'000;
    std::uint32_t d = 79;
    for (int i = 0; i < 30; ++i) {
        ev.push_back({t, true, d});
        t += 600;
        ev.push_back({t, false, d});
        t += 7;
        d = (d * 7919 + 13) % 65536 + 1;
    }
    const std::uint64_t end = t + 20'000;
    const auto whole = render_all(ev, end);

    // The same events arriving as the clock moves, rendered in uneven steps.
    SpeakerRenderer r;
    std::vector<std::int16_t> out;
    std::size_t next = 0;
    for (std::uint64_t known = 0; known < end; known += 333 + known % 1'000) {
        while (next < ev.size() && ev[next].clock <= known) r.add(ev[next++]);
        r.render_until(known, out);
    }
    while (next < ev.size()) r.add(ev[next++]);
    r.finish(end, out);
    ASSERT_EQ(out.size(), whole.size());
    EXPECT_EQ(out, whole);

    // A device pulling fixed blocks ahead of the events gets the same sound, in time.
    SpeakerRenderer device;
    device.add(ev);
    std::vector<std::int16_t> pulled(whole.size());
    for (std::size_t at = 0; at < pulled.size(); at += 256)
        device.render(pulled.data() + at, std::min<std::size_t>(256, pulled.size() - at));
    EXPECT_EQ(pulled, whole);
}

TEST(SpeakerRenderer, NoisyBurstStaysWithinRange)
{
    // Frequencies up to 15 kHz and the inaudible top of the divisor range: bounded
    // output (ringing of close edges adds up, but stays far from clipping), silent where
    // the tone is beyond the rate.
    std::vector<SpeakerEvent> ev;
    std::uint64_t t = 0;
    for (const std::uint32_t d : {79u, 1u, 2u, 40u, 80u, 65536u, 3u}) {
        ev.push_back({t, true, d});
        t += 5'000;
    }
    ev.push_back({t, false, 3});
    const auto s = render_all(ev, t + 5'000);
    for (const auto v : s) ASSERT_LE(std::abs(v), full * 1.5);
    // Divisor 1 (1.19 MHz) and 2: mean level, nothing to hear.
    const std::size_t a = static_cast<std::size_t>(5'000 * 48'000 / timer_hz) + 40,
                      b = static_cast<std::size_t>(15'000 * 48'000 / timer_hz) - 40;
    for (std::size_t i = a; i < b; ++i) ASSERT_EQ(s[i], 0) << i;
}

namespace {

// The stretches of sound in a device's output: runs of samples that are not silence (the
// fade's ends included), gaps of a few samples (a zero crossing) joined.
struct Stretch {
    std::size_t start, length;
};
std::vector<Stretch> stretches(const std::vector<std::int16_t>& s)
{
    std::vector<Stretch> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 0) {
            ++i;
            continue;
        }
        std::size_t last = i;
        for (std::size_t j = i; j < s.size() && j - last <= 3; ++j)
            if (s[j] != 0) last = j;
        out.push_back({i, last - i + 1});
        i = last + 1;
    }
    return out;
}

// A click, then 40 ms on a sweep of ten 1 ms tones 0.5 ms apart, then, gap_ms on, a click.
std::vector<SpeakerEvent> click_sweep_click(std::uint64_t at, std::uint64_t gap_ms = 30)
{
    std::vector<SpeakerEvent> ev = tone(at, at + 11'930, 596);
    std::uint64_t t = at + 11'930 + clocks_from_ms(40);
    for (int i = 0; i < 10; ++i) {
        t += 596;
        for (const SpeakerEvent& e : tone(t, t + 1'193, 600 + 100 * static_cast<std::uint32_t>(i)))
            ev.push_back(e);
        t += 1'193;
    }
    t += clocks_from_ms(gap_ms);
    for (const SpeakerEvent& e : tone(t, t + 11'930, 596)) ev.push_back(e);
    return ev;
}

// A device pulling 256-sample blocks in step with the wall clock while the machine, which
// records the events as it reaches them, stalls once for stall_ms from stall_at.
std::vector<std::int16_t> played(const std::vector<SpeakerEvent>& events, std::uint64_t stall_at,
                                 double stall_ms, SpeakerStream** keep = nullptr)
{
    SpeakerTimeline timeline;
    const std::uint64_t start = events.front().clock - clocks_from_ms(40);
    static std::unique_ptr<SpeakerStream> stream;
    stream = std::make_unique<SpeakerStream>(timeline, 48'000, 40.0, start);
    if (keep) *keep = stream.get();
    std::vector<std::int16_t> block(256), out;
    std::size_t next = 0;
    const std::uint64_t stall = clocks_from_ms(static_cast<std::uint64_t>(stall_ms));
    for (std::uint64_t wall = events.front().clock; out.size() < 48'000; wall += 6'364) {
        // The machine stands still through the stall, then catches up at once.
        const std::uint64_t machine = wall >= stall_at && wall < stall_at + stall ? stall_at : wall;
        while (next < events.size() && events[next].clock < machine)
            timeline.record(events[next++]);
        stream->pull(block.data(), block.size(), machine);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace

TEST(SpeakerStream, AStallMakesASoundLaterNeverLongerShorterOrCut)
{
    // Stalls of the machine before, inside and between the sounds, up to the stream's
    // latency: every tone and every silence within a sound keeps its length to the sample
    // (what rendering the timeline in one go gives), nothing plays past what the machine has
    // decided, and a stall shows only as a later sound. A stall twice the latency may only
    // lengthen a silence between two tones.
    const std::uint64_t at = 10 * 1'193'182;
    const auto events = click_sweep_click(at);
    std::vector<std::int16_t> whole;
    {
        SpeakerRenderer r;
        r.start_at(at - clocks_from_ms(40));
        r.add(events);
        r.finish(events.back().clock + clocks_from_ms(10), whole);
    }
    const auto want = stretches(whole);
    ASSERT_EQ(want.size(), 12u);
    const std::uint64_t sweep = at + 11'930 + clocks_from_ms(40);
    for (const double stall_ms : {5.0, 20.0, 35.0, 80.0})
        for (const std::uint64_t stall_at : {at - clocks_from_ms(10), at + 2'000, at + 11'000,
                                             sweep + 1'000, sweep + 5'000, sweep + 12'000}) {
            SpeakerStream* stream = nullptr;
            const auto got = stretches(played(events, stall_at, stall_ms, &stream));
            const std::string what =
                std::to_string(stall_ms) + " ms stall at " + std::to_string(stall_at);
            ASSERT_EQ(got.size(), want.size()) << what;
            EXPECT_EQ(stream->overrun_samples(), 0u) << what;
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(static_cast<double>(got[i].length), static_cast<double>(want[i].length),
                            1)
                    << what << ", stretch " << i;
                if (i > 0 && stall_ms < 40) {
                    // Silences keep their lengths too, but the long ones between sounds.
                    const std::size_t want_gap = want[i].start - want[i - 1].start,
                                      got_gap = got[i].start - got[i - 1].start;
                    if (want_gap < 48 * 5) {
                        EXPECT_NEAR(static_cast<double>(got_gap), static_cast<double>(want_gap), 1)
                            << what << ", before stretch " << i;
                    }
                }
            }
        }
}

TEST(SpeakerStream, AfterFallingBehindItComesBackToItsLatencyInASilenceBetweenSounds)
{
    // A 200 ms stall before the first click: the click and what follows come out later, and
    // by the last click, half a second on, the stream has left out silence to play a latency
    // behind again.
    SpeakerStream* stream = nullptr;
    const std::uint64_t at = 10 * 1'193'182;
    const auto events = click_sweep_click(at, 500);
    const auto got = stretches(played(events, at - clocks_from_ms(5), 200, &stream));
    ASSERT_EQ(got.size(), 12u);
    EXPECT_GT(stream->held_samples(), 0u);
    EXPECT_GT(stream->skipped_samples(), 0u);
    const auto quiet = stretches(played(events, 0, 0));
    ASSERT_EQ(quiet.size(), 12u);
    EXPECT_GT(got[0].start, quiet[0].start + 48 * 150) << "the first click came out later";
    EXPECT_NEAR(static_cast<double>(got[11].start), static_cast<double>(quiet[11].start), 48 * 30)
        << "the last one a latency behind again";
}

TEST(SpeakerStream, ADevicePausedBetweenSoundsResumesALatencyBeforeTheToneAndPlaysItWhole)
{
    // Ten minutes into a run a paused device is let go for a tone: it starts 40 ms before
    // the tone, renders nothing of the silent minutes before, and the whole 10 ms come out.
    const std::uint64_t tone_at = 600ull * 1'193'182;
    SpeakerTimeline timeline;
    SpeakerStream stream(timeline, 48'000, 40.0, 0);
    std::vector<std::int16_t> block(256), heard;
    stream.pull(block.data(), block.size(), clocks_from_ms(50));  // before the pause
    timeline.record({tone_at, true, 596});
    timeline.record({tone_at + 11'930, false, 596});
    stream.resume_at(tone_at - clocks_from_ms(40));
    EXPECT_EQ(stream.next_clock(),
              stream.renderer().clock_of_sample(
                  stream.renderer().samples_before(tone_at - clocks_from_ms(40))));
    std::uint64_t machine = tone_at;
    for (int i = 0; i < 20; ++i) {
        stream.pull(block.data(), block.size(), machine);
        heard.insert(heard.end(), block.begin(), block.end());
        machine += 256 * 1'193'182ull / 48'000;
    }
    const auto [first, last] = tone_extent(heard);
    ASSERT_LT(first, heard.size()) << "the tone was heard";
    EXPECT_NEAR(static_cast<double>(first), 40 * 48, 3) << "a latency after the resume";
    EXPECT_NEAR(static_cast<double>(last - first + 1), 480, 3) << "the whole 10 ms";
}

TEST(WavWriter, WritesSixteenBitMonoAtFortyEightKilohertz)
{
    const auto path = std::filesystem::temp_directory_path() / "frameget_wav_writer_test.wav";
    std::string error;
    const std::uint64_t end = 1'193'182 / 4;  // 0.25 s
    ASSERT_TRUE(write_wav(path.string(), tone(1'000, 12'930, 596), end, &error)) << error;

    const std::vector<std::uint8_t> b = file_bytes(path);
    auto u16 = [&](std::size_t at) { return b[at] | b[at + 1] << 8; };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16);
    };
    const std::size_t samples = 12'000;  // ceil(298,295.5 x 48,000 / 1,193,182)
    ASSERT_EQ(b.size(), 44 + 2 * samples);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36 + 2 * samples);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 48'000u);
    EXPECT_EQ(u32(28), 96'000u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 2 * samples);

    // The samples are the renderer's, little-endian.
    const auto want = render_all(tone(1'000, 12'930, 596), end);
    for (std::size_t i = 0; i < samples; ++i)
        ASSERT_EQ(static_cast<std::int16_t>(u16(44 + 2 * i)), want[i]) << i;
    std::filesystem::remove(path);
}

TEST(WavWriter, StreamedAsTheRunGoesTheSamplesAreThoseOfOneRendering)
{
    // Sweeps and a noise burst: hundreds of changes of divisor and gate. The recording takes
    // each as it happens and keeps only what it has not written; its samples must be those
    // of rendering the whole timeline at the end, to the bit.
    TestMachine m;
    m->clock().advance_to(clocks_from_ms(30));
    rising_sweep();
    noise_burst();
    save_error_tones();
    const auto events = m->speaker.all();
    ASSERT_GT(events.size(), 100u);
    const std::uint64_t end = m->now() + clocks_from_ms(20);
    const auto path = m.dir() / "streamed.wav";
    std::string error;
    WavRecording recording;
    ASSERT_TRUE(recording.open(path.string(), &error)) << error;
    for (const SpeakerEvent& e : events) recording.add(e);
    ASSERT_TRUE(recording.finish(end, &error)) << error;

    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    const auto want = render_all(events, end);
    ASSERT_EQ(b.size(), 44 + 2 * want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(static_cast<std::int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8), want[i]) << i;
}

TEST(WavWriter, ReportsAFileThatCannotBeCreated)
{
    std::string error;
    EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", {}, 1'000, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos) << error;
}

namespace {

struct RecordedEffect {
    std::vector<SpeakerEvent> events;
    std::vector<double> samples;  // as sox decodes the file
};

RecordedEffect record(void (*effect)(), const char* name)
{
    TestMachine m;
    m->clock().advance_to(clocks_from_ms(100));
    effect();
    m->clock().advance_to(m->now() + clocks_from_ms(50));
    const auto wav = m.dir() / (std::string(name) + ".wav");
    std::string error;
    EXPECT_TRUE(write_wav(wav.string(), m->speaker.all(), m->now(), &error)) << error;
    return {m->speaker.all(), decode_with_sox(wav)};
}

}  // namespace

TEST(WavOfTheSounds, ClickIsTenMillisecondsOfTwoKilohertz)
{
    if (!have_sox()) GTEST_SKIP() << "no sox";
    const auto r = record(click_tone, "click");
    ASSERT_FALSE(r.samples.empty()) << "sox could not read the file";
    const auto heard = tones_heard(r.samples);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].start_s, 0.1, 2 / 48'000.0);
    EXPECT_NEAR(heard[0].length_ms, 10.0, 2 / 48.0);
    EXPECT_NEAR(frequency_between(r.samples, heard[0].start_s + 0.0005, heard[0].start_s + 0.0095),
                1'193'182.0 / 596, 5.0);
}

TEST(WavOfTheSounds, SaveErrorIsNineHundredThenFourHundredFiftyHertzThenSilence)
{
    if (!have_sox()) GTEST_SKIP() << "no sox";
    const auto r = record(save_error_tones, "save_error");
    ASSERT_FALSE(r.samples.empty()) << "sox could not read the file";
    ASSERT_EQ(r.events.size(), 4u);
    const double change_s = r.events[1].clock / 1'193'182.0,
                 off_s = r.events[3].clock / 1'193'182.0;
    // The two tones follow each other without a gap: one stretch of sound from the first
    // tone's start to the second one's end, each tick tone between 1 and 2 ticks long.
    const auto heard = tones_heard(r.samples);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].start_s, 0.1, 2 / 48'000.0);
    EXPECT_NEAR(heard[0].start_s + heard[0].length_ms / 1000, off_s, 2 / 48'000.0);
    EXPECT_GT(change_s - 0.1, 0.0549);
    EXPECT_LE(change_s - 0.1, 0.1099);
    EXPECT_NEAR(frequency_between(r.samples, 0.101, change_s - 0.001), 1'193'182.0 / 1'325, 1.0);
    EXPECT_NEAR(frequency_between(r.samples, change_s + 0.001, off_s - 0.001), 1'193'182.0 / 2'651,
                1.0);
    // Then a second of silence: 994.25 ms of delay and the 50 ms after it.
    const double file_s = r.samples.size() / 48'000.0;
    EXPECT_NEAR(file_s - off_s, 0.99425 + 0.05, 0.0001);
    for (std::size_t i = static_cast<std::size_t>((off_s + 0.001) * 48'000); i < r.samples.size();
         ++i)
        ASSERT_EQ(r.samples[i], 0.0) << i;
}
