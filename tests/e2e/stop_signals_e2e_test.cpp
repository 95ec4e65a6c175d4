// SIGINT, SIGTERM and SIGHUP in the middle of a headless sequence: the run ends at the next
// platform call with 128 + the signal, every picture name holds a whole picture (the old
// one or the new), nothing is left half-written beside them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/run_frameget.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A plain sequence of up to 1,000 pictures under the prefix SIG.
const char* const long_sequence =
    "wait 500ms\nclick left 25 72\nwait 300ms\nkey space\nwait 500ms\n"
    "type sig\nkey enter\nwait 300ms\nkey space 1001\nwait 1s\n"
    "key esc\nwait 3s\n";

bool whole_pcx(const std::string& bytes)
{
    return bytes.size() > 128 + 769 && bytes[0] == 0x0A && bytes[bytes.size() - 769] == 0x0C;
}

TEST(StopSignalsE2E, ASignalEndsASequenceCleanlyWith128PlusItsNumber)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchDir dir;
        // Every name of the sequence already holds an old picture.
        for (int n = 0; n < 1000; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "SIG%03d.PCX", n);
            std::ofstream(dir / name) << "old";
        }
        std::ofstream(dir / "script.txt") << long_sequence;
        const FramegetProcess p =
            start_frameget(dir.path(), {"--headless", "--script=script.txt",
                                        std::string("--data-dir=") + FRAMEGET_DATA_DIR});
        // Signal once the first new picture is in place.
        for (int i = 0; i < 10'000 && read_file(dir / "SIG000.PCX") == "old"; ++i)
            std::this_thread::sleep_for(1ms);
        ::kill(p.pid, sig);
        const FramegetRun run = finish_frameget(p);
        EXPECT_FALSE(run.killed) << sig;
        EXPECT_EQ(run.status, 128 + sig) << sig << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("ended by signal " + std::to_string(sig)), std::string::npos)
            << run.stderr_text;
        int new_pictures = 0, old_pictures = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name == "script.txt") continue;
            ASSERT_NE(name[0], '.') << sig << ": " << name << " left beside the pictures";
            const std::string bytes = read_file(e.path());
            if (bytes == "old") {
                ++old_pictures;
                continue;
            }
            EXPECT_TRUE(whole_pcx(bytes)) << sig << ": " << name << " is cut short";
            ++new_pictures;
        }
        EXPECT_GT(new_pictures, 0) << sig;
        EXPECT_GT(old_pictures, 0) << sig << ": the signal came before the sequence ended";
        EXPECT_EQ(new_pictures + old_pictures, 1000) << sig;
    }
}

TEST(StopSignalsE2E, ASignalTheCallerIgnoresStaysIgnored)
{
    // nohup and a shell's background jobs start a program with SIGHUP or SIGINT ignored.
    ScratchDir dir;
    std::ofstream(dir / "script.txt") << long_sequence;
    const FramegetProcess p = start_frameget(
        dir.path(),
        {"--headless", "--script=script.txt", std::string("--data-dir=") + FRAMEGET_DATA_DIR},
        [] { std::signal(SIGHUP, SIG_IGN); });
    for (int i = 0; i < 10'000 && !fs::exists(dir / "SIG000.PCX"); ++i)
        std::this_thread::sleep_for(1ms);
    ::kill(p.pid, SIGHUP);
    const FramegetRun run = finish_frameget(p);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 75) << run.stderr_text << ": the run went on to the script's end";
    EXPECT_EQ(run.stderr_text.find("ended by signal"), std::string::npos) << run.stderr_text;
}

}  // namespace
