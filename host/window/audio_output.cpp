// host/window/audio_output.cpp — the SDL sound device fed from the speaker stream, open for
// the whole run and paused in silence.
#include "host/window/audio_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/audio/speaker_renderer.h"
#include "platform/machine/clock.h"
#include "platform/machine/speaker.h"

namespace {
// Sound libraries complain on the terminal when they find no device; a missing device is
// no error here, so their complaints are kept from the user while the device is opened.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr()
    {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

constexpr std::uint64_t latency_clocks = clocks_from_ms(40);
static_assert(AudioOutput::stream_latency_ms == 40.0, "latency_clocks follows it");
constexpr std::uint64_t pause_after_clocks = clocks_from_ms(300);
static_assert(AudioOutput::pause_after_silent_ms == 300.0, "pause_after_clocks follows it");
// How often the worker looks whether the device may pause.
constexpr auto pause_check = std::chrono::milliseconds(100);
// The longest the end of a run waits for its last sound to come out.
constexpr auto longest_play_out = std::chrono::seconds(2);
}  // namespace

AudioOutput::AudioOutput(const SpeakerTimeline& timeline) : timeline_(timeline) {}

AudioOutput::~AudioOutput()
{
    close();
}

bool AudioOutput::open(std::string*)
{
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    return true;
}

void AudioOutput::speaker_changed(std::uint64_t clock, bool on)
{
    last_change_ = clock;
    speaker_on_ = on;
    ++changes_;
    if (!on || !paused_) return;
    std::lock_guard lock(mutex_);
    if (wanted_) return;
    wanted_ = true;
    first_change_ = clock;
    wanted_at_ = std::chrono::steady_clock::now();
    wake_.notify_one();
}

// The stream has played everything so far and sat between sounds long enough to pause.
bool AudioOutput::stream_quiet() const
{
    return played_between_ && !speaker_on_ && played_clock_ >= last_change_ + pause_after_clocks;
}

// The worker: opens the device, pauses it between sounds, lets it go at the next tone.
// Changed on purpose [sound-device]: the sound comes out a fixed latency after the program
// made it, from the machine's timeline; a stall makes it later, never longer or cut.
void AudioOutput::work()
{
    if (!open_device()) return;  // no device: the run stays silent
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!paused_) {
            wake_.wait_for(lock, pause_check, [this] { return stop_; });
            if (stop_ || !stream_quiet()) continue;
            const std::uint64_t seen = changes_;
            SDL_LockAudioDevice(device_);  // the device's thread stops at its next block
            paused_ = true;
            // A tone that came while the device was being paused wakes it at once.
            if (changes_ != seen && speaker_on_ && !wanted_) {
                wanted_ = true;
                first_change_ = last_change_;
                wanted_at_ = std::chrono::steady_clock::now();
            }
        } else {
            wake_.wait(lock, [this] { return stop_ || wanted_; });
            if (stop_) break;
            // The callback is held: the stream is the worker's until the device goes on.
            stream_->resume_at(first_change_ > latency_clocks ? first_change_ - latency_clocks : 0);
            wanted_ = false;
            paused_ = false;
            SDL_UnlockAudioDevice(device_);
            resume_delay_ms_ = std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - wanted_at_)
                                   .count();
            ++resumes_;
        }
    }
    if (paused_) {
        paused_ = false;
        SDL_UnlockAudioDevice(device_);
    }
}

bool AudioOutput::open_device()
{
    const auto started = std::chrono::steady_clock::now();
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audio_ready_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(SpeakerRenderer::default_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = wanted_block_samples;
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ != 0) {
        // Formats the conversion below knows; anything else, let SDL convert from 16 bits.
        const SDL_AudioFormat f = have.format;
        if (f != AUDIO_S16SYS && f != AUDIO_S32SYS && f != AUDIO_F32SYS && f != AUDIO_U8 &&
            f != AUDIO_S8 && f != AUDIO_U16SYS) {
            SDL_CloseAudioDevice(device_);
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                              SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                              SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        }
    }
    if (device_ == 0) return false;
    format_ = have.format;
    rate_ = have.freq;
    channels_ = have.channels;
    block_samples_ = have.samples;
    mono_.resize(static_cast<std::size_t>(have.samples) * 4);
    // The stream starts a latency behind the machine; it plays silence until the machine's
    // first tone, and pauses once it has played a while of it.
    const std::uint64_t known = known_;
    stream_ = std::make_unique<SpeakerStream>(timeline_, static_cast<std::uint32_t>(rate_),
                                              stream_latency_ms,
                                              known > latency_clocks ? known - latency_clocks : 0);
    opening_delay_ms_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    ++openings_;
    device_open_ = true;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close_device()
{
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // stops the callbacks and their thread
    device_ = 0;
    stream_.reset();
    device_open_ = false;
}

double AudioOutput::latency_ms() const
{
    if (!rate_) return 0;
    return stream_latency_ms + 2000.0 * block_samples_ / rate_;
}

void AudioOutput::close()
{
    if (!worker_.joinable()) return;
    // The run is over: the stream may play everything, and the last sound comes out before
    // the device closes.
    everything_known_ = true;
    if (device_open_) {
        const auto give_up = std::chrono::steady_clock::now() + longest_play_out;
        const auto fade = clocks_from_ms(1);
        while (std::chrono::steady_clock::now() < give_up && (!paused_ || wanted_) &&
               !(played_between_ && played_clock_ >= last_change_ + fade))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!paused_)
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(2000.0 * block_samples_ / rate_ + 20));
    }
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
    close_device();
    if (audio_ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_ready_ = false;
}

void AudioOutput::callback(void* self, std::uint8_t* out, int bytes)
{
    static_cast<AudioOutput*>(self)->fill(out, bytes);
}

void AudioOutput::fill(std::uint8_t* out, int bytes)
{
    const int sample_bytes = SDL_AUDIO_BITSIZE(format_) / 8;
    const std::size_t frames = static_cast<std::size_t>(bytes / (sample_bytes * channels_));
    if (mono_.size() < frames) mono_.resize(frames);  // only if the device changed its block
    // At the end of the run the machine has stopped: all it played may be heard.
    std::uint64_t known = known_.load(std::memory_order_acquire);
    if (everything_known_)
        known = std::max(known, last_change_ + latency_clocks + clocks_from_ms(10));
    stream_->pull(mono_.data(), frames, known);
    played_clock_ = stream_->next_clock();
    played_between_ = stream_->between_sounds();
    held_ = stream_->held_samples();
    skipped_ = stream_->skipped_samples();
    overrun_ = stream_->overrun_samples();
    if (muted_)
        for (std::size_t i = 0; i < frames; ++i) mono_[i] = 0;

    for (std::size_t i = 0; i < frames; ++i) {
        const std::int16_t s = mono_[i];
        for (int c = 0; c < channels_; ++c) {
            switch (format_) {
            case AUDIO_S16SYS:
                reinterpret_cast<std::int16_t*>(out)[0] = s;
                break;
            case AUDIO_U16SYS:
                reinterpret_cast<std::uint16_t*>(out)[0] = static_cast<std::uint16_t>(s + 32768);
                break;
            case AUDIO_S32SYS:
                reinterpret_cast<std::int32_t*>(out)[0] = std::int32_t{s} * 65536;
                break;
            case AUDIO_F32SYS:
                reinterpret_cast<float*>(out)[0] = s / 32768.0f;
                break;
            case AUDIO_S8:
                out[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(s >> 8));
                break;
            default:
                out[0] = static_cast<std::uint8_t>((s >> 8) + 128);
                break;  // AUDIO_U8
            }
            out += sample_bytes;
        }
    }
}
