// tests/fuzz/fuzz_support.h — one emulated PC for the whole fuzzing process, set up once with
// the work buffers allocated as start-up leaves them; each input is written over the last as
// the named file (in a folder in memory where there is one) and starts from that state, put
// back cheaply: the memory the loaders may write, the VGA, the DOS handles and the program's
// own state. After the loader, a check that it changed no byte outside its places.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/start_up.h"
#include "platform/machine/machine.h"
#include "support/arena.h"

namespace fuzz {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // [first, last) linear

inline std::uint32_t linear(std::uint16_t paragraph)
{
    return std::uint32_t{paragraph} << 4;
}

// The input's folder: in /dev/shm when the machine has it, so a file costs no disk.
inline std::filesystem::path work_dir()
{
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) && ::access("/dev/shm", W_OK) == 0
                          ? shm
                          : std::filesystem::temp_directory_path();
    auto d = base / ("frameget-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

class Session {
public:
    // The process's one session, for the file `name`.
    static Session& get(const char* name)
    {
        static Session* session = new Session(name);  // lives to the end of the process
        return *session;
    }

    // Writes the input as the file and puts the program's state back as start-up left it.
    void begin(const std::uint8_t* data, std::size_t size)
    {
        if (::ftruncate(fd_, 0) != 0 ||
            (size && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))) {
            std::perror("fuzz input file");
            std::abort();
        }
        app = app_;
        arena = arena_;
        program_block = program_block_;
        dos_major_version = dos_major_version_;
        machine_->vga = vga_;
    }

    // Aborts when a byte outside `allowed` changed; then closes what the loader left open
    // and puts the allowed ranges back, which is all that can have changed.
    void end(Ranges allowed)
    {
        std::sort(allowed.begin(), allowed.end());
        const std::uint8_t* m = machine_->memory.data();
        std::uint32_t from = 0;
        allowed.emplace_back(1u << 20, 1u << 20);
        for (const auto& [lo, hi] : allowed) {
            if (lo > from && std::memcmp(m + from, clean_.data() + from, lo - from) != 0) {
                std::fprintf(stderr,
                             "memory changed outside the loader's places in 0x%05X..0x%05X\n", from,
                             lo);
                std::abort();
            }
            if (hi > from) from = hi;
        }
        DosError error{};
        for (int h = DosFiles::first_handle; h < DosFiles::first_handle + DosFiles::handle_count;
             ++h)
            machine_->files.close(static_cast<std::uint16_t>(h), error);
        std::uint8_t* w = machine_->memory.data();
        for (const auto& [lo, hi] : allowed)
            if (hi > lo) std::memcpy(w + lo, clean_.data() + lo, std::min(hi, 1u << 20) - lo);
    }

private:
    explicit Session(const char* name)
    {
        const auto dir = work_dir();
        fd_ = ::open((dir / name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            std::perror("fuzz input file");
            std::abort();
        }
        MachineConfig config;
        config.current_dir = dir;
        machine_ = std::make_unique<Machine>(config);
        app = AppState{};
        arena = MemoryArena{};
        program_block = 0;
        dos_major_version = 6;
        if (!allocate_work_buffers()) std::abort();
        app_ = app;
        arena_ = arena;
        program_block_ = program_block;
        dos_major_version_ = dos_major_version;
        vga_ = machine_->vga;
        const std::uint8_t* m = machine_->memory.data();
        clean_.assign(m, m + (1u << 20));
    }

    int fd_ = -1;
    std::unique_ptr<Machine> machine_;
    std::vector<std::uint8_t> clean_;  // memory as start-up leaves it
    AppState app_;
    MemoryArena arena_;
    std::uint16_t program_block_ = 0;
    std::uint8_t dos_major_version_ = 0;
    Vga vga_;
};

}  // namespace fuzz
