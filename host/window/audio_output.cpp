// host/window/audio_output.cpp — the SDL sound device fed from the speaker stream, open only
// while there is sound.
#include "host/window/audio_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "host/audio/speaker_renderer.h"
#include "platform/machine/clock.h"
#include "platform/machine/speaker.h"

AudioOutput::AudioOutput(const SpeakerTimeline& timeline, const MachineClock& clock)
    : timeline_(timeline), clock_(clock)
{
}

AudioOutput::~AudioOutput()
{
    close();
}

namespace {
// Sound libraries complain on the terminal when they find no device; a missing device is
// no error here, so their complaints are kept from the user while the device is opened.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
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
}  // namespace

bool AudioOutput::open(std::string*)
{
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    return true;
}

void AudioOutput::speaker_changed(std::uint64_t clock, bool on)
{
    last_change_ = clock;
    speaker_on_ = on;
    // Muted, no device is opened (nor the sound library loaded) until a change after F9.
    if (device_open_ || muted_) return;
    std::lock_guard lock(mutex_);
    if (no_device_ || wanted_ || !worker_.joinable()) return;
    wanted_ = true;
    first_change_ = clock;
    wake_.notify_one();
}

// The worker: opens the device when a change asks for it, closes it after a silence.
// Changed on purpose [sound-device]: the first sound after a silence comes later by the opening.
void AudioOutput::work()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!device_open_) {
            wake_.wait(lock, [this] { return stop_ || wanted_; });
            if (stop_) break;
            const std::uint64_t first = first_change_;
            lock.unlock();
            const bool ok = open_device(first);
            lock.lock();
            wanted_ = false;
            if (!ok) no_device_ = true;  // no device: the run stays silent
            if (!ok) break;
        } else {
            wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; });
            if (stop_) break;
            const std::uint64_t now = clock_.now_clocks(), last = last_change_;
            if (!speaker_on_ && now > last && ms_from_clocks(now - last) >= close_after_silent_ms) {
                lock.unlock();
                close_device();
                lock.lock();
                wanted_ = false;
            }
        }
    }
}

bool AudioOutput::open_device(std::uint64_t first_change)
{
    const auto started = std::chrono::steady_clock::now();
    const QuietStderr quiet;
    if (!audio_ready_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audio_ready_ = true;
    }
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
    // The stream starts just before the change that asked for the device and runs behind
    // by the time the opening took, so that the first tone is heard whole, a little late.
    const std::uint64_t now = clock_.now_clocks();
    const std::uint64_t margin = clocks_from_ms(1);
    const std::uint64_t start = first_change > margin ? first_change - margin : 0;
    delay_clocks_ = now > first_change ? now - first_change : 0;
    stream_ = std::make_unique<SpeakerStream>(timeline_, static_cast<std::uint32_t>(rate_),
                                              stream_latency_ms, start);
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
    return stream_latency_ms + 2000.0 * block_samples_ / rate_ + ms_from_clocks(delay_clocks_);
}

void AudioOutput::close()
{
    if (!worker_.joinable()) return;
    // The last tone of the run is still in the stream's lag and the device's blocks.
    if (device_open_)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(latency_ms() + 5));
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
    const std::uint64_t now = clock_.now_clocks();
    stream_->pull(mono_.data(), frames, now > delay_clocks_ ? now - delay_clocks_ : 0);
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
