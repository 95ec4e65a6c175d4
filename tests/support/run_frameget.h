// tests/support/run_frameget.h — runs the frameget binary headless from a script in a
// scratch directory, for end-to-end tests.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_bytes.h"  // read_file, for the files a run leaves

struct FramegetRun {
    int status = -1;      // the process's exit status (128 + n when signal n killed it)
    bool killed = false;  // ended by a signal it did not handle
    std::string stdout_text, stderr_text;
};

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes the script into dir/script.txt and runs
// frameget --headless --script script.txt --data-dir <repo data> <extra...> in dir.
FramegetRun run_frameget_script(const ScratchDir& dir, const std::string& script,
                                const std::vector<std::string>& extra = {});
// Runs frameget with exactly these arguments in dir.
FramegetRun run_frameget(const ScratchDir& dir, const std::vector<std::string>& args);
// The same with another frameget binary (a copy placed elsewhere, say).
FramegetRun run_frameget_at(const std::filesystem::path& binary, const ScratchDir& dir,
                            const std::vector<std::string>& args);
// The same in a folder of its own; in_child runs in the child just before the exec (only
// async-signal-safe calls there: setrlimit, signal).
FramegetRun run_frameget_in(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::function<void()>& in_child = {});

// How a frameget is started, beyond its arguments.
struct StartOptions {
    std::filesystem::path binary = FRAMEGET_BINARY;
    // Changes to the environment it gets: NAME=VALUE sets, -NAME unsets.
    std::vector<std::string> env;
    // A command it runs under (setpriv and its options, say); the binary is its last word.
    std::vector<std::string> through;
    // Runs in the child just before the exec (only async-signal-safe calls there).
    std::function<void()> in_child;
};

// A frameget started in dir and left running, for a test that signals it. It gets /dev/null
// for input, dir/.stdout and dir/.stderr for output, and no other descriptor (whatever ran the
// test may have left some open, and frameget would pass them on to its own children).
struct FramegetProcess {
    int pid = -1;
    std::filesystem::path dir;
    std::filesystem::path stdout_path() const { return dir / ".stdout"; }
    std::filesystem::path stderr_path() const { return dir / ".stderr"; }
};
FramegetProcess start_frameget(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const StartOptions& options = {});
FramegetProcess start_frameget(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const std::function<void()>& in_child);
// Waits for it to end and collects its status and output.
FramegetRun finish_frameget(const FramegetProcess& process);
// Its exit status (128 + n for signal n) once it ends within limit; past that it is killed
// and the status is -1. Its output files are left for the test to read.
int wait_for_frameget(const FramegetProcess& process, std::chrono::milliseconds limit);
