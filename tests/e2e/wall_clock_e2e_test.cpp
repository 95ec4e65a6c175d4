// Headless on the wall clock (--clock=real): a live stream piped in by ffmpeg at its own pace
// is seen as it goes, so captures seconds apart show different moments, and the run lasts at
// least as long as its script's waits. Skips without ffmpeg.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/run_frameget.h"
#include "support/screenshot.h"

namespace fs = std::filesystem;

namespace {

// Into the live view, then three captures, each shown a moment later; then back and quit.
// Its waits alone, before the quit, add up to 5 s.
constexpr double script_waits_s = 5.0;
const char* const three_captures = R"(wait 500ms
key space
wait 1s
screenshot 1.png
wait 1s
click left
wait 1s
screenshot 2.png
click left
wait 1s
screenshot 3.png
key esc
wait 500ms
key esc
)";

}  // namespace

TEST(WallClockE2E, ALiveStreamIsSeenAsItGoesAndTheRunTakesItsScriptsTime)
{
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    ScratchDir dir;
    {
        std::ofstream(dir / "script.txt") << three_captures;
    }
    // ffmpeg plays its moving test card in real time (-re) into the pipe; it ends on the broken
    // pipe once frameget has quit.
    const std::string cmd =
        "cd '" + dir.path().string() +
        "' && ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "
        "testsrc=size=320x240:rate=25:duration=60 -pix_fmt yuv420p -f yuv4mpegpipe - 2>/dev/null "
        "| '" FRAMEGET_BINARY "' --headless --clock=real -s y4m:- --script=script.txt "
        "--data-dir='" FRAMEGET_DATA_DIR "' -q 2>stderr.txt";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const double elapsed_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string err = read_file(dir / "stderr.txt");
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // Machine time never runs ahead of the wall clock: the quit cannot come before its waits.
    EXPECT_GE(elapsed_s, script_waits_s);

    const Shot shots[] = {read_shot(dir / "1.png"), read_shot(dir / "2.png"),
                          read_shot(dir / "3.png")};
    for (const Shot& s : shots) ASSERT_EQ(s.width, 320) << err;
    // Each capture shows a later moment of the test card (its clock and moving band).
    EXPECT_GT(whole_diff(shots[0], shots[1]), 100);
    EXPECT_GT(whole_diff(shots[1], shots[2]), 100);
    EXPECT_GT(whole_diff(shots[0], shots[2]), 100);
}

namespace {

// A TCP port free on the loopback now (the kernel's pick).
int free_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// ffmpeg serving its moving test card on the URL, to one client; ended by its pid.
struct StreamServer {
    pid_t pid = -1;
    explicit StreamServer(const std::string& url)
    {
        pid = ::fork();
        if (pid != 0) return;
        if (!std::freopen("/dev/null", "w", stderr)) ::_exit(120);
        ::execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                 "testsrc=size=320x240:rate=25", "-f", "mpegts", "-listen", "1", url.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~StreamServer()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

}  // namespace

// A URL is a live camera: without --clock the run is on the wall clock, and -v says so.
TEST(WallClockE2E, ALiveCameraRunsOnTheWallClockByDefaultAndVerboseSaysSo)
{
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    ScratchDir dir;
    const int port = free_port();
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const StreamServer server(url);
    // The server may take a moment to listen: a refused connection is exit 66, tried again.
    FramegetRun run;
    for (int tries = 0; tries < 20; ++tries) {
        run = run_frameget_script(dir, "wait 1500ms\nkey esc\n", {"-v", "--source=video:" + url});
        if (run.status != 66) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("frameget: clock real: the camera is live"), std::string::npos)
        << run.stderr_text;
}
