// The video: camera on a 1080p H.264 clip: opening it (ffmpeg starts and delivers the first
// 256 x 256 frame), and a grab 45 s of machine time later, which starts ffmpeg again at
// that frame rather than piping the 1,125 frames in between.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/cameras/camera_kinds.h"
#include "platform/machine/clock.h"

namespace {

// Made once per run with ffmpeg's test card; empty when ffmpeg cannot make it.
const std::string& clip()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("frameget-bench-" + std::to_string(::getpid()) + ".mp4"))
                                  .string();
        const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                "testsrc=size=1920x1080:rate=25:duration=60 -c:v libx264 "
                                "-preset ultrafast -pix_fmt yuv420p '" +
                                p + "'";
        return std::system(cmd.c_str()) == 0 ? p : std::string();
    }();
    // Registered after `path` is made, so it runs before `path` is destroyed.
    static const bool removed_at_exit = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove(clip(), ec);
        });
        return true;
    }();
    (void)removed_at_exit;
    return path;
}

void BM_VideoCameraOpen(benchmark::State& state)
{
    if (clip().empty()) return state.SkipWithError("ffmpeg could not make the clip");
    for (auto _ : state) {
        auto cam = open_camera("video:" + clip());
        benchmark::DoNotOptimize(cam.get());
    }
}
BENCHMARK(BM_VideoCameraOpen)->Unit(benchmark::kMillisecond);

void BM_VideoCameraGrab45sLater(benchmark::State& state)
{
    if (clip().empty()) return state.SkipWithError("ffmpeg could not make the clip");
    CameraFrame frame{};
    for (auto _ : state) {
        state.PauseTiming();
        auto cam = open_camera("video:" + clip());
        cam->grab(0, Filter::none, frame);
        state.ResumeTiming();
        cam->grab(45 * std::uint64_t{pit_input_hz}, Filter::none, frame);
        state.PauseTiming();
        cam.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_VideoCameraGrab45sLater)->Unit(benchmark::kMillisecond);

}  // namespace
