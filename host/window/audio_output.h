// host/window/audio_output.h — the speaker on the host's sound device. The device's
// callback pulls the speaker renderer's stream, which follows the machine clock a short,
// fixed time behind, and converts it to whatever format, rate and channels the device has.
// Without a sound device the run simply stays silent.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MachineClock;
class SpeakerTimeline;
class SpeakerStream;

class AudioOutput {
public:
    // How far the stream follows the machine clock; with the device's own two blocks of
    // about 5 ms the sound comes out some 20 ms after the program made it.
    static constexpr double stream_latency_ms = 10.0;
    static constexpr int wanted_block_samples = 256;

    AudioOutput(const SpeakerTimeline& timeline, const MachineClock& clock);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device; false (with the reason) when there is none.
    bool open(std::string* why);
    bool is_open() const { return device_ != 0; }
    void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // Lets the sound already made play out, then closes the device.
    void close();

    // What the device gave.
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    double latency_ms() const;

private:
    static void callback(void* self, std::uint8_t* out, int bytes);
    void fill(std::uint8_t* out, int bytes);

    const SpeakerTimeline& timeline_;
    const MachineClock& clock_;
    std::unique_ptr<SpeakerStream> stream_;
    std::uint32_t device_ = 0;
    std::uint16_t format_ = 0;
    int rate_ = 0, channels_ = 0, block_samples_ = 0;
    std::atomic<bool> muted_{false};
    std::vector<std::int16_t> mono_;
};
