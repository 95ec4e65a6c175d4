// host/run_program.h — one run of the program on a machine through a front-end, and the steps
// every host takes around it: the native runner and the web page alike.
#pragma once
#include <cstdint>

#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

// How a run ended: the program's own exit status, or the host's when it stopped the program.
struct RunEnd {
    int status = 0;
    bool program_exited = false;  // the program ended itself (a DOS exit), not the host
};

// Attaches `frontend`, starts the program and runs it to its end, then detaches it.
RunEnd run_program(Machine& machine, Frontend& frontend);

// The BIOS tick count a run starts with: in virtual time 09:00, so that it is the same every
// time; on the wall clock the time of day, as a PC's BIOS count does.
std::uint32_t start_ticks(bool virtual_time);
