// tests/support/run_start_up.cpp — start_up run to its end, for tests and benchmarks.
#include "support/run_start_up.h"

#include "app/start_up.h"
#include "platform/machine/exits.h"

StartUpEnding run_start_up()
{
    StartUpEnding ending;
    try {
        start_up();
    } catch (const ProgramExit& e) {
        ending.exited = true;
        ending.exit_code = e.code;
    } catch (const HostStop& s) {
        ending.host_stopped = true;
        ending.host_status = s.status;
    }
    return ending;
}
