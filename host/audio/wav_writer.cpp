// host/audio/wav_writer.cpp — RIFF/WAVE, 16-bit mono PCM, little-endian throughout.
#include "host/audio/wav_writer.h"

#include <chrono>
#include <limits>
#include <system_error>

namespace {
// The RIFF sizes are 32 bits; the data chunk must fit with its 36 header bytes.
constexpr std::uint64_t max_data_bytes = std::numeric_limits<std::uint32_t>::max() - 36;
constexpr std::size_t flush_samples = 1 << 15;
// How often the rendering thread takes the changes queued for it.
constexpr auto render_interval = std::chrono::milliseconds(50);

void put16(std::vector<unsigned char>& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put_tag(std::vector<unsigned char>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

std::vector<unsigned char> header(std::uint32_t data_bytes)
{
    std::vector<unsigned char> b;
    b.reserve(44);
    put_tag(b, "RIFF");
    put32(b, 36 + data_bytes);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, wav_sample_rate);
    put32(b, wav_sample_rate * 2);  // bytes per second
    put16(b, 2);                    // bytes per frame
    put16(b, 16);                   // bits per sample
    put_tag(b, "data");
    put32(b, data_bytes);
    return b;
}
}  // namespace

WavRecording::~WavRecording()
{
    stop();
}

bool WavRecording::open(const std::string& path, std::string* error)
{
    if (!out_.create(path, error)) return false;
    const auto head = header(0);  // the sizes are filled in at the end
    if (!out_.write_all(head.data(), head.size(), error)) return false;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No threads here (a WebAssembly build without them): each change renders at once.
    }
    return true;
}

void WavRecording::add(const SpeakerEvent& e)
{
    if (!worker_.joinable()) {
        render(&e, 1);
        return;
    }
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        aside_.push_back(e);
        return;
    }
    queued_.insert(queued_.end(), aside_.begin(), aside_.end());
    aside_.clear();
    queued_.push_back(e);
}

void WavRecording::work()
{
    std::vector<SpeakerEvent> taken;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, render_interval, [this] { return stopping_; });
        taken.swap(queued_);
        lock.unlock();
        render(taken.data(), taken.size());
        taken.clear();
        lock.lock();
    }
}

// The program's thread, once the run is over: the rendering thread is done with everything.
void WavRecording::stop()
{
    if (!worker_.joinable()) return;  // nothing queued: every change rendered at once
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
    render(queued_.data(), queued_.size());
    render(aside_.data(), aside_.size());
    queued_.clear();
    aside_.clear();
}

void WavRecording::render(const SpeakerEvent* events, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const SpeakerEvent& e = events[i];
        renderer_.add(e);
        // Every sample before the change is now decided; the oscillator is advanced only to
        // the changes themselves, so the samples are those of rendering the run in one go.
        renderer_.render_until(e.clock, samples_);
        if (samples_.size() >= flush_samples) flush();
    }
}

void WavRecording::abandon()
{
    stop();
    out_.abandon();
}

void WavRecording::flush()
{
    if (samples_.empty()) return;
    const std::uint64_t n = std::uint64_t{samples_.size()} * 2;
    if (too_long_ || data_bytes_ + n > max_data_bytes) {
        too_long_ = true;
        samples_.clear();
        return;
    }
    bytes_.clear();
    for (const std::int16_t s : samples_) put16(bytes_, static_cast<std::uint16_t>(s));
    samples_.clear();
    if (write_error_.empty() && !out_.write_all(bytes_.data(), bytes_.size(), &write_error_))
        return;
    data_bytes_ += n;
}

bool WavRecording::finish(std::uint64_t end_clock, std::string* error)
{
    stop();
    renderer_.finish(end_clock, samples_);
    flush();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        out_.abandon();
        return false;
    };
    if (too_long_) return fail(out_.final_path().string() + ": too much sound for a WAV file");
    if (!write_error_.empty()) return fail(write_error_);
    const auto head = header(static_cast<std::uint32_t>(data_bytes_));
    std::string why;
    if (!out_.write_at(0, head.data(), head.size(), &why)) return fail(why);
    return out_.commit(error);
}

bool write_wav(const std::string& path, const std::vector<SpeakerEvent>& events,
               std::uint64_t end_clock, std::string* error)
{
    WavRecording recording;
    if (!recording.open(path, error)) return false;
    for (const SpeakerEvent& e : events) recording.add(e);
    return recording.finish(end_clock, error);
}
