// What frameget does when what it depends on misbehaves: an ffmpeg that stalls or leaves
// processes behind, --on-save commands at the end limit, FIFOs nobody writes, two outputs
// naming one file. Each run is bounded here, so that a hang fails instead of waiting for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_frameget.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Started {
    pid_t pid = -1;
    fs::path out, err;
};

// frameget started in dir with PATH set as given, and nothing open but 0, 1 and 2 (whatever
// ran this test may have left other descriptors open, and frameget would pass them on).
Started start(const ScratchDir& dir, const std::vector<std::string>& args,
              const std::string& path_env = "")
{
    Started s;
    s.out = dir / ".stdout";
    s.err = dir / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        const int out = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close_range(3, ~0U, 0);
        if (!path_env.empty()) ::setenv("PATH", path_env.c_str(), 1);
        std::vector<std::string> copy = args;
        copy.insert(copy.begin(), FRAMEGET_BINARY);
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    s.pid = pid;
    return s;
}

// Its exit status once it ends within `limit`; else it is killed and the status is -1.
int wait_for(const Started& s, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(s.pid, &status, WNOHANG);
        if (r == s.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(s.pid, SIGKILL);
            ::waitpid(s.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
}

bool runs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds limit = 5s)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (ok()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return ok();
}

std::vector<pid_t> pids_in(const fs::path& file)
{
    std::vector<pid_t> out;
    std::ifstream in(file);
    for (long p; in >> p;) out.push_back(static_cast<pid_t>(p));
    return out;
}

std::string data_dir_arg()
{
    return std::string("--data-dir=") + FRAMEGET_DATA_DIR;
}

std::string system_path()
{
    return std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
}

// A folder first on PATH holding a stand-in "ffmpeg" with this body, and its PATH.
std::string fake_ffmpeg(const ScratchDir& dir, const std::string& body)
{
    const fs::path bin = dir / "fakebin";
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << body;
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    return bin.string() + ":" + system_path();
}

// A 4 x 4 grey frame after a YUV4MPEG2 header, for printf.
const char* const one_frame = "printf 'YUV4MPEG2 W4 H4 F25:1 Cmono\\nFRAME\\n0123456789abcdef'\n";

// A stream of such frames for as long as it is read.
const char* const frames_forever = "printf 'YUV4MPEG2 W4 H4 F25:1 Cmono\\n'\n"
                                   "while :; do printf 'FRAME\\n0123456789abcdef'; done\n";

// Into the live view at 0.5 s (grabbing every frame of its time), out again, and quit.
const char* const live_view_and_quit =
    "wait 500ms\nkey space\nwait 1s\nkey esc\nwait 500ms\nkey esc\nwait 2s\n";

}  // namespace

// An ffmpeg that gives one frame of a file and then nothing: after 15 s the file has stalled,
// keeps its last frame and the run goes on; a stop signal during the wait ends it at once.
TEST(HelpersAndLimitsE2E, AStalledFfmpegNeitherHangsTheRunNorDeafensIt)
{
    ScratchDir dir;
    std::ofstream(dir / "clip.mkv") << "a video file";
    std::ofstream(dir / "script.txt") << live_view_and_quit;
    const std::string path = fake_ffmpeg(dir, std::string(one_frame) + "exec sleep 120\n");
    const std::vector<std::string> args = {"--headless",   "--script", "script.txt",
                                           data_dir_arg(), "-s",       "video:clip.mkv"};
    {
        const Started s = start(dir, args, path);
        EXPECT_EQ(wait_for(s, 60s), 0) << read_file(s.err);
        EXPECT_EQ(read_file(s.err), "frameget: video:clip.mkv: ffmpeg stalled (no frame for 15 s); "
                                    "the digitiser shows the last frame\n");
    }
    {
        const Started s = start(dir, args, path);
        std::this_thread::sleep_for(2s);  // well into the wait for the second frame
        ::kill(s.pid, SIGTERM);
        // Well before the 15 s in which the stall would end the wait by itself.
        EXPECT_EQ(wait_for(s, 10s), 128 + SIGTERM) << read_file(s.err);
        EXPECT_EQ(read_file(s.err), "frameget: ended by signal 15\n");
    }
}

// Whatever keeps ffmpeg's pipes open (a wrapper that runs it without exec, children it
// forks that hold its output or its errors) neither keeps frameget from ending nor outlives
// it.
TEST(HelpersAndLimitsE2E, NothingFfmpegStartedOutlivesFrameget)
{
    struct Case {
        const char* what;
        std::string body;  // writes the pids it starts, one a line, into $d/pids
    };
    const std::string d = "d=$(dirname \"$0\")\n";
    const Case cases[] = {
        // The ffmpeg it wraps gives frames as long as they are read.
        {"a wrapper without exec",
         d +
             "if [ \"$1\" != inner ]; then \"$0\" inner \"$@\"; exit; fi\n"
             "echo $$ >> \"$d/pids\"\n" +
             frames_forever},
        {"children holding each pipe", d +
                                           "sleep 120 2>/dev/null & echo $! >> \"$d/pids\"\n"
                                           "sleep 120 >/dev/null & echo $! >> \"$d/pids\"\n" +
                                           frames_forever},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << live_view_and_quit;
        for (const std::string source : {"video:/dev/null", "video:clip.mkv"}) {
            std::ofstream(dir / "clip.mkv") << "a video file";
            const std::string path = fake_ffmpeg(dir, c.body);
            fs::remove(dir / "fakebin" / "pids");
            const Started s = start(
                dir, {"--headless", "--script", "script.txt", data_dir_arg(), "-s", source}, path);
            EXPECT_EQ(wait_for(s, 60s), 0) << c.what << ", " << source << ": " << read_file(s.err);
            const std::vector<pid_t> pids = pids_in(dir / "fakebin" / "pids");
            EXPECT_FALSE(pids.empty()) << c.what;
            for (const pid_t p : pids)
                EXPECT_TRUE(eventually([&] { return !runs(p); }))
                    << c.what << ", " << source << ": pid " << p << " outlived frameget";
            for (const pid_t p : pids)
                if (runs(p)) ::kill(p, SIGKILL);
        }
    }
}

// An --on-save command sees only standard input, output and error, also while a live camera
// (its ffmpeg, its reader's wake pipe) is open.
TEST(HelpersAndLimitsE2E, AnOnSaveCommandInheritsNoOtherDescriptor)
{
    ScratchDir dir;
    const std::string path = fake_ffmpeg(dir, std::string(one_frame) + "exec sleep 120\n");
    std::ofstream(dir / "script.txt") << "wait 500ms\nkey space\nwait 300ms\nkey space\n"
                                         "key esc\nwait 500ms\nclick left 183 56\nwait 200ms\n"
                                         "type FDS\nkey enter\nwait 1s\nkey esc\nwait 2s\n";
    const Started s = start(dir,
                            {"--headless", "--script", "script.txt", data_dir_arg(), "-s",
                             "video:/dev/null", "--on-save", "ls /proc/$$/fd; true"},
                            path);
    ASSERT_EQ(wait_for(s, 60s), 0) << read_file(s.err);
    ASSERT_TRUE(fs::exists(dir / "FDS.PCX")) << read_file(s.err);
    // The shell's own descriptors, listed by a child of it onto frameget's standard output.
    EXPECT_EQ(read_file(s.out), "0\n1\n2\n");
}
