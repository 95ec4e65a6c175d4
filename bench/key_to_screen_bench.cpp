// From a key to the window showing its change, under Xvfb: the frameget binary in a window
// on the live view, arrow keys (left, right, in turn) pressed through the X server's XTEST
// extension at random moments, and the window's pixels read back (one row across the
// picture) until they change. The time includes everything a user waits for: the event's
// way to the program, the program's own wait for the retrace, its drawing and the present.
// The floor is the same keys to a plain SDL window that repaints itself on each key.
// Figures: median, p95 and worst in milliseconds. FRAMEGET_UNDER_TEST names another
// frameget binary to measure (an older build, say). Needs Xvfb and xdotool; measures only.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/render/layout.h"
#include "support/xvfb.h"
#include "window_case.h"
#include "x_probe.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

struct Latencies {
    std::vector<double> ms;
    int missed = 0;  // keys whose change never showed within half a second
    double at(double fraction) const
    {
        if (ms.empty()) return -1;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto i = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
        return sorted[i];
    }
};

// Taps the keys in turn at random moments (gaps 60 to 160 ms) and times each to the first
// change of the row; the next key waits for the change.
Latencies time_keys(XProbe& x, unsigned long window, int row_y, int row_x, int row_w, int keys,
                    const std::vector<unsigned long>& cycle)
{
    Latencies r;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> gap_ms(60, 160);
    for (int k = 0; k < keys; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
        const std::vector<std::uint8_t> before = x.row(window, row_x, row_y, row_w);
        if (before.empty()) break;
        const auto t0 = Clock::now();
        x.tap(cycle[static_cast<std::size_t>(k) % cycle.size()]);
        bool seen = false;
        while (Clock::now() - t0 < 500ms) {
            if (x.row(window, row_x, row_y, row_w) != before) {
                seen = true;
                break;
            }
        }
        if (seen)
            r.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        else
            ++r.missed;
    }
    return r;
}

// A plain SDL window that paints itself white and black in turn on each key, in a child
// (SDL loaded at run time, no frameget code); ends on SIGTERM, which SDL turns into a quit.
[[noreturn]] void plain_sdl_window(const std::string& display)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (!sdl) ::_exit(121);
    auto init = reinterpret_cast<int (*)(std::uint32_t)>(::dlsym(sdl, "SDL_Init"));
    auto create = reinterpret_cast<void* (*)(const char*, int, int, int, int, std::uint32_t)>(
        ::dlsym(sdl, "SDL_CreateWindow"));
    auto surface_of = reinterpret_cast<void* (*)(void*)>(::dlsym(sdl, "SDL_GetWindowSurface"));
    auto fill =
        reinterpret_cast<int (*)(void*, const void*, std::uint32_t)>(::dlsym(sdl, "SDL_FillRect"));
    auto update = reinterpret_cast<int (*)(void*)>(::dlsym(sdl, "SDL_UpdateWindowSurface"));
    auto wait = reinterpret_cast<int (*)(void*, int)>(::dlsym(sdl, "SDL_WaitEventTimeout"));
    if (!init || !create || !surface_of || !fill || !update || !wait) ::_exit(121);
    constexpr std::uint32_t init_video = 0x20, window_shown = 0x4, quit_event = 0x100,
                            key_down_event = 0x300;
    void* window = init(init_video) == 0 ? create("floor", 0, 0, 640, 480, window_shown) : nullptr;
    if (!window) ::_exit(121);
    std::uint32_t colour = 0;
    fill(surface_of(window), nullptr, colour);
    update(window);
    alignas(8) unsigned char event[64];  // an SDL_Event: its type is the first field
    for (;;) {
        if (!wait(event, 100)) continue;
        std::uint32_t type = 0;
        std::memcpy(&type, event, sizeof type);
        if (type == quit_event) ::_exit(0);  // SDL turns SIGTERM into this
        if (type != key_down_event) continue;
        colour = ~colour & 0xFFFFFFu;
        fill(surface_of(window), nullptr, colour);
        update(window);
    }
}

pid_t start_frameget(const std::string& display, const fs::path& dir)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    std::freopen("/dev/null", "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    const char* under_test = std::getenv("FRAMEGET_UNDER_TEST");
    const std::string binary = under_test && *under_test ? under_test : FRAMEGET_BINARY;
    const std::string data = std::string("--data-dir=") + FRAMEGET_DATA_DIR;
    ::execl(binary.c_str(), "frameget", "--source=pattern", "--scale=2", data.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
}

void stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

void report(benchmark::State& state, const Latencies& r, const char* what)
{
    if (r.ms.empty()) {
        state.SkipWithError("no key showed");
        return;
    }
    state.counters["median_ms"] = r.at(0.5);
    state.counters["p95_ms"] = r.at(0.95);
    state.counters["worst_ms"] = r.at(1.0);
    state.counters["missed"] = r.missed;
    std::printf("key to the window's change, %s: median %.2f ms, p95 %.2f ms, worst %.2f ms "
                "(%zu keys, %d never showed)\n",
                what, r.at(0.5), r.at(0.95), r.at(1.0), r.ms.size(), r.missed);
}

void BM_KeyToScreen(benchmark::State& state)
{
    const bool floor = state.range(0) == 1;
    const int keys = 200;
    if (!window_tools_present(state)) return;
    const Xvfb server;
    const std::string& display = server.display();
    const fs::path dir = window_case_dir("keys");
    Latencies r;
    pid_t child = -1;
    for (auto _ : state) {
        if (display.empty()) break;
        child = floor ? ::fork() : start_frameget(display, dir);
        if (child == 0) plain_sdl_window(display);
        const std::string found =
            xdotool(display, std::string("search --sync --onlyvisible --name ") +
                                 (floor ? "floor" : "FRAMEGET"));
        if (found.empty()) break;
        const unsigned long window = std::stoul(found);
        xdotool(display, "windowfocus --sync " + found);
        XProbe x(display);
        if (!x.ready()) break;
        int row_y = 240, row_x = 0, row_w = 640;
        if (!floor) {
            // The pointer rests at the picture's bottom right, away from the row read back
            // (screen row 60); Space opens the live view, whose first entry acquires.
            const Layout l = layout_for(window_width_for(2), window_height_for(2), 0x13);
            auto wx = [&](int sx) { return l.picture.x + (2 * sx + 1) * l.picture.w / 640; };
            auto wy = [&](int sy) { return l.picture.y + (2 * sy + 1) * l.picture.h / 400; };
            std::this_thread::sleep_for(1500ms);
            xdotool(display, "mousemove --window " + found + " " + std::to_string(wx(316)) + " " +
                                 std::to_string(wy(196)));
            x.tap(0x20);  // XK_space
            std::this_thread::sleep_for(2500ms);
            row_y = wy(60);
            row_x = l.picture.x;
            row_w = l.picture.w;
        } else {
            std::this_thread::sleep_for(500ms);
        }
        r = time_keys(x, window, row_y, row_x, row_w, keys, {0xFF51, 0xFF53});  // Left, Right
    }
    stop(child);
    std::error_code ec;
    fs::remove_all(dir, ec);
    report(state, r, floor ? "a plain SDL window (the floor)" : "frameget's live view");
}

}  // namespace

BENCHMARK(BM_KeyToScreen)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
