// tests/support/test_machine.h — a fresh emulated PC for one test, in virtual time, with
// the program's global state back at its load values and a scratch directory as the
// current directory.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

struct TestMachineOptions {
    std::uint16_t free_paragraphs = default_free_paragraphs;
    std::filesystem::path data_dir;  // empty: none
    std::uint32_t start_ticks = 0;
    std::uint8_t dos_major = 6;
    std::vector<std::string> data_files;  // taken from the data folder as one set
};

class TestMachine {
public:
    explicit TestMachine(const TestMachineOptions& options = {});
    ~TestMachine();
    Machine& operator*() { return *machine_; }
    Machine* operator->() { return machine_.get(); }
    const std::filesystem::path& dir() const { return dir_; }
    // Reserves the arena and allocates the five work buffers as start-up does.
    void allocate_work_buffers();

private:
    std::filesystem::path dir_;
    std::unique_ptr<Machine> machine_;
};

// Resets AppState, the arena, saved_palette and the other program globals to load values.
void reset_program_state();
