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

#include "support/processes.h"
#include "support/run_frameget.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// frameget started in dir with PATH set as given (empty: this test's own).
// env: NAME=VALUE set, -NAME unset.
FramegetProcess start(const ScratchDir& dir, const std::vector<std::string>& args,
                      const std::string& path_env = "", const std::vector<std::string>& env = {},
                      const std::string& binary = FRAMEGET_BINARY)
{
    StartOptions options;
    options.binary = binary;
    options.env = env;
    if (!path_env.empty()) options.env.push_back("PATH=" + path_env);
    return start_frameget(dir.path(), args, options);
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
        const FramegetProcess s = start(dir, args, path);
        EXPECT_EQ(wait_for_frameget(s, 120s), 0) << read_file(s.stderr_path());
        EXPECT_EQ(read_file(s.stderr_path()),
                  "frameget: video:clip.mkv: ffmpeg stalled (no frame for 15 s); "
                  "the digitiser shows the last frame\n");
    }
    {
        const FramegetProcess s = start(dir, args, path);
        std::this_thread::sleep_for(2s);  // well into the wait for the second frame
        ::kill(s.pid, SIGTERM);
        // Well before the 15 s in which the stall would end the wait by itself.
        EXPECT_EQ(wait_for_frameget(s, 10s), 128 + SIGTERM) << read_file(s.stderr_path());
        EXPECT_EQ(read_file(s.stderr_path()), "frameget: ended by signal 15\n");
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
            const FramegetProcess s = start(
                dir, {"--headless", "--script", "script.txt", data_dir_arg(), "-s", source}, path);
            EXPECT_EQ(wait_for_frameget(s, 60s), 0)
                << c.what << ", " << source << ": " << read_file(s.stderr_path());
            const std::vector<pid_t> pids = pids_in(dir / "fakebin" / "pids");
            EXPECT_FALSE(pids.empty()) << c.what;
            for (const pid_t p : pids)
                EXPECT_TRUE(eventually([&] { return !process_runs(p); }))
                    << c.what << ", " << source << ": pid " << p << " outlived frameget";
            for (const pid_t p : pids)
                if (process_runs(p)) ::kill(p, SIGKILL);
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
    const FramegetProcess s = start(dir,
                                    {"--headless", "--script", "script.txt", data_dir_arg(), "-s",
                                     "video:/dev/null", "--on-save", "ls /proc/$$/fd; true"},
                                    path);
    ASSERT_EQ(wait_for_frameget(s, 60s), 0) << read_file(s.stderr_path());
    ASSERT_TRUE(fs::exists(dir / "FDS.PCX")) << read_file(s.stderr_path());
    // The shell's own descriptors, listed by a child of it onto frameget's standard output.
    EXPECT_EQ(read_file(s.stdout_path()), "0\n1\n2\n");
}

// At the end limit the --on-save commands that run are left to finish, and those not yet
// started are not started, with one line; a stop signal during the wait ends it at once.
TEST(HelpersAndLimitsE2E, TheEndLimitStartsNoQueuedCommandAndGivesWayToASignal)
{
    const char* const sequence = "wait 500ms\nclick left 25 72\nwait 300ms\nkey space\nwait 500ms\n"
                                 "type sig\nkey enter\nwait 300ms\nkey space 20\nwait 1s\n"
                                 "key esc\nwait 1s\nkey esc\nwait 3s\n";
    for (const bool signalled : {false, true}) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << sequence;
        const FramegetProcess s =
            start(dir, {"--headless", "--script", "script.txt", data_dir_arg(), "--on-save",
                        "echo $$ >> pids; exec sleep 60"});
        if (signalled) {
            ASSERT_TRUE(eventually([&] { return pids_in(dir / "pids").size() == 8; }, 20s));
            std::this_thread::sleep_for(1s);
            ::kill(s.pid, SIGTERM);
        }
        // The wait ends after 10 s by itself, with status 0; after the signal at once, with
        // the signal's status (the bounds are only there so that a hang fails).
        const int status = wait_for_frameget(s, 60s);
        const std::vector<pid_t> pids = pids_in(dir / "pids");
        for (const pid_t p : pids) ::kill(p, SIGKILL);
        EXPECT_EQ(pids.size(), 8u) << "at most 8 run at once, and no more were started";
        if (signalled) {
            EXPECT_EQ(status, 128 + SIGTERM);
            EXPECT_EQ(read_file(s.stderr_path()),
                      "frameget: --on-save 8 commands still run at a stop signal; left to finish "
                      "on their own; 12 commands not started\nframeget: ended by signal 15\n");
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(read_file(s.stderr_path()),
                      "frameget: --on-save 8 commands still run after frameget waited 10 s; left "
                      "to finish on their own; 12 commands not started\n");
        }
    }
}

