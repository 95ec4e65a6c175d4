// host/child_process.cpp — fork and exec of a camera's helper program.
#include "host/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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
    std::vector<std::string> copy;
    copy.push_back(program);
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    auto close_all = [&] {
        for (int* p : {out, err, report}) {
            close_fd(p[0]);
            close_fd(p[1]);
        }
        if (null_fd >= 0) ::close(null_fd);
    };
    if (null_fd < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        ::pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        close_all();
        throw system_error("cannot start " + program, e);
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        close_all();
        throw system_error("cannot start " + program, e);
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec: the parent may have threads.
        // The child leads a process group of its own, so that stopping it stops whatever
        // it started too (a wrapper script's ffmpeg, helpers holding its pipes).
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (::dup2(null_fd, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) {
            const int e = errno;
            [[maybe_unused]] const auto w = ::write(report[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] const auto w = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    pid_ = pid;
    ::setpgid(pid, pid);  // also here, so that the group exists before stop() can run
    close_fd(out[1]);
    close_fd(err[1]);
    close_fd(report[1]);
    ::close(null_fd);
    int child_errno = 0;
    ssize_t got;
    do got = ::read(report[0], &child_errno, sizeof child_errno);
    while (got < 0 && errno == EINTR);
    close_fd(report[0]);
    if (got > 0) {
        close_fd(out[0]);
        close_fd(err[0]);
        stop();
        throw system_error("cannot run " + program, child_errno);
    }
    out_fd_ = out[0];
    if (::pipe2(stopped_pipe_, O_CLOEXEC) != 0) stopped_pipe_[0] = stopped_pipe_[1] = -1;
    const int err_fd = err[0];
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
