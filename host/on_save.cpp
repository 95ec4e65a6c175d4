// host/on_save.cpp — starting, watching and reaping the --on-save commands. One worker thread
// starts them (spawn_child) and waits on their pidfds, so the program never waits and no
// child is left a zombie; only our own children are reaped (a camera's helper is not).
#include "host/on_save.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/spawn.h"
#include "util/printable.h"
#include "util/stop_request.h"

namespace {

struct Child {
    pid_t pid = -1;
    int pidfd = -1;  // -1: the kernel has none; the child is polled instead
    std::filesystem::path picture;
};

void say(const std::string& line)
{
    std::fprintf(stderr, "frameget: --on-save %s\n", printable(line).c_str());
}

// sh -c COMMAND frameget PATH: the path is $1, an argument, never part of the command text.
// The child gets the default signal dispositions and mask and no standard input (a camera
// may be reading it); its output goes where frameget's goes.
bool spawn(const std::string& command, const std::filesystem::path& picture, Child& child)
{
    SpawnRequest request;
    request.program = "/bin/sh";
    request.argv = {"/bin/sh", "-c", command, "frameget", picture.string()};
    request.all_signals_default = true;
    const Spawned spawned = spawn_child(request);
    if (spawned.error != 0) {
        say("cannot start /bin/sh for " + picture.string() + ": " + std::strerror(spawned.error));
        return false;
    }
    child.pid = spawned.pid;
    // Through syscall(): this glibc's header declares pidfd_open without C linkage.
    child.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0));
    child.picture = picture;
    return true;
}

// True when the child has ended (and is reaped); a failure gets its one line.
bool reaped(const Child& child)
{
    int status = 0;
    const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return false;
    if (r == child.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::string how = "ended";
    if (r == child.pid && WIFEXITED(status))
        how = "exit status " + std::to_string(WEXITSTATUS(status));
    else if (r == child.pid && WIFSIGNALED(status))
        how = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    say("failed for " + child.picture.string() + " (" + how + ")");
    return true;
}

}  // namespace

SaveCommand::SaveCommand(std::string command) : command_(std::move(command))
{
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    worker_ = std::thread([this] { work(); });
}

SaveCommand::~SaveCommand()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    worker_.join();
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void SaveCommand::picture_saved(const std::filesystem::path& path)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(path);
    }
    wake();
}

void SaveCommand::wake()
{
    // Without an eventfd the worker polls on a short timeout instead.
    const std::uint64_t one = 1;
    if (wake_fd_ >= 0) {
        [[maybe_unused]] const auto n = ::write(wake_fd_, &one, sizeof one);
    }
}

void SaveCommand::work()
{
    std::vector<Child> running;
    std::chrono::steady_clock::time_point deadline{};
    bool stopping = false;
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_ && !stopping) deadline = std::chrono::steady_clock::now() + exit_wait;
            stopping = stopping_;
            while (!queue_.empty() && running.size() < max_running) {
                Child child;
                if (spawn(command_, queue_.front(), child)) running.push_back(child);
                queue_.pop_front();
            }
            if (stopping && queue_.empty() && running.empty()) return;
        }
        std::vector<pollfd> fds = {{wake_fd_, POLLIN, 0}};
        bool unwatched = wake_fd_ < 0;  // then a short timeout stands in for the wake-up
        for (const Child& c : running) {
            fds.push_back({c.pidfd, POLLIN, 0});
            unwatched = unwatched || c.pidfd < 0;
        }
        int timeout_ms = unwatched ? 50 : -1;
        if (stopping) {
            // The wait at the end gives way to a stop signal at once (looked at every 100 ms,
            // as the signal may reach another thread).
            if (stop_requested()) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            timeout_ms = std::min<int>(100, static_cast<int>(left.count()));
        }
        ::poll(fds.data(), fds.size(), timeout_ms);
        std::uint64_t count = 0;
        if (wake_fd_ >= 0 && ::read(wake_fd_, &count, sizeof count) < 0) count = 0;
        for (std::size_t i = 0; i < running.size();) {
            if (reaped(running[i])) {
                if (running[i].pidfd >= 0) ::close(running[i].pidfd);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    // Out of time, or asked to stop: what is still queued is not started, and every command
    // that runs is left to finish on its own; once frameget has ended, the system reaps them.
    std::size_t skipped = 0;
    {
        const std::lock_guard lock(mutex_);
        skipped = queue_.size();
        queue_.clear();
    }
    for (const Child& c : running)
        if (c.pidfd >= 0) ::close(c.pidfd);
    const std::size_t n = running.size();
    std::string line = std::to_string(n) + (n == 1 ? " command still runs" : " commands still run");
    line += stop_requested() ? " at a stop signal"
                             : " after frameget waited " + std::to_string(exit_wait.count()) + " s";
    line += "; left to finish on their own";
    if (skipped > 0)
        line += "; " + std::to_string(skipped) + (skipped == 1 ? " command" : " commands") +
                " not started";
    say(line);
}
