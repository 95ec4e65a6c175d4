// tests/support/xvfb.cpp — starting and stopping a private X server.
#include "support/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

bool on_path(const char* tool)
{
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string xdotool(const std::string& display, const std::string& args)
{
    const std::string cmd = "DISPLAY=" + display + " timeout 10 xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

namespace {

// One start: the display it took, or "" when it did not come up.
std::string start_once(pid_t& pid)
{
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[16] = {};
    const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    if (n <= 0) return {};
    return ":" + std::string(buf, static_cast<std::size_t>(n - (buf[n - 1] == '\n')));
}

}  // namespace

// Two servers starting at once on one machine can pick the same free display; the loser
// gives up at once. It is started again, a few times, after a short pause.
Xvfb::Xvfb()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        display_ = start_once(pid_);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const pid_t ended = pid_ > 0 ? ::waitpid(pid_, nullptr, WNOHANG) : -1;
        if (!display_.empty() && ended == 0) return;
        if (ended == 0) {  // up, but it never said which display: stop it
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        display_.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * (attempt + 1)));
    }
}

Xvfb::~Xvfb()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
