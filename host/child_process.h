// host/child_process.h — a helper program run by a camera: its output on a pipe,
// its errors kept, and never left running after we end.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The full path of `name` found on PATH (as execvp would), or nothing.
std::optional<std::string> find_on_path(const std::string& name);

class ChildProcess {
public:
    // Runs `program` (a full path) with `args` (argv[1..], passed as they are, no shell):
    // standard input /dev/null, standard output a pipe (output_fd), standard error kept
    // (errors). The child is killed if the thread that started it ends, and runs in a process
    // group of its own, so the terminal's Ctrl-C reaches only us. Throws std::runtime_error.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int output_fd() const { return out_fd_; }
    pid_t pid() const { return pid_; }

    // Waits up to wait_ms for the child to end by itself; false if it still runs.
    bool wait_exit(int wait_ms);
    // Kills the child's process group (the child and whatever it started that stayed in its
    // group) and reaps the child; safe to call again and from any thread.
    void stop();
    // After the child has ended: its exit status (128 + n for signal n).
    int exit_status() const { return status_; }
    bool ended() const { return reaped_; }
    // The last few KiB the child wrote to its standard error; once the child has ended, all
    // it wrote (waiting a moment for the last of it).
    std::string errors() const;

private:
    void drain_errors(int fd);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    bool group_stopped_ = false;
    int stopped_pipe_[2] = {-1, -1};  // written once stop() has run: the drain may end
    mutable std::mutex reap_mutex_;
    mutable std::mutex err_mutex_;
    mutable std::condition_variable err_done_;
    bool err_drained_ = false;
    std::string err_tail_;
    std::thread err_thread_;
};
