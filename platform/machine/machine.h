// platform/machine/machine.h — the emulated PC: memory, VGA, mouse driver, keyboard BIOS,
// timer and speaker, DOS memory and files, and a device on port 0x3EF, all on one clock.
// The platform operations act on the current machine; a front-end watches every call.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/dos_files.h"
#include "platform/machine/dos_memory.h"
#include "platform/machine/exits.h"
#include "platform/machine/frontend.h"
#include "platform/machine/keyboard_bios.h"
#include "platform/machine/memory.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/port_device.h"
#include "platform/machine/scene.h"
#include "platform/machine/speaker.h"
#include "platform/machine/timer.h"
#include "platform/machine/vga.h"
#include "util/stop_request.h"

struct MachineConfig {
    std::uint16_t free_paragraphs = default_free_paragraphs;
    std::filesystem::path current_dir = ".";
    std::filesystem::path data_dir;  // empty: no fallback for read-only opens
    // Files the data folder serves as one set: all of them while the current directory holds
    // none, none while it holds any. Empty: each name falls back on its own.
    std::vector<std::string> data_files;
    std::uint8_t dos_major = 6, dos_minor = 22;
    std::uint32_t start_ticks = 0;  // BIOS tick count at power-on
    bool virtual_time = true;
    // Real time: when the PC was switched on (machine time 0), if before the machine is
    // made; what passed since then is lag, made up by the first calls as after any stall.
    std::optional<std::chrono::steady_clock::time_point> switched_on;
};

class Machine {
public:
    explicit Machine(const MachineConfig& config);
    // On a clock of the caller's own (config.virtual_time is then ignored).
    Machine(const MachineConfig& config, std::unique_ptr<MachineClock> clock);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Every platform operation calls this once: charge its cost, let the front-end look.
    // Virtual time is charged without a virtual call, and the front-end is called only
    // once its wake clock is due: most calls cost a few instructions.
    void charge(CallKind kind, std::uint32_t clocks)
    {
        if (virtual_now_)
            *virtual_now_ += clocks;
        else if (real_clock_ && kind == CallKind::port)
            real_clock_->charge_owed(clocks);  // the speaker's programming between two delays
        else
            clock_->charge(clocks);
        if (kind == CallKind::input_poll) ++input_polls_;
        // A stop asked for from outside (a signal) ends the run here; a file being written
        // is abandoned by the DOS layer, and its name keeps what it had.
        if (stop_requested()) [[unlikely]]
            throw HostStop{requested_stop_status()};
        ++pass_.calls;
        if (frontend_ && (!virtual_now_ || *virtual_now_ >= frontend_->wake_clock)) {
            pass_.frontend_called = true;  // it may have changed what the next polls see
            frontend_->on_call(kind);
        }
    }
    // Mouse and keyboard polls so far: a timer poll with input polls between is no delay.
    std::uint64_t input_polls() const { return input_polls_; }
    std::uint64_t now() const { return virtual_now_ ? *virtual_now_ : clock_->now_clocks(); }
    MachineClock& clock() { return *clock_; }
    bool is_virtual_time() const { return virtual_clock_ || clock_->is_virtual(); }

    // What an input poll or tick read returned, for the pure polling loop it is part of.
    void note_poll_result(std::uint64_t value, bool is_tick_read = false)
    {
        pass_.signature = (pass_.signature ^ value) * 0x100000001b3u;
        ++pass_.results;
        if (is_tick_read) {
            pass_.reads_ticks = true;
            pass_.last_tick_read = now();
        }
    }
    // The top of a pure polling loop (platform/idle.h). In virtual time, when the pass just
    // ended made the same calls, saw the same results, left the same state and took as
    // long as the one before, the passes that would follow unchanged are skipped: up to
    // the front-end's wake clock, and up to the next tick when the loop reads ticks.
    void poll_loop_top(std::uint32_t state);
    // The top of a loop that only reads the timer's channel 0 count (platform/idle.h). In
    // virtual time the reads that would change nothing but the loop's `previous` are
    // skipped, up to the one before the read that ends the loop or sees a new cycle.
    void count_wait_top(std::uint16_t previous, std::uint16_t target, std::uint32_t remaining);
    // In virtual time, the reads of port 0x3DA that wait_vertical_retrace makes, skipped in
    // one go when none of them is due to the front-end; false when they must be made.
    bool skip_retrace_wait();
    // Whether the polling loop that runs read the BIOS ticks in its last pass or in this one
    // so far: a front-end that sleeps in its polls need not wake for a tick nobody reads.
    bool polling_reads_ticks() const { return pass_.reads_ticks || last_pass_.reads_ticks; }

    std::uint8_t port_read(std::uint16_t port);
    void port_write(std::uint16_t port, std::uint8_t value);
    // count reads of one port, each charged as a single port access and seen by the
    // front-end as one: the same clocks and values as count calls of port_in.
    void port_read_block(std::uint16_t port, std::uint8_t* out, std::uint32_t count);

    void plug_digitiser(PortDevice* device) { digitiser_ = device; }  // nullptr: floats at 0xFF
    void attach_frontend(Frontend* frontend) { frontend_ = frontend; }

    const MachineConfig& config() const { return config_; }

    ConventionalMemory memory;
    SpeakerTimeline speaker;
    Vga vga;
    MouseDriver mouse;
    KeyboardBuffer keyboard;
    Timer timer;
    DosMemory dos_memory;
    DosFiles files;
    std::string dos_output;  // everything printed through DOS, for the terminal at exit
    // Told what the screen asks of the user (platform/scene.h); the host's, not the PC's.
    std::function<void(Scene, std::uint16_t)> scene_listener;

private:
    // In virtual time, how many of the next n calls of `clocks` each fall before the
    // front-end's wake clock, and so may be skipped; and the skip of that many.
    std::uint64_t skippable_calls(std::uint64_t n, std::uint32_t clocks) const;
    void skip_calls(std::uint64_t n, std::uint32_t clocks);

    MachineConfig config_;
    std::unique_ptr<MachineClock> clock_;
    VirtualClock* virtual_clock_ = nullptr;  // clock_ itself when time is virtual
    std::uint64_t* virtual_now_ = nullptr;   // its count, read and added to on every call
    RealClock* real_clock_ = nullptr;        // clock_ itself when it is the real-time clock
    PortDevice* digitiser_ = nullptr;
    Frontend* frontend_ = nullptr;
    std::uint64_t input_polls_ = 0;

    struct PollPass {
        std::uint64_t start = 0;  // the clock at the pass's top
        std::uint64_t calls = 0, results = 0, input_polls = 0;
        std::uint64_t signature = 0xcbf29ce484222325u;
        bool reads_ticks = false;
        std::uint64_t last_tick_read = 0;  // the clock of the pass's last tick read
        bool frontend_called = false;
    };
    PollPass pass_;
    struct {
        bool pure = false;
        std::uint64_t signature = 0, clocks = 0, input_polls = 0;
        bool reads_ticks = true;  // until a pass has been seen, as if it did
    } last_pass_;
};

// The machine the platform operations act on; one at a time. The constructor installs
// itself, the destructor uninstalls.
namespace machine_detail {
extern Machine* installed;
}
inline Machine& current_machine()
{
    return *machine_detail::installed;
}
bool has_machine();
