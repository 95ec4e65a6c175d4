// The window's sound through a real sound server: PulseAudio of the test's own (its own
// runtime folder, a null sink at 48 kHz, recorded from the sink's monitor by parecord), the
// window under Xvfb on SDL's PulseAudio driver. Each sound the device played, measured from
// the recording, lasts what it lasts headless: the click on entering the live view after
// more than 3 s of silence (whole: the device, paused by then, is let go before it), the
// sweep back to the menu and the quit's two sweeps (which play out before the device
// closes). Skips where PulseAudio, parecord, Xvfb or sox is missing. Every process it starts
// is ended by its own id.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_frameget.h"
#include "support/sound_analysis.h"
#include "support/xvfb.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double tolerance_ms = 0.1;

const char* const script = "wait 3500ms\n"
                           "key space\n"
                           "wait 1s\n"
                           "click right 160 100\n"
                           "wait 1s\n"
                           "key esc\n"
                           "wait 3s\n";

// A process of the test's own, ended by its id (SIGTERM, or `stop_signal`, then SIGKILL
// after 5 s) when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const fs::path& dir, int stop_signal = SIGTERM)
        : stop_signal_(stop_signal)
    {
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e) envs.emplace_back(*e);
        for (const std::string& e : env) envs.push_back(e);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string path = args[0].find('/') == std::string::npos ? find(args[0]) : args[0];
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Its exit status once it ended by itself within `limit`; -1 (and ended) if not.
    int wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        stop();
        return -1;
    }
    void stop()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, stop_signal_);
        for (int i = 0; i < 250; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    static std::string find(const std::string& tool)
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        for (std::size_t a = 0; a <= dirs.size();) {
            const std::size_t b = std::min(dirs.find(':', a), dirs.size());
            const fs::path p = fs::path(dirs.substr(a, b - a)) / tool;
            if (::access(p.c_str(), X_OK) == 0) return p.string();
            a = b + 1;
        }
        return tool;
    }

    pid_t pid_ = -1;
    int stop_signal_;
};

// The lengths of the sounds heard in a WAV file (tones less than 2 ms apart are one).
std::vector<double> sound_lengths_ms(const fs::path& wav)
{
    std::vector<double> lengths;
    for (const Heard& h : tones_heard(decode_with_sox(wav))) lengths.push_back(h.length_ms);
    return lengths;
}

}  // namespace

TEST(WindowSoundE2E, EverySoundThroughARealSoundServerLastsItsHeadlessLength)
{
    for (const char* tool : {"pulseaudio", "parecord", "pactl", "Xvfb"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " is missing";
    if (!have_sox()) GTEST_SKIP() << "sox is missing";

    ScratchDir dir;
    const fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // The server, its clients and the program all find each other in this folder; HOME
    // keeps the server's cookie and settings there too, away from the user's own.
    const std::vector<std::string> pulse_env = {"XDG_RUNTIME_DIR=" + runtime.string(),
                                                "HOME=" + runtime.string()};
    Child server({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
                  "module-null-sink sink_name=nul rate=48000", "-L", "module-native-protocol-unix"},
                 pulse_env, dir.path());
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        std::this_thread::sleep_for(50ms);
        Child info({"pactl", "info"}, pulse_env, dir.path());
        ready = info.wait(5s) == 0;
    }
    ASSERT_TRUE(ready) << "the sound server did not start";

    Child recorder({"parecord", "-d", "nul.monitor", "--rate=48000", "--channels=1",
                    "--format=s16le", "--file-format=wav", "--latency-msec=20",
                    (dir / "heard.wav").string()},
                   pulse_env, dir.path(), SIGINT);
    std::this_thread::sleep_for(300ms);

    const Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const std::string text = script;
    write_file(dir / "script.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    std::vector<std::string> env = pulse_env;
    env.push_back("DISPLAY=" + xvfb.display());
    env.push_back("SDL_AUDIODRIVER=pulseaudio");
    Child window({FRAMEGET_BINARY, "--script=script.txt",
                  std::string("--data-dir=") + FRAMEGET_DATA_DIR, "--scale=2"},
                 env, dir.path());
    EXPECT_EQ(window.wait(60s), 0) << "the window run ended by itself";
    std::this_thread::sleep_for(300ms);
    recorder.stop();
    server.stop();

    ScratchDir headless;
    const FramegetRun h = run_frameget_script(headless, script, {"--record-audio=sound.wav"});
    ASSERT_EQ(h.status, 0) << h.stderr_text;
    const auto want = sound_lengths_ms(headless / "sound.wav");
    ASSERT_EQ(want.size(), 3u) << "the click, the sweep and the quit's two sweeps";

    const auto heard = sound_lengths_ms(dir / "heard.wav");
    ASSERT_EQ(heard.size(), want.size()) << "every sound reached the server, each in one piece";
    const char* const names[] = {"the click after 3.5 s of silence", "the sweep back to the menu",
                                 "the quit's two sweeps"};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(heard[i], want[i], tolerance_ms) << names[i];
}