// A FIFO nobody writes to, as the source or as the script, is waited for as a live stream
// is: a stop signal ends the wait at once, and after 15 s the run ends with a reason.
TEST(HelpersAndLimitsE2E, AFifoWithNoWriterIsWaitedForWithinBounds)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
        std::string chosen = "";  // what is said before the wait
    };
    const Case cases[] = {
        {{"--headless", "--script", "script.txt", "-s", "y4m:feed"},
         66,
         "frameget: cannot open source 'y4m:feed': no data within 15 s\n"},
        {{"--headless", "--script", "script.txt", "-s", "feed"},
         66,
         "frameget: cannot open source 'feed': no data within 15 s\n",
         "frameget: camera: y4m:feed\n"},
        {{"--headless", "--script", "feed"},
         64,
         "frameget: feed: cannot read the script: nothing came for 15 s\n"},
    };
    for (const Case& c : cases) {
        for (const bool signalled : {true, false}) {
            ScratchDir dir;
            ASSERT_EQ(::mkfifo((dir / "feed").c_str(), 0600), 0);
            std::ofstream(dir / "script.txt") << "wait 1s\n";
            std::vector<std::string> args = c.args;
            args.push_back(data_dir_arg());
            const FramegetProcess s = start(dir, args);
            if (signalled) {
                std::this_thread::sleep_for(1s);
                ::kill(s.pid, SIGTERM);
                EXPECT_EQ(wait_for_frameget(s, 30s), 128 + SIGTERM) << c.args.back();
                EXPECT_EQ(read_file(s.stderr_path()), c.chosen) << c.args.back();
            } else {
                EXPECT_EQ(wait_for_frameget(s, 120s), c.status) << c.args.back();
                EXPECT_EQ(read_file(s.stderr_path()), c.chosen + c.says);
            }
        }
    }
}

