// host/audio/wav_writer.cpp — RIFF/WAVE, 16-bit mono PCM, little-endian throughout.
#include "host/audio/wav_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/audio/speaker_renderer.h"

namespace {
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
bool fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}
}  // namespace

bool write_wav_samples(const std::string& path, const std::vector<std::int16_t>& samples,
                       std::uint32_t sample_rate, std::string* error)
{
    // The RIFF sizes are 32 bits; the data chunk must fit with its 36 header bytes.
    constexpr std::uint64_t max_data = std::numeric_limits<std::uint32_t>::max() - 36;
    const std::uint64_t data_bytes = std::uint64_t{samples.size()} * 2;
    if (data_bytes > max_data) return fail(error, path + ": too much sound for a WAV file");

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + data_bytes);
    put_tag(bytes, "RIFF");
    put32(bytes, static_cast<std::uint32_t>(36 + data_bytes));
    put_tag(bytes, "WAVE");
    put_tag(bytes, "fmt ");
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, 1);  // mono
    put32(bytes, sample_rate);
    put32(bytes, sample_rate * 2);  // bytes per second
    put16(bytes, 2);                // bytes per frame
    put16(bytes, 16);               // bits per sample
    put_tag(bytes, "data");
    put32(bytes, static_cast<std::uint32_t>(data_bytes));
    for (const std::int16_t s : samples) put16(bytes, static_cast<std::uint16_t>(s));

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(error, path + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int saved_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed)
        return fail(error, path + ": " + std::strerror(written ? errno : saved_errno));
    return true;
}

bool write_wav(const std::string& path, const std::vector<SpeakerEvent>& events,
               std::uint64_t end_clock, std::string* error)
{
    SpeakerRenderer renderer(wav_sample_rate);
    renderer.add(events);
    std::vector<std::int16_t> samples;
    renderer.finish(end_clock, samples);
    return write_wav_samples(path, samples, wav_sample_rate, error);
}
