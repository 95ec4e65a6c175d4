// The windowed program's CPU use while it idles at a polling loop: the main menu (graphics),
// the help screen (text mode), the live view and the name field (its cursor blinking), each
// watched for several seconds under Xvfb. The figures are the share of one core the
// program's process took (cpu_pct; the target is under 1) and its resident memory (rss_mb).
// Also the window's start-up: from opening the window to the menu presented (startup_ms).
// Also how long a key takes from the host's event queue to a program that idles in key
// polls (the front-end sleeping in them): latency_ms, mean and worst of many keys; and the
// same to a plain SDL window, the floor the X server and SDL set.
// Needs Xvfb and xdotool; without them the case says so and is skipped. It measures; it
// never fails.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/start_up.h"
#include "host/cameras/camera_kinds.h"
#include "host/render/layout.h"
#include "host/window/window_frontend.h"
#include "platform/devices/digitiser.h"
#include "platform/keyboard.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"
#include "support/run_start_up.h"
#include "support/xvfb.h"
#include "window_case.h"
#include "x_probe.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double watch_seconds = 5.0;

// The program in a window, in a child process, in a scratch directory.
pid_t start_program(const std::string& display, const fs::path& dir)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    std::freopen("/dev/null", "w", stderr);
    MachineConfig config;
    config.current_dir = ".";
    config.data_dir = FRAMEGET_DATA_DIR;
    config.virtual_time = false;
    Machine machine(config);
    auto camera = open_camera("pattern");
    Digitiser digitiser(*camera);
    machine.plug_digitiser(&digitiser);
    WindowOptions options;
    options.scale = 2;
    std::string error;
    auto window = make_sdl_window_frontend(machine, options, &error);
    if (!window) ::_exit(121);
    machine.attach_frontend(window.get());
    const StartUpEnding ending = run_start_up();
    const int status = ending.host_stopped ? 100 + ending.host_status : ending.exit_code;
    machine.attach_frontend(nullptr);
    machine.plug_digitiser(nullptr);
    window->close();
    ::_exit(status);
}

// Resident memory of the process in megabytes; negative once it is gone.
double rss_mb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// CPU seconds (user and system) the process has used so far; negative once it is gone.
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

const char* const idle_places[] = {"menu", "help screen", "live view", "name field"};

void BM_WindowIdleCpu(benchmark::State& state)
{
    const int place = static_cast<int>(state.range(0));
    const bool help = place == 1;
    if (!window_tools_present(state)) return;
    const Xvfb server;
    const std::string& display = server.display();
    const fs::path dir = window_case_dir("idle");
    const pid_t program = !display.empty() ? start_program(display, dir) : -1;
    double pct = -1, rss = -1;
    for (auto _ : state) {
        if (program < 0) break;
        const std::string window = xdotool(display, "search --sync --onlyvisible --name FRAMEGET");
        // The pointer rests over no control; for the help screen, a click on its box.
        const Layout l = layout_for(window_width_for(2), window_height_for(2), 0x13);
        auto at = [&](int x, int y) {
            return std::to_string(l.picture.x + (2 * x + 1) * l.picture.w / 640) + " " +
                   std::to_string(l.picture.y + (2 * y + 1) * l.picture.h / 400);
        };
        std::this_thread::sleep_for(1500ms);
        if (help) {
            xdotool(display, "mousemove --window " + window + " " + at(24, 181) + " click 1");
            std::this_thread::sleep_for(500ms);
        } else if (place == 2) {  // Space: the live view (its first entry captures)
            xdotool(display, "mousemove --window " + window + " " + at(250, 185));
            xdotool(display, "windowfocus --sync " + window);
            xdotool(display, "key space");
            std::this_thread::sleep_for(1500ms);
        } else if (place == 3) {  // Save Picture: the name field
            xdotool(display, "mousemove --window " + window + " " + at(183, 56) + " click 1");
            std::this_thread::sleep_for(500ms);
            xdotool(display, "mousemove --window " + window + " " + at(250, 185));
        } else {
            xdotool(display, "mousemove --window " + window + " " + at(250, 185));
        }
        std::this_thread::sleep_for(1500ms);  // past the first second without input
        const double before = cpu_seconds(program);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(watch_seconds));
        const double after = cpu_seconds(program);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (before >= 0 && after >= 0) pct = 100.0 * (after - before) / wall;
        rss = rss_mb(program);
    }
    if (program > 0) {
        ::kill(program, SIGINT);
        ::waitpid(program, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (pct < 0) {
        state.SkipWithError("the windowed program did not stay up");
        return;
    }
    state.counters["cpu_pct"] = pct;
    state.counters["rss_mb"] = rss;
    std::printf("idle in the %s: %.2f%% of one core over %.0f s, %.1f MB resident\n",
                idle_places[place], pct, watch_seconds, rss);
}

// Times keys pressed at random moments through the X server's XTEST extension (without it
// no key comes and this gives up), by a thread of this process, until key_arrived has seen
// each: the mean and worst milliseconds from the press to key_arrived returning true.
struct KeyLatency {
    int seen = 0;
    double mean_ms = -1, worst_ms = 0;
};
KeyLatency time_keys(const std::string& display, int keys, int min_gap_ms, int max_gap_ms,
                     const std::function<bool()>& key_arrived)
{
    using clock = std::chrono::steady_clock;
    auto now_ns = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch())
            .count();
    };
    std::atomic<std::int64_t> pushed_ns{0};
    std::atomic<bool> stop{false}, no_xtest{false};
    std::thread typist([&] {
        XProbe x(display);
        if (x.ready()) x.move_pointer(512, 384);  // over the window: the keyboard follows it
        std::mt19937 random(7);
        std::uniform_int_distribution<int> gap_ms(min_gap_ms, max_gap_ms);
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
            if (pushed_ns != 0) continue;  // the last key is not read yet
            if (!x.ready()) {
                no_xtest = true;
                break;
            }
            pushed_ns = now_ns();
            x.tap(0x20);  // XK_space
        }
    });
    KeyLatency r;
    double sum = 0;
    const auto give_up = clock::now() + std::chrono::seconds(60);
    while (r.seen < keys && clock::now() < give_up && !no_xtest) {
        if (!key_arrived()) continue;
        const std::int64_t pushed = pushed_ns.exchange(0);
        if (pushed == 0) continue;  // a key of the window manager's, say
        const double ms = static_cast<double>(now_ns() - pushed) / 1e6;
        sum += ms;
        r.worst_ms = std::max(r.worst_ms, ms);
        ++r.seen;
    }
    stop = true;
    typist.join();
    if (r.seen) r.mean_ms = sum / r.seen;
    return r;
}

