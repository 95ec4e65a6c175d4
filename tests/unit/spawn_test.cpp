// What a child started by spawn_child inherits, for each way the host starts one: the
// descriptors, signal dispositions and mask, process group, and whether it outlives the
// thread that started it.
#include "host/spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every descriptor of ours above 2 close-on-exec, as the program keeps its own.
void mark_ours_close_on_exec()
{
    DIR* d = ::opendir("/proc/self/fd");
    ASSERT_NE(d, nullptr);
    while (const dirent* e = ::readdir(d)) {
        const int fd = std::atoi(e->d_name);
        if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::closedir(d);
}

// Runs a program through spawn_child and returns what it printed.
std::string run(SpawnRequest request, std::vector<std::string> argv)
{
    request.program = argv[0];
    request.argv = std::move(argv);
    request.out = ChildStream::pipe;
    const Spawned child = spawn_child(request);
    EXPECT_EQ(child.error, 0);
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = ::read(child.out_fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(got));
    ::close(child.out_fd);
    if (child.err_fd >= 0) ::close(child.err_fd);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    return text;
}

// The shell's own descriptors and process group. The signals are read by a program of their
// own, as the shell clears its mask when it starts.
const char* const descriptors_and_group =
    "ls /proc/$$/fd; printf 'pgid %s\\n' \"$(cut -d' ' -f5 /proc/$$/stat)\"";

TEST(Spawn, TheChildGetsOnlyItsStreamsAnEmptyMaskAndTheGroupAskedFor)
{
    mark_ours_close_on_exec();
    // A signal we ignore and one we block: an --on-save command gets neither, a camera's
    // helper keeps the ignored one (as an exec does) but not the mask.
    sigset_t usr1, old;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &old), 0);
    const auto old_hup = ::signal(SIGHUP, SIG_IGN);
    const std::string our_group = "pgid " + std::to_string(::getpgrp()) + "\n";

    struct Case {
        const char* name;
        bool own_group, all_default, die_with_thread;
        const char* ignored;  // SigIgn, as /proc shows it
    };
    const Case cases[] = {
        {"on-save command", false, true, false, "SigIgn:\t0000000000000000"},
        {"camera helper", true, false, true, "SigIgn:\t0000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnRequest request;
        request.err = ChildStream::pipe;
        request.own_process_group = c.own_group;
        request.all_signals_default = c.all_default;
        request.die_with_thread = c.die_with_thread;
        const std::string text =
            run(request, {"/bin/sh", "-c", descriptors_and_group}) +
            run(request, {"/bin/grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"});
        EXPECT_EQ(text.rfind("0\n1\n2\npgid", 0), 0u) << text;
        EXPECT_NE(text.find("SigBlk:\t0000000000000000"), std::string::npos) << text;
        EXPECT_NE(text.find(c.ignored), std::string::npos) << text;
        EXPECT_EQ(text.find(our_group) == std::string::npos, c.own_group) << text;
    }
    ::signal(SIGHUP, old_hup);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(Spawn, OnlyAChildAskedToDiesWithTheThreadThatStartedIt)
{
    for (const bool die : {true, false}) {
        SCOPED_TRACE(die ? "dies with its thread" : "outlives its thread");
        Spawned child;
        std::thread([&] {
            SpawnRequest request;
            request.program = "/bin/sleep";
            request.argv = {"sleep", "30"};
            request.die_with_thread = die;
            child = spawn_child(request);
        }).join();
        ASSERT_EQ(child.error, 0);
        int status = 0;
        if (die) {
            ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            ::usleep(200'000);
            EXPECT_EQ(::waitpid(child.pid, &status, WNOHANG), 0);
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
        }
    }
}

TEST(Spawn, AProgramThatCannotRunIsReportedAndLeavesNoChild)
{
    SpawnRequest request;
    request.program = "/nonexistent/program";
    request.out = ChildStream::pipe;
    const Spawned child = spawn_child(request);
    EXPECT_TRUE(child.exec_failed);
    EXPECT_EQ(child.error, ENOENT);
    EXPECT_EQ(child.out_fd, -1);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // nothing of ours left to reap
}

}  // namespace
