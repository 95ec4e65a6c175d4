// tests/fuzz/fuzz_support.h — one fresh emulated PC per input, with the work buffers
// allocated as start-up leaves them and the input written as the named file, and a check
// that a loader changed no byte of memory outside the places it may write.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_state.h"
#include "app/start_up.h"
#include "platform/machine/machine.h"
#include "support/arena.h"

namespace fuzz {

inline const std::filesystem::path& work_dir()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("frameget-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

struct Run {
    std::unique_ptr<Machine> machine;
    std::vector<std::uint8_t> before;  // memory after the set-up, before the loader

    Run(const char* name, const std::uint8_t* data, std::size_t size)
    {
        {
            std::ofstream out(work_dir() / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        MachineConfig config;
        config.current_dir = work_dir();
        machine = std::make_unique<Machine>(config);
        app = AppState{};
        arena = MemoryArena{};
        program_block = 0;
        dos_major_version = 6;
        if (!allocate_work_buffers()) std::abort();
        const std::uint8_t* m = machine->memory.data();
        before.assign(m, m + (1u << 20));
    }

    // Aborts when a byte outside the allowed [first, last) linear ranges changed. The
    // gaps between the ranges are compared whole, so the check costs little per input.
    void expect_only(std::vector<std::pair<std::uint32_t, std::uint32_t>> allowed) const
    {
        std::sort(allowed.begin(), allowed.end());
        const std::uint8_t* m = machine->memory.data();
        std::uint32_t from = 0;
        allowed.emplace_back(1u << 20, 1u << 20);
        for (const auto& [lo, hi] : allowed) {
            if (lo > from && std::memcmp(m + from, before.data() + from, lo - from) != 0) {
                std::fprintf(stderr,
                             "memory changed outside the loader's places in 0x%05X..0x%05X\n", from,
                             lo);
                std::abort();
            }
            if (hi > from) from = hi;
        }
    }
};

inline std::uint32_t linear(std::uint16_t paragraph)
{
    return std::uint32_t{paragraph} << 4;
}

}  // namespace fuzz
