// platform/machine/exits.h — how a run of the program ends, as exceptions that unwind to
// the host: the program's own DOS exit, or the host stopping it (window closed, script out).
#pragma once
#include <cstdint>

struct ProgramExit {
    std::uint8_t code = 0;
};
struct HostStop {
    int status = 0;
};
