// host/window/audio_output.h — the speaker on the host's sound device. The device's callback
// pulls the speaker stream, which plays the machine's timeline one to one, a fixed latency
// behind what the machine has decided (host/audio/speaker_renderer.h), and converts it to
// whatever format, rate and channels the device has.
// The device opens with the window and stays open to the end of the run: a stream freshly
// opened on a sound server loses its first tens of milliseconds, so a device opened at a
// tone would cut it. In a silence between sounds the device is paused instead: a worker
// thread holds the device's lock, so that the device's own thread sleeps and a silent program
// costs no CPU; the next tone wakes it, a latency before the tone's start, so the tone is
// heard whole. The machine thread never waits for either. Without a sound device the run
// simply stays silent. At the end everything the machine played comes out before it closes.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SpeakerTimeline;
class SpeakerStream;

class AudioOutput {
public:
    // How far the stream plays behind what the machine has decided: a stall of the program
    // up to this long makes no tone wait; the device's own blocks come on top.
    static constexpr double stream_latency_ms = 40.0;
    static constexpr int wanted_block_samples = 256;
    // A silence between sounds after which the device is paused until the next tone.
    static constexpr double pause_after_silent_ms = 300.0;

    explicit AudioOutput(const SpeakerTimeline& timeline);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the worker, which opens the device. Always true.
    bool open(std::string* why);
    // Machine thread, at any call: every change before this machine clock is in the timeline.
    void machine_at(std::uint64_t clock) { known_.store(clock, std::memory_order_release); }
    // Machine thread: the speaker changed at this machine clock (on: it now sounds).
    void speaker_changed(std::uint64_t clock, bool on);
    bool is_open() const { return device_open_; }
    bool paused() const { return paused_; }
    void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // Lets the sound already made play out, then closes the device and stops the worker.
    void close();

    // What the device gave (0 until it has opened).
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    double latency_ms() const;
    // How long opening the device took (milliseconds), and how long the last resume took
    // from the change that asked for it to the device's thread let go.
    double opening_delay_ms() const { return opening_delay_ms_; }
    double resume_delay_ms() const { return resume_delay_ms_; }
    unsigned openings() const { return openings_; }
    unsigned resumes() const { return resumes_; }
    // Samples of silence put in or left out because the machine fell behind, and of a tone
    // played on past what the machine had decided (see SpeakerStream).
    std::uint64_t held_samples() const { return held_; }
    std::uint64_t skipped_samples() const { return skipped_; }
    std::uint64_t overrun_samples() const { return overrun_; }

private:
    static void callback(void* self, std::uint8_t* out, int bytes);
    void fill(std::uint8_t* out, int bytes);
    void work();
    bool open_device();
    void close_device();
    bool stream_quiet() const;

    const SpeakerTimeline& timeline_;
    std::unique_ptr<SpeakerStream> stream_;
    std::uint32_t device_ = 0;
    std::uint16_t format_ = 0;
    int rate_ = 0, channels_ = 0, block_samples_ = 0;
    std::atomic<bool> muted_{false};
    std::vector<std::int16_t> mono_;

    std::atomic<std::uint64_t> known_{0};
    std::atomic<bool> everything_known_{false};  // the run is over: nothing more comes
    // What the callback last played: the next sample's clock, and whether it sits between
    // sounds.
    std::atomic<std::uint64_t> played_clock_{0};
    std::atomic<bool> played_between_{true};
    std::atomic<std::uint64_t> held_{0}, skipped_{0}, overrun_{0};

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, wanted_ = false, audio_ready_ = false;
    std::uint64_t first_change_ = 0;  // the change that asked for a paused device
    std::chrono::steady_clock::time_point wanted_at_;
    std::atomic<bool> device_open_{false}, paused_{false}, speaker_on_{false};
    std::atomic<std::uint64_t> changes_{0}, last_change_{0};
    std::atomic<double> opening_delay_ms_{0}, resume_delay_ms_{0};
    std::atomic<unsigned> openings_{0}, resumes_{0};
};