[[noreturn]] void report_latency(int out_fd, const KeyLatency& r, int keys)
{
    const double result[2] = {r.mean_ms, r.worst_ms};
    if (::write(out_fd, result, sizeof result) != sizeof result) ::_exit(122);
    ::_exit(r.seen == keys ? 0 : 123);
}

// In a child: a window on a machine in real time and a loop that polls the keyboard as an
// idle program does. Writes the mean and worst latency in milliseconds to the pipe.
[[noreturn]] void latency_child(const std::string& display, int out_fd, int keys, int min_gap_ms,
                                int max_gap_ms)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    std::freopen("/dev/null", "w", stderr);
    MachineConfig config;
    config.virtual_time = false;
    Machine machine(config);
    std::string error;
    auto window = make_sdl_window_frontend(machine, WindowOptions{}, &error);
    if (!window) ::_exit(121);
    machine.attach_frontend(window.get());
    const KeyLatency r =
        time_keys(display, keys, min_gap_ms, max_gap_ms, [] { return key_poll().has_value(); });
    machine.attach_frontend(nullptr);
    window->close();
    report_latency(out_fd, r, keys);
}

// The floor under that figure: the same keys to a plain SDL window that does nothing but
// wait for events, no machine and no frameget code (SDL loaded at run time, so that this
// file names none of its headers). What it shows is the X server's and SDL's own delay.
[[noreturn]] void sdl_floor_child(const std::string& display, int out_fd, int keys, int min_gap_ms,
                                  int max_gap_ms)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW);
    if (!sdl) ::_exit(121);
    auto init = reinterpret_cast<int (*)(std::uint32_t)>(::dlsym(sdl, "SDL_Init"));
    auto create = reinterpret_cast<void* (*)(const char*, int, int, int, int, std::uint32_t)>(
        ::dlsym(sdl, "SDL_CreateWindow"));
    auto wait = reinterpret_cast<int (*)(void*, int)>(::dlsym(sdl, "SDL_WaitEventTimeout"));
    auto quit = reinterpret_cast<void (*)()>(::dlsym(sdl, "SDL_Quit"));
    if (!init || !create || !wait || !quit) ::_exit(121);
    constexpr std::uint32_t init_video = 0x20, window_shown = 0x4, key_down_event = 0x300;
    constexpr int centred = 0x2FFF0000;
    if (init(init_video) != 0 || !create("floor", centred, centred, 640, 480, window_shown))
        ::_exit(121);
    alignas(8) unsigned char event[64];  // an SDL_Event: its type is the first field
    const KeyLatency r = time_keys(display, keys, min_gap_ms, max_gap_ms, [&] {
        std::uint32_t type = 0;
        if (!wait(event, 50)) return false;
        std::memcpy(&type, event, sizeof type);
        return type == key_down_event;
    });
    quit();
    report_latency(out_fd, r, keys);
}

