// host/child_process.cpp — a camera's helper program: started by spawn_child, watched, stopped.
#include "host/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/spawn.h"

namespace {

constexpr std::size_t kept_error_bytes = 4096;
// After the child has been stopped, how long its standard error may stay open: a process
// outside its group (one that left it) can hold the pipe for as long as it likes.
constexpr int drain_after_stop_ms = 500;

void close_fd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::runtime_error system_error(const std::string& what, int err)
{
    return std::runtime_error(what + ": " + std::strerror(err));
}

}  // namespace

std::optional<std::string> find_on_path(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) == 0) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = std::min(dirs.find(':', pos), dirs.size());
        // An empty entry is the current directory, as execvp takes it.
        const std::string dir = end == pos ? std::string(".") : dirs.substr(pos, end - pos);
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == dirs.size()) return std::nullopt;
        pos = end + 1;
    }
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
{
    SpawnRequest request;
    request.program = program;
    request.argv.push_back(program);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.out = ChildStream::pipe;
    request.err = ChildStream::pipe;
    // Its own group, so that stopping it stops whatever it started too (a wrapper script's
    // ffmpeg, helpers holding its pipes).
    request.own_process_group = true;
    request.die_with_thread = true;
    const Spawned child = spawn_child(request);
    if (child.error != 0)
        throw system_error((child.exec_failed ? "cannot run " : "cannot start ") + program,
                           child.error);
    pid_ = child.pid;
    out_fd_ = child.out_fd;
    if (::pipe2(stopped_pipe_, O_CLOEXEC) != 0) stopped_pipe_[0] = stopped_pipe_[1] = -1;
    const int err_fd = child.err_fd;
    err_thread_ = std::thread([this, err_fd] { drain_errors(err_fd); });
}

ChildProcess::~ChildProcess()
{
    stop();
    if (err_thread_.joinable()) err_thread_.join();
    close_fd(out_fd_);
    close_fd(stopped_pipe_[0]);
    close_fd(stopped_pipe_[1]);
}

void ChildProcess::drain_errors(int fd)
{
    char buf[1024];
    // Until end-of-file; once the child is stopped, only for a moment more, so that nothing
    // that kept the pipe open can keep us waiting.
    std::optional<std::chrono::steady_clock::time_point> until;
    for (;;) {
        int timeout = -1;
        if (until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            timeout = static_cast<int>(left.count());
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {until ? -1 : stopped_pipe_[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (fds[1].revents) {
            until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(drain_after_stop_ms);
            continue;
        }
        if (r == 0) continue;
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::lock_guard lock(err_mutex_);
        err_tail_.append(buf, static_cast<std::size_t>(got));
        if (err_tail_.size() > 2 * kept_error_bytes)
            err_tail_.erase(0, err_tail_.size() - kept_error_bytes);
    }
    ::close(fd);
    const std::lock_guard lock(err_mutex_);
    err_drained_ = true;
    err_done_.notify_all();
}

std::string ChildProcess::errors() const
{
    bool ended = false;
    {
        const std::lock_guard lock(reap_mutex_);
        ended = reaped_;
    }
    std::unique_lock lock(err_mutex_);
    if (ended) err_done_.wait_for(lock, std::chrono::seconds(1), [this] { return err_drained_; });
    return err_tail_;
}

bool ChildProcess::wait_exit(int wait_ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        {
            const std::lock_guard lock(reap_mutex_);
            if (reaped_) return true;
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                reaped_ = true;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        ::usleep(5'000);
    }
}

void ChildProcess::stop()
{
    const std::lock_guard lock(reap_mutex_);
    if (pid_ <= 0 || group_stopped_) return;
    // The whole group: what the child started ends with it, even once the child itself has
    // ended (the group lives on while any of its processes does).
    ::kill(-pid_, SIGKILL);
    group_stopped_ = true;
    if (stopped_pipe_[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const auto w = ::write(stopped_pipe_[1], &b, 1);
    }
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    status_ = r == pid_ ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) : -1;
    reaped_ = true;
}
