// host/audio/wav_writer.h — the speaker's sound of a run as a WAV file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/speaker.h"

constexpr std::uint32_t wav_sample_rate = 48'000;

// Renders the timeline from machine time 0 to end_clock as 16-bit mono PCM at 48 kHz
// and writes it to path. On failure returns false with a reason in *error (if given).
bool write_wav(const std::string& path, const std::vector<SpeakerEvent>& events,
               std::uint64_t end_clock, std::string* error);

// Writes samples as a 16-bit mono PCM WAV file.
bool write_wav_samples(const std::string& path, const std::vector<std::int16_t>& samples,
                       std::uint32_t sample_rate, std::string* error);
