// platform/machine/machine.h — the emulated PC: memory, VGA, mouse driver, keyboard BIOS,
// timer and speaker, DOS memory and files, and a device on port 0x3EF, all on one clock.
// The platform operations act on the current machine; a front-end watches every call.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/dos_files.h"
#include "platform/machine/dos_memory.h"
#include "platform/machine/frontend.h"
#include "platform/machine/keyboard_bios.h"
#include "platform/machine/memory.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/port_device.h"
#include "platform/machine/speaker.h"
#include "platform/machine/timer.h"
#include "platform/machine/vga.h"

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
    void charge(CallKind kind, std::uint32_t clocks)
    {
        clock_->charge(clocks);
        if (kind == CallKind::input_poll) ++input_polls_;
        if (frontend_) frontend_->on_call(kind);
    }
    // Mouse and keyboard polls so far: a timer poll with input polls between is no delay.
    std::uint64_t input_polls() const { return input_polls_; }
    std::uint64_t now() const { return clock_->now_clocks(); }
    MachineClock& clock() { return *clock_; }

    std::uint8_t port_read(std::uint16_t port);
    void port_write(std::uint16_t port, std::uint8_t value);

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

private:
    MachineConfig config_;
    std::unique_ptr<MachineClock> clock_;
    PortDevice* digitiser_ = nullptr;
    Frontend* frontend_ = nullptr;
    std::uint64_t input_polls_ = 0;
};

// The machine the platform operations act on; one at a time. The constructor installs
// itself, the destructor uninstalls.
Machine& current_machine();
bool has_machine();
