// A thousand-picture sequence, headless: the program's plain sequence on a virtual-time
// machine with the pattern camera (1,001 captures, 1,000 PCX files written), the whole
// frameget binary driven by a script doing the same, and, for scale, ffmpeg writing 1,000
// PCX pictures of 320 x 200 in one run. Figures are captures (or files) written per second
// of host time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/start_up.h"
#include "capture/sequence.h"
#include "host/cameras/camera_kinds.h"
#include "platform/devices/digitiser.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "support/arena.h"

namespace fs = std::filesystem;

namespace {

// Measures how fast a long picture sequence reaches disk by three routes: in process, through the
// built binary, and through ffmpeg. Every run gets a fresh Scratch folder, and its result is the
// number of .PCX files counted there, so files left over from another run would distort the
// figures. Set-up and counting happen with the timer paused. The in-process route builds its
// Machine before prepare_program, which writes into the emulated memory. This constant sets the
// length of the script and of ffmpeg's run; in process, run_sequence decides for itself when to
// end.
constexpr int pictures = 1000;

struct Scratch {
    fs::path path;
    explicit Scratch(const std::string& what)
        : path(fs::temp_directory_path() /
               ("frameget-bench-" + what + "-" + std::to_string(::getpid())))
    {
        // A process id can come round again, so a folder left by an earlier process is cleared
        // before anything is counted in it.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    int count(const std::string& extension) const
    {
        int n = 0;
        // Adds 1 for each match. The comparison is case-sensitive and includes the dot, so "A.PCX"
        // counts for ".PCX" and "A.pcx" does not; subfolders are not entered.
        for (const auto& e : fs::directory_iterator(path)) n += e.path().extension() == extension;
        return n;
    }
};

// Space whenever the program polls with an empty keyboard buffer: every wait goes on at once.
struct SpaceAtEveryWait final : Frontend {
    // Must be set before the script is attached, because on_call follows it without a check.
    Machine* machine = nullptr;
    void on_call(CallKind kind) override
    {
        // Pushing only into an empty buffer keeps unread spaces from piling up over repeated
        // polls.
        if (kind == CallKind::input_poll && machine->keyboard.size() == 0)
            machine->keyboard.push({0x39, ' '});
    }
};

// The program's start-up state, as far as a sequence needs it: the five buffers and plain
// blocks for the sprites it draws.
void prepare_program()
{
    // The state and the arena are globals that outlive a run, so both are reset before any block
    // is taken; each iteration then starts alike.
    app = AppState{};
    arena = MemoryArena{};
    program_block = 0;
    allocate_work_buffers();
    for (std::uint16_t i = 0; i < 13; ++i) {
        // Two 16-bit size words (4 bytes) and 8 x 8 = 64 picture bytes. The fill below starts at
        // offset 4, just past the sizes, with 0xE0 for the first sprite up to 0xEC for the
        // thirteenth.
        const std::uint16_t seg = *arena_alloc(4 + 64);
        poke16(seg, 0, 8);
        poke16(seg, 2, 8);
        mem_fill(seg, 4, static_cast<std::uint8_t>(0xE0 + i), 64);
        app.sprite_table[i] = seg;
    }
    app.capture_mode = 1;
    // Five letters and the terminating zero make the 6.
    std::copy_n("BENCH", 6, app.seq_prefix);
}

void BM_PlainSequenceInProcess(benchmark::State& state)
{
    // Opened once and shared by all iterations, so it must outlive each Digitiser that refers to
    // it.
    auto camera = open_camera("pattern");
    int written = 0;
    double machine_s = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the machine and so destroyed after it: the folder is still there while
        // the machine shuts down.
        Scratch dir("sequence");
        MachineConfig config;
        config.current_dir = dir.path;
        config.virtual_time = true;
        Machine machine(config);
        Digitiser digitiser(*camera);
        machine.plug_digitiser(&digitiser);
        SpaceAtEveryWait script;
        script.machine = &machine;
        machine.attach_frontend(&script);
        prepare_program();
        state.ResumeTiming();

        run_sequence();

        state.PauseTiming();
        // The script is destroyed before the machine, so it is detached first and the machine
        // keeps no pointer to it.
        machine.attach_frontend(nullptr);
        written += dir.count(".PCX");
        // The machine clock runs at 1,193,182 counts a second: 2,386,364 counts add 2 s.
        machine_s += double(machine.now()) / 1'193'182.0;
        state.ResumeTiming();
    }
    // kIsRate divides the total over all iterations by the measured time, which UseRealTime makes
    // wall-clock time.
    state.counters["captures_written_per_s"] =
        benchmark::Counter(written, benchmark::Counter::kIsRate);
    state.counters["pictures_per_run"] =
        benchmark::Counter(double(written) / double(state.iterations()));
    state.counters["machine_s_per_run"] =
        benchmark::Counter(machine_s / double(state.iterations()));
}
BENCHMARK(BM_PlainSequenceInProcess)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The frameget binary beside this one (the build's top directory), or nothing.
fs::path frameget_binary()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Climbs from the benchmark's own folder and takes the nearest match; the root folder itself
    // is not tried.
    for (fs::path dir = self.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "frameget")) return dir / "frameget";
    }
    return {};
}