// Two outputs naming one file, however it is spelt, would leave only the one written last:
// refused before the run.
TEST(HelpersAndLimitsE2E, TwoOutputsNamingOneFileAreRefused)
{
    struct Case {
        std::string wav, png;
    };
    const Case cases[] = {
        {"out.bin", "out.bin"},
        {"out.bin", "./sub/../out.bin"},
        {"link.bin", "kept.bin"},  // an existing file and a link to it
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        fs::create_directories(dir / "sub");
        std::ofstream(dir / "kept.bin") << "kept";
        fs::create_symlink("kept.bin", dir / "link.bin");
        std::ofstream(dir / "script.txt") << "wait 1s\n";
        const FramegetProcess s =
            start(dir, {"--headless", "--script", "script.txt", data_dir_arg(), "--record-audio",
                        c.wav, "--screenshot-at-exit", c.png});
        EXPECT_EQ(wait_for_frameget(s, 30s), 64) << c.wav << " " << c.png;
        EXPECT_EQ(read_file(s.stderr_path()),
                  "frameget: --record-audio and --screenshot-at-exit name one "
                  "file (" +
                      c.wav + ")\n");
        EXPECT_EQ(read_file(dir / "kept.bin"), "kept");
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
}

// An input quoted in a message is escaped and, when long, cut with a note of its length, so
// that a huge input makes no huge line.
TEST(HelpersAndLimitsE2E, MessagesQuoteLongInputsInPart)
{
    struct Case {
        std::vector<std::string> args;
        std::string script;
        int status;
        std::string note;
    };
    const std::string long_word(10'000'000, 'w');
    const std::string long_source(100'000, 's');
    const Case cases[] = {
        {{}, long_word + " left\n", 64, "(10000000 bytes)"},
        {{}, "key " + long_word + "\n", 64, "(10000000 bytes)"},
        {{}, "move " + std::string(1'000'000, '9') + " 1\n", 64, "(1000000 bytes)"},
        {{"-s", long_source}, "wait 1s\n", 66, "(100000 bytes)"},
        {{"-s", "image:" + long_source}, "wait 1s\n", 66, "(100006 bytes)"},
        {{"-s", "\x1b]0;evil\x07" + long_source}, "wait 1s\n", 66, "(100009 bytes)"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << c.script;
        std::vector<std::string> args = {"--headless", "--script", "script.txt", data_dir_arg()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const FramegetProcess s = start(dir, args);
        EXPECT_EQ(wait_for_frameget(s, 60s), c.status);
        const std::string said = read_file(s.stderr_path());
        EXPECT_LT(said.size(), 1000u) << said.substr(0, 300);
        EXPECT_NE(said.find(c.note), std::string::npos) << said.substr(0, 300);
        EXPECT_EQ(said.find('\x1b'), std::string::npos);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said.substr(0, 300);
    }
}

// The window part is loaded only from a place that only root or the program's owner can
// change, and only when it is a whole shared object; anything else is one line and exit 69,
// the loader never run on it. Control bytes in what the line quotes are escaped.
TEST(HelpersAndLimitsE2E, AWindowPartIsLoadedOnlyWhenTrustedAndWhole)
{
    const fs::path real_part = fs::path(FRAMEGET_BINARY).parent_path() / "frameget-window.so";
    if (!fs::exists(real_part)) GTEST_SKIP() << "built without a window";
    const std::string part_bytes = read_file(real_part);
    struct Case {
        const char* what;
        std::string bin;  // the folder of the copy of frameget
        std::function<void(const fs::path& root)> plant;
        std::string says;  // in the one line; empty: the part loads (and no display is found)
    };
    const auto write_part = [](const fs::path& to, const std::string& bytes) {
        fs::create_directories(to.parent_path());
        std::ofstream(to, std::ios::binary) << bytes;
    };
    const auto nobody_owns = [](const fs::path& p) {
        ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0) << p;
    };
    std::vector<Case> cases = {
        {"a whole part of its own", "bin",
         [&](const fs::path& r) { write_part(r / "bin/frameget-window.so", part_bytes); }, ""},
        {"a truncated part", "bin",
         [&](const fs::path& r) {
             write_part(r / "bin/frameget-window.so", part_bytes.substr(0, part_bytes.size() / 2));
         },
         "frameget-window.so: it is truncated"},
        {"a part cut inside its header", "bin",
         [&](const fs::path& r) {
             write_part(r / "bin/frameget-window.so", part_bytes.substr(0, 40));
         },
         "it is too short to be a shared object"},
        {"no shared object", "bin",
         [&](const fs::path& r) {
             write_part(r / "bin/frameget-window.so", std::string(4096, 'x'));
         },
         "it is not a shared object"},
        {"a part others can write", "bin",
         [&](const fs::path& r) {
             write_part(r / "bin/frameget-window.so", part_bytes);
             fs::permissions(r / "bin/frameget-window.so", fs::perms::others_write,
                             fs::perm_options::add);
         },
         "frameget-window.so can be written by others"},
        {"a folder above it others can write", "x/bin",
         [&](const fs::path& r) {
             write_part(r / "x/bin/frameget-window.so", part_bytes);
             fs::permissions(r / "x", fs::perms::all, fs::perm_options::replace);
         },
         "/x can be written by others"},
        {"control bytes in its folder's name", "b\x1b[2Jin",
         [&](const fs::path& r) {
             write_part(r / "b\x1b[2Jin/frameget-window.so", part_bytes.substr(0, 40));
         },
         "b\\x1b[2Jin/frameget-window.so"},
    };
    // Planted by another user: only root can make files that others own.
    if (::geteuid() == 0) {
        cases.push_back({"a part another user owns", "bin",
                         [&](const fs::path& r) {
                             write_part(r / "bin/frameget-window.so", part_bytes);
                             nobody_owns(r / "bin/frameget-window.so");
                         },
                         "frameget-window.so belongs to someone else (user 65534)"});
        cases.push_back({"a folder another user owns", "x/bin",
                         [&](const fs::path& r) {
                             write_part(r / "x/bin/frameget-window.so", part_bytes);
                             nobody_owns(r / "x");
                         },
                         "/x belongs to someone else (user 65534)"});
    }
    for (const Case& c : cases) {
        ScratchDir dir;
        fs::create_directories(dir / c.bin);
        fs::copy_file(FRAMEGET_BINARY, dir / c.bin / "frameget");
        c.plant(dir.path());
        std::ofstream(dir / "script.txt") << "wait 1s\n";
        // No display, and a video driver whose name holds control bytes.
        const FramegetProcess s =
            start(dir, {"--script", "script.txt", data_dir_arg()}, "",
                  {"-DISPLAY", "-WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x\x1b]0;t\x07"},
                  (dir / c.bin / "frameget").string());
        EXPECT_EQ(wait_for_frameget(s, 30s), 69) << c.what;
        const std::string said = read_file(s.stderr_path());
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << c.what << ": " << said;
        if (c.says.empty()) {
            EXPECT_EQ(said.find("window part"), std::string::npos) << c.what << ": " << said;
        } else {
            EXPECT_NE(said.find("frameget: no window can be opened (the window part cannot be "
                                "loaded: "),
                      std::string::npos)
                << c.what << ": " << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        }
    }
}
