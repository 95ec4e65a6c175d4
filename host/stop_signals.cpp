// host/stop_signals.cpp — signal handlers that set the machine's stop request.
#include "host/stop_signals.h"

#include <csignal>
#include <initializer_list>

#include "util/stop_request.h"

namespace {

volatile std::sig_atomic_t base = 128;

void on_stop_signal(int signal_number)
{
    request_stop(base == 0 ? 0 : base + signal_number);
}

void on_file_size_signal(int) {}

}  // namespace

void install_stop_signals(int status_base)
{
    base = status_base;
    clear_stop_request();
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second signal takes its default course
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller ignores (nohup, a shell's background job) stays ignored.
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

void catch_file_size_signal()
{
    struct sigaction action {};
    action.sa_handler = on_file_size_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}
