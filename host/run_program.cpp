// host/run_program.cpp — the program started on an attached front-end, and how it ended.
#include "host/run_program.h"

#include <ctime>

#include "app/start_up.h"
#include "platform/machine/exits.h"
#include "platform/timer.h"

RunEnd run_program(Machine& machine, Frontend& frontend)
{
    RunEnd end;
    machine.attach_frontend(&frontend);
    try {
        start_up();
    } catch (const ProgramExit& e) {
        end.status = e.code;
        end.program_exited = true;
    } catch (const HostStop& s) {
        end.status = s.status;
    }
    machine.attach_frontend(nullptr);
    return end;
}

std::uint32_t start_ticks(bool virtual_time)
{
    long seconds = 9 * 3600;
    if (!virtual_time) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    }
    // In doubles: seconds x 1,193,182 passes 32 bits, and long has 32 where WebAssembly runs.
    return static_cast<std::uint32_t>(static_cast<double>(seconds) * pit_input_hz / 65'536.0);
}
