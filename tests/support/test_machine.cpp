// tests/support/test_machine.cpp — fresh machines and program state for tests.
#include "test_machine.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "app/app_state.h"
#include "app/start_up.h"
#include "pictures/name_field.h"
#include "support/arena.h"
#include "support/timing.h"

namespace {
// Gives each test a new emulated machine with its own scratch directory and puts the program's
// globals back to fixed values. Those globals are shared by the whole process, so two test
// machines cannot be used independently at the same time. The work buffers are left to a separate
// call, for tests that need them.
std::atomic<int> serial{0};
}

void reset_program_state()
{
    app = AppState{};
    arena = MemoryArena{};
    program_block = 0;
    dos_major_version = 6;
    std::memset(saved_palette, 0, sizeof saved_palette);
    random_seed = 1;
    name_field = NameField{};
}

TestMachine::TestMachine(const TestMachineOptions& options)
{
    dir_ = std::filesystem::temp_directory_path() /
           ("frameget-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    MachineConfig config;
    config.free_paragraphs = options.free_paragraphs;
    config.current_dir = dir_;
    config.data_dir = options.data_dir;
    config.data_files = options.data_files;
    config.start_ticks = options.start_ticks;
    config.dos_major = options.dos_major;
    config.virtual_time = true;
    machine_ = std::make_unique<Machine>(config);
    reset_program_state();
    // Has to follow the reset, which sets the version to 6 whatever the options ask for.
    dos_major_version = options.dos_major;
}

TestMachine::~TestMachine()
{
    // The machine goes before the directory it was given as its current one.
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TestMachine::allocate_work_buffers()
{
    // The leading :: picks the program's own function; without it this method would call itself.
    if (!::allocate_work_buffers()) throw std::runtime_error("the work buffers do not fit");
}
