// The PCX writer per call (compose, encode and the three writes through the emulated DOS
// into a host file), its two inner steps alone, and, for scale, ImageMagick's convert and
// ffmpeg each writing the same 320 x 200 picture as a 256-colour PCX (one process a call,
// start-up included). Figures are host time per picture.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "pictures/pcx_writer.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"

namespace fs = std::filesystem;

namespace {

struct Bench {
    fs::path dir;
    std::unique_ptr<Machine> machine;

    Bench() : dir(fs::temp_directory_path() / ("frameget-bench-pcx-" + std::to_string(::getpid())))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        MachineConfig config;
        config.current_dir = dir;
        machine = std::make_unique<Machine>(config);
        app = AppState{};
        // Buffers at fixed paragraphs of the emulated memory, below the screens.
        app.frame_buf = 0x1000;
        app.compose_buf = 0x2000;
        app.encode_buf = 0x3000;
        // A frame with detail, gradients and flat stretches, as a camera gives.
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) {
                const int v = r < 64 ? c / 4 : r < 128 ? (c / 32) * 8 : (r * c / 7 + c) % 64;
                poke8(app.frame_buf, static_cast<std::uint16_t>(r * 256 + c),
                      static_cast<std::uint8_t>(0x11 + v % 64));
            }
    }
    ~Bench()
    {
        machine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The composed picture as a binary PPM, the input the tools convert.
    fs::path write_ppm()
    {
        compose_picture();
        const fs::path ppm = dir / "picture.ppm";
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n320 200\n255\n";
        for (int i = 0; i < 64000; ++i) {
            const std::uint8_t index = peek8(app.compose_buf, static_cast<std::uint16_t>(i));
            out.write(reinterpret_cast<const char*>(&pcx_palette[3 * index]), 3);
        }
        return ppm;
    }
};

void BM_write_pcx(benchmark::State& state)
{
    Bench b;
    for (auto _ : state) {
        if (!write_pcx("BENCH.PCX")) state.SkipWithError("write_pcx failed");
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(b.dir / "BENCH.PCX"));
}
BENCHMARK(BM_write_pcx)->Unit(benchmark::kMicrosecond);

void BM_compose_picture(benchmark::State& state)
{
    Bench b;
    for (auto _ : state) compose_picture();
}
BENCHMARK(BM_compose_picture)->Unit(benchmark::kMicrosecond);

void BM_encode_picture(benchmark::State& state)
{
    Bench b;
    compose_picture();
    std::uint16_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = encode_picture());
    state.counters["image_bytes"] = n;
}
BENCHMARK(BM_encode_picture)->Unit(benchmark::kMicrosecond);

std::string replaced(std::string text, const std::string& what, const std::string& by)
{
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), by);
    return text;
}

// command with {in} and {out} for the PPM given and the PCX made.
void run_tool(benchmark::State& state, const std::string& probe, const std::string& command)
{
    if (std::system((probe + " >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError("tool not installed");
        return;
    }
    Bench b;
    const fs::path ppm = b.write_ppm();
    const fs::path pcx = b.dir / "TOOL.PCX";
    const std::string line = replaced(replaced(command, "{in}", "'" + ppm.string() + "'"), "{out}",
                                      "'" + pcx.string() + "'") +
                             " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(line.c_str()) != 0) state.SkipWithError("the tool failed");
    }
    if (fs::exists(pcx)) state.counters["file_bytes"] = static_cast<double>(fs::file_size(pcx));
}

void BM_imagemagick_pcx(benchmark::State& state)
{
    // The real ImageMagick, by its Debian path.
    run_tool(state, "/usr/bin/convert -version", "/usr/bin/convert {in} -type Palette PCX:{out}");
}

void BM_ffmpeg_pcx(benchmark::State& state)
{
    run_tool(state, "ffmpeg -version",
             "ffmpeg -nostdin -loglevel error -y -i {in} -pix_fmt pal8 -f image2 {out}");
}

}  // namespace

BENCHMARK(BM_imagemagick_pcx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_ffmpeg_pcx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
