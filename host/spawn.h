// host/spawn.h — the one way the host starts a child process: fork and exec of an argv array
// (never a shell unless argv names one), with each standard stream chosen.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

enum class ChildStream {
    inherit,   // the child shares ours
    dev_null,  // /dev/null (read-only for standard input, write-only otherwise)
    pipe,      // a pipe whose other end we keep (standard output and error only)
};

struct SpawnRequest {
    std::string program;            // a full path, run as it is (no PATH search)
    std::vector<std::string> argv;  // argv[0..]; empty: argv[0] is `program`
    ChildStream in = ChildStream::dev_null;
    ChildStream out = ChildStream::inherit;
    ChildStream err = ChildStream::inherit;
    // A process group of its own, led by the child: the terminal's Ctrl-C reaches only us,
    // and killing the group stops what the child started.
    bool own_process_group = false;
    // SIGKILL to the child when the thread that started it ends (and at once if the whole
    // process is already gone by the time the child runs).
    bool die_with_thread = false;
    // Every signal's disposition set to default; otherwise only SIGPIPE, SIGINT and SIGTERM.
    // The child's signal mask is always empty.
    bool all_signals_default = false;
};

struct Spawned {
    pid_t pid = -1;
    int out_fd = -1;  // our end of the pipes asked for, close-on-exec; else -1
    int err_fd = -1;
    int error = 0;             // 0, or the errno of what failed
    bool exec_failed = false;  // the child started but could not run `program` (it is reaped)
};

// Only descriptors 0, 1 and 2 pass to the child, as long as ours are all close-on-exec.
// On failure no child is left running and no descriptor is left open.
Spawned spawn_child(const SpawnRequest& request);
