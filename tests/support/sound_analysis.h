// tests/support/sound_analysis.h — WAV files decoded by sox, and what can be heard in them:
// where tones start and stop, and their frequencies.
#pragma once
#include <filesystem>
#include <vector>

bool have_sox();
// One value (-1 to 1) per sample, as sox decodes the file; empty if sox cannot read it.
std::vector<double> decode_with_sox(const std::filesystem::path& wav);

struct Heard {
    double start_s, length_ms;
};
// Stretches of at least half the peak level, gaps under 2 ms joined: the tones.
std::vector<Heard> tones_heard(const std::vector<double>& samples, double rate = 48'000);
// Frequency from the zero crossings between two times (seconds).
double frequency_between(const std::vector<double>& samples, double from_s, double to_s,
                         double rate = 48'000);