// Runs child(fd) in a forked process, which writes `count` doubles to fd and ends. False
// when they did not all come.
bool doubles_from_child(const std::function<void(int)>& child, double* out, std::size_t count)
{
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto want = static_cast<ssize_t>(count * sizeof(double));
    const bool ok = pid > 0 && ::read(fds[0], out, static_cast<std::size_t>(want)) == want;
    ::close(fds[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return ok;
}

// Without Xvfb a window case is skipped, saying so.
bool skipped_without_xvfb(benchmark::State& state)
{
    if (on_path("Xvfb")) return false;
    state.SkipWithError("Xvfb is missing");
    for (auto _ : state) {
    }
    return true;
}

void BM_WindowInputLatency(benchmark::State& state)
{
    // Keys a tenth of a second apart, or more than a second apart, when the front-end has
    // gone over to its longer sleep slices.
    const bool long_gaps = state.range(0) == 1;
    const bool floor = state.range(1) == 1;
    const int keys = long_gaps ? 8 : 200;
    if (skipped_without_xvfb(state)) return;
    const Xvfb server;
    const std::string& display = server.display();
    double result[2] = {-1, -1};
    for (auto _ : state) {
        const auto child = [&](int fd) {
            const int min_gap_ms = long_gaps ? 1100 : 60, max_gap_ms = long_gaps ? 1400 : 160;
            if (floor) sdl_floor_child(display, fd, keys, min_gap_ms, max_gap_ms);
            latency_child(display, fd, keys, min_gap_ms, max_gap_ms);
        };
        if (display.empty() || !doubles_from_child(child, result, 2)) result[0] = -1;
    }
    if (result[0] < 0) {
        state.SkipWithError("the window did not come up");
        return;
    }
    state.counters["latency_ms"] = result[0];
    state.counters["worst_ms"] = result[1];
    std::printf("key to %s (keys %s apart): %.3f ms on average, %.3f ms at worst, over %d keys\n",
                floor ? "a plain SDL window, the floor" : "an idle program",
                long_gaps ? "over a second" : "a tenth of a second", result[0], result[1], keys);
}

}  // namespace

BENCHMARK(BM_WindowInputLatency)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowIdleCpu)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

namespace {

// Ends the run at the program's second input poll in the menu: by then the window has
// presented the menu.
class StopAtTheMenu final : public Frontend {
public:
    void on_call(CallKind kind) override
    {
        if (kind == CallKind::input_poll && ++polls_ == 2) throw HostStop{0};
    }

private:
    int polls_ = 0;
};

// In a child (SDL not yet started in it): from opening the window to the first menu on it,
// in milliseconds, written to the pipe.
[[noreturn]] void startup_child(const std::string& display, int out_fd)
{
    ::setenv("DISPLAY", display.c_str(), 1);
    std::freopen("/dev/null", "w", stderr);
    const auto t0 = std::chrono::steady_clock::now();
    MachineConfig config;
    config.data_dir = FRAMEGET_DATA_DIR;
    config.virtual_time = false;
    Machine machine(config);
    StopAtTheMenu stop;
    WindowOptions options;
    options.scale = 2;
    options.inner = &stop;
    std::string error;
    if (!sdl_window_available(&error)) ::_exit(121);
    auto window = make_sdl_window_frontend(machine, options, &error);
    if (!window) ::_exit(121);
    machine.attach_frontend(window.get());
    try {
        start_up();
    } catch (const HostStop&) {
    } catch (const ProgramExit&) {
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    machine.attach_frontend(nullptr);
    if (::write(out_fd, &ms, sizeof ms) != sizeof ms) ::_exit(122);
    ::_exit(0);
}

void BM_WindowStartUp(benchmark::State& state)
{
    if (skipped_without_xvfb(state)) return;
    const Xvfb server;
    const std::string& display = server.display();
    double sum = 0, worst = 0;
    int runs = 0;
    for (auto _ : state) {
        double ms = -1;
        if (display.empty() ||
            !doubles_from_child([&](int fd) { startup_child(display, fd); }, &ms, 1))
            break;
        sum += ms;
        worst = std::max(worst, ms);
        ++runs;
    }
    if (!runs) {
        state.SkipWithError("the window did not come up");
        return;
    }
    state.counters["startup_ms"] = sum / runs;
    state.counters["worst_ms"] = worst;
    std::printf("window start-up to the first menu: %.1f ms on average, %.1f ms at worst\n",
                sum / runs, worst);
}

}  // namespace

BENCHMARK(BM_WindowStartUp)->Iterations(5)->Unit(benchmark::kMillisecond);