// Climbs from the binary's folder, trying data and then main/data at each level. A folder counts
// only if it holds FRAMEGET.MNU; an empty path means none was found.
fs::path data_dir(const fs::path& binary)
{
    for (fs::path dir = binary.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        for (const fs::path& candidate : {dir / "data", dir / "main" / "data"})
            if (fs::exists(candidate / "FRAMEGET.MNU")) return candidate;
    }
    return {};
}

void BM_PlainSequenceWholeProgram(benchmark::State& state)
{
    const fs::path binary = frameget_binary();
    const fs::path data = binary.empty() ? fs::path() : data_dir(binary);
    if (binary.empty() || data.empty()) {
        state.SkipWithError("the frameget binary or its data files were not found");
        return;
    }
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch dir("program");
        {
            // The inner block closes the stream, so the whole script is on file before frameget
            // opens it.
            std::ofstream script(dir.path / "script.txt");
            script << "wait 500ms\nclick left 24 72\nkey space\nwait 300ms\n"
                      "type bench\nkey enter\nwait 1s\n";
            // Runs from 0 to 1000 inclusive, 1,001 presses, because the sequence makes one capture
            // more than it writes files.
            for (int i = 0; i <= pictures; ++i) script << "key space\nwait 150ms\n";
            script << "wait 1s\nkey esc\nwait 2s\n";
        }
        // The cd lets script.txt be found by its bare name and makes the scratch folder the
        // program's current one, where the files are counted.
        const std::string command = "cd '" + dir.path.string() + "' && '" + binary.string() +
                                    "' --headless --script=script.txt --data-dir='" +
                                    data.string() + "' >/dev/null 2>&1";
        state.ResumeTiming();
        const int status = std::system(command.c_str());
        state.PauseTiming();
        if (status != 0) state.SkipWithError("frameget did not end with status 0");
        written += dir.count(".PCX");
        state.ResumeTiming();
    }
    state.counters["captures_written_per_s"] =
        benchmark::Counter(written, benchmark::Counter::kIsRate);
    state.counters["pictures_per_run"] =
        benchmark::Counter(double(written) / double(state.iterations()));
}
BENCHMARK(BM_PlainSequenceWholeProgram)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// ffmpeg's own PCX encoder on a generated 320 x 200 picture, 1,000 files in one run.
void BM_FfmpegThousandPcx(benchmark::State& state)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch dir("ffmpeg");
        // %03d is a minimum width: names run from F001.PCX to F1000.PCX, so the last picture
        // overwrites none.
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x200:rate=25 -frames:v " +
            std::to_string(pictures) + " -pix_fmt gray -c:v pcx '" +
            (dir.path / "F%03d.PCX").string() + "'";
        state.ResumeTiming();
        const int status = std::system(command.c_str());
        state.PauseTiming();
        if (status != 0) state.SkipWithError("ffmpeg failed");
        written += dir.count(".PCX");
        state.ResumeTiming();
    }
    state.counters["files_written_per_s"] =
        benchmark::Counter(written, benchmark::Counter::kIsRate);
    state.counters["pictures_per_run"] =
        benchmark::Counter(double(written) / double(state.iterations()));
}
BENCHMARK(BM_FfmpegThousandPcx)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
