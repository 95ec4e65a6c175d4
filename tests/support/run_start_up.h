// tests/support/run_start_up.h — the program from start_up on the current machine until it
// ends: its own DOS exit, or the host (a test's front-end) stopping it.
#pragma once

struct StartUpEnding {
    bool exited = false;  // dos_exit: exit_code holds the code
    int exit_code = -1;
    bool host_stopped = false;  // HostStop: host_status holds its status
    int host_status = 0;
};

StartUpEnding run_start_up();
