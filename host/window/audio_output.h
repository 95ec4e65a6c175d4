// host/window/audio_output.h — the speaker on the host's sound device. The device's
// callback pulls the speaker renderer's stream, which follows the machine clock a short,
// fixed time behind, and converts it to whatever format, rate and channels the device has.
// The device is open only while there is sound: a worker thread opens it at a speaker
// change and closes it after a couple of seconds of silence, so a silent program has no
// sound thread waking it; the machine thread never waits for either. Without a sound device
// the run simply stays silent.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // Silence after which the device is closed until the next speaker change.
    static constexpr double close_after_silent_ms = 2000.0;

    AudioOutput(const SpeakerTimeline& timeline, const MachineClock& clock);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the worker; the device opens at the first speaker change. Always true.
    bool open(std::string* why);
    // Machine thread: the speaker changed at this machine clock (on: it now sounds).
    void speaker_changed(std::uint64_t clock, bool on);
    bool is_open() const { return device_open_; }
    void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // Lets the sound already made play out, then closes the device and stops the worker.
    void close();

    // What the device gave (0 until it has opened once).
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    double latency_ms() const;
    // How late the sound after the last opening comes out, over the usual latency: the
    // time the opening took (milliseconds).
    double opening_delay_ms() const { return opening_delay_ms_; }
    unsigned openings() const { return openings_; }

private:
    static void callback(void* self, std::uint8_t* out, int bytes);
    void fill(std::uint8_t* out, int bytes);
    void work();
    bool open_device(std::uint64_t first_change);
    void close_device();

    const SpeakerTimeline& timeline_;
    const MachineClock& clock_;
    std::unique_ptr<SpeakerStream> stream_;
    std::uint32_t device_ = 0;
    std::uint16_t format_ = 0;
    int rate_ = 0, channels_ = 0, block_samples_ = 0;
    std::atomic<bool> muted_{false};
    std::vector<std::int16_t> mono_;
    std::uint64_t delay_clocks_ = 0;  // the stream runs this much further behind the clock

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, wanted_ = false, no_device_ = false, audio_ready_ = false;
    std::uint64_t first_change_ = 0;  // the change that asked for the device
    std::atomic<bool> device_open_{false};
    std::atomic<bool> speaker_on_{false};
    std::atomic<std::uint64_t> last_change_{0};
    std::atomic<double> opening_delay_ms_{0};
    std::atomic<unsigned> openings_{0};
};
