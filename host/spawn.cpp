// host/spawn.cpp — fork and exec, with a pipe that carries the child's errno back if the exec
// (or the set-up before it) fails.
#include "host/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

void close_fd(int& fd)
{
    // The -1 makes a second call do nothing, so a descriptor number the system has since reused is
    // not closed by mistake.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Pipe {
    int fd[2] = {-1, -1};
    // Each return from spawn_child closes whichever ends are still held here; an end that must
    // outlive the call has to be moved out first.
    ~Pipe()
    {
        close_fd(fd[0]);
        close_fd(fd[1]);
    }
};

[[noreturn]] void child_fails(int report_fd, int e)
{
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time.
    [[maybe_unused]] const auto w = ::write(report_fd, &e, sizeof e);
    ::_exit(127);
}

}  // namespace

Spawned spawn_child(const SpawnRequest& request)
{
    Spawned result;
    // The pointers in argv point into these strings, so `copy` must stay unchanged until the exec.
    // Both are built before the fork because the child must not allocate.
    std::vector<std::string> copy = request.argv;
    if (copy.empty()) copy.push_back(request.program);
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    Pipe out, err, report;
    int in_null = -1, out_null = -1, err_null = -1;
    auto open_null = [](ChildStream s, int flags) {
        // -2 means no /dev/null was asked for, while -1 is a failed open.
        return s == ChildStream::dev_null ? ::open("/dev/null", flags | O_CLOEXEC) : -2;
    };
    auto close_nulls = [&] {
        for (int* fd : {&in_null, &out_null, &err_null})
            if (*fd >= 0) close_fd(*fd);
    };
    in_null = open_null(request.in, O_RDONLY);
    out_null = open_null(request.out, O_WRONLY);
    err_null = open_null(request.err, O_WRONLY);
    if (in_null == -1 || out_null == -1 || err_null == -1 ||
        (request.out == ChildStream::pipe && ::pipe2(out.fd, O_CLOEXEC) != 0) ||
        (request.err == ChildStream::pipe && ::pipe2(err.fd, O_CLOEXEC) != 0) ||
        ::pipe2(report.fd, O_CLOEXEC) != 0) {
        // errno is saved first, since the closes may overwrite it.
        result.error = errno;
        close_nulls();
        return result;
    }
    const int in_fd = in_null;
    const int out_fd = request.out == ChildStream::pipe ? out.fd[1] : out_null;
    const int err_fd = request.err == ChildStream::pipe ? err.fd[1] : err_null;

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.error = errno;
        close_nulls();
        return result;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec: the parent may have threads.
        if (request.own_process_group) ::setpgid(0, 0);
        if (request.die_with_thread) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // An exec resets caught signals by itself but leaves ignored ones ignored, hence the
        // explicit defaults.
        if (request.all_signals_default) {
            for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
        } else {
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
        }
        // A negative entry leaves that stream inherited. With out_fd 6, dup2(6, 1) makes a
        // descriptor 1 without close-on-exec, while 6 itself closes at the exec.
        const int fds[3] = {in_fd, out_fd, err_fd};
        for (int i = 0; i < 3; ++i)
            if (fds[i] >= 0 && ::dup2(fds[i], i) < 0) child_fails(report.fd[1], errno);
        ::execv(request.program.c_str(), argv.data());
        child_fails(report.fd[1], errno);
    }
    // Also here, so that the group exists before the caller can signal it.
    if (request.own_process_group) ::setpgid(pid, pid);
    close_nulls();
    close_fd(out.fd[1]);
    close_fd(err.fd[1]);
    // While the parent held this write end, the read below would never see end of file.
    close_fd(report.fd[1]);
    int child_errno = 0;
    ssize_t got;
    // Blocks until the exec: success closes the child's end and gives 0 bytes, failure delivers
    // its errno.
    do got = ::read(report.fd[0], &child_errno, sizeof child_errno);
    while (got < 0 && errno == EINTR);
    if (got > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.error = child_errno;
        result.exec_failed = true;
        return result;
    }
    result.pid = pid;
    // Ownership passes to the caller, so Pipe's destructor finds -1; a stream without a pipe gives
    // -1 too.
    result.out_fd = std::exchange(out.fd[0], -1);
    result.err_fd = std::exchange(err.fd[0], -1);
    return result;
}
