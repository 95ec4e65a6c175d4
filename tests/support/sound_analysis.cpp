// tests/support/sound_analysis.cpp — sox as the independent decoder, then plain counting.
#include "sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Measures tones in a WAV file. sox turns the file into text, the decoder collects sample values
// from it, and the two analysis functions work on that plain list, one finding loud stretches and
// the other counting zero crossings. The rate passed to them must be that of the samples, since
// times and frequencies are derived from it.
bool have_sox()
{
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

std::vector<double> decode_with_sox(const std::filesystem::path& wav)
{
    const auto dat = wav.string() + ".dat";
    // The single quotes let the path hold spaces, but a path with a single quote in it would break
    // the command.
    const std::string cmd = "sox '" + wav.string() + "' -t dat '" + dat + "' 2>/dev/null";
    std::vector<double> v;
    if (std::system(cmd.c_str()) != 0) return v;
    std::ifstream in(dat);
    std::string line;
    while (std::getline(in, line)) {
        // Lines starting with ';' are the header sox writes in this format.
        if (line.empty() || line[0] == ';') continue;
        double t = 0, x = 0;
        // The first number is the time; only the first channel's value after it is kept.
        if (std::sscanf(line.c_str(), "%lf %lf", &t, &x) == 2) v.push_back(x);
    }
    std::filesystem::remove(dat);
    return v;
}

std::vector<Heard> tones_heard(const std::vector<double>& v, double rate)
{
    double peak = 0;
    for (const double x : v) peak = std::max(peak, std::abs(x));
    // 2 ms in samples, 96 at 48,000 per second. A wave dips below half the peak in every cycle, so
    // short gaps must not split a tone.
    const auto join = static_cast<std::size_t>(rate / 500);
    std::vector<Heard> heard;
    std::size_t i = 0;
    while (i < v.size()) {
        if (std::abs(v[i]) < peak / 2) {
            ++i;
            continue;
        }
        std::size_t last = i;
        // Each loud sample moves last forward, and the scan stops once join samples have passed
        // without another.
        for (std::size_t j = i; j < v.size() && j - last < join; ++j)
            if (std::abs(v[j]) >= peak / 2) last = j;
        heard.push_back({i / rate, (last - i + 1) * 1000 / rate});
        i = last + 1;
    }
    return heard;
}

double frequency_between(const std::vector<double>& v, double from_s, double to_s, double rate)
{
    const auto a = static_cast<std::size_t>(from_s * rate),
               b = static_cast<std::size_t>(to_s * rate);
    double first = -1, last = 0;
    int crossings = 0;
    for (std::size_t i = a; i + 1 < b && i + 1 < v.size(); ++i) {
        if ((v[i] < 0) != (v[i + 1] < 0)) {
            // Places the crossing between samples by a straight line: 0.25 followed by -0.75
            // crosses at i + 0.25.
            const double x = i + v[i] / (v[i] - v[i + 1]);
            if (first < 0) first = x;
            last = x;
            ++crossings;
        }
    }
    // A cycle has two crossings, so n crossings span (n - 1) / 2 cycles: 11 crossings over 240
    // samples at 48,000 give 48,000 * 10 / 480 = 1000 Hz.
    return crossings > 1 ? rate * (crossings - 1) / (2 * (last - first)) : 0;
}
