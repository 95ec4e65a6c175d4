// tests/fuzz/fuzz_support.h — one emulated PC for the whole fuzzing process, set up once with
// the work buffers allocated as start-up leaves them; each input is written over the last as
// the named file (in a folder in memory where there is one) and starts from that state, put
// back cheaply: the memory the loaders may write, the VGA, the DOS handles and the program's
// own state. After the loader, a check that it changed no byte outside its places: memory's
// pages are read-only until first written (a fault opens the page), so only the pages ever
// written need comparing, not the whole megabyte.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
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

// The input's folder: in /dev/shm when the machine has it, so a file costs no disk. It goes
// when the process ends normally (libFuzzer's end after its runs or its time); after a crash
// it stays, with the input that was in it.
inline std::filesystem::path& work_dir_made()
{
    static std::filesystem::path made;
    return made;
}

inline void remove_work_dir()
{
    std::error_code ec;
    if (!work_dir_made().empty()) std::filesystem::remove_all(work_dir_made(), ec);
}

inline std::filesystem::path work_dir()
{
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) && ::access("/dev/shm", W_OK) == 0
                          ? shm
                          : std::filesystem::temp_directory_path();
    auto d = base / ("frameget-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    work_dir_made() = d;
    std::atexit(remove_work_dir);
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
        // Written over the last input, then cut to its length: the file's pages are kept,
        // not freed and taken again for every input.
        if ((size && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) ||
            ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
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
        allowed.emplace_back(1u << 20, 1u << 20);
        // Only open pages (and the ends of memory that share a page with other data, never
        // protected) can differ from the clean copy; each is compared outside `allowed`.
        auto compare = [&](std::uint32_t first, std::uint32_t last) {
            std::uint32_t from = first;
            for (const auto& [lo, hi] : allowed) {
                if (from >= last) break;
                const std::uint32_t to = std::min(lo, last);
                if (to > from && std::memcmp(m + from, clean_.data() + from, to - from) != 0) {
                    std::fprintf(stderr,
                                 "memory changed outside the loader's places in 0x%05X..0x%05X\n",
                                 from, to);
                    std::abort();
                }
                from = std::max(from, hi);
            }
        };
        compare(0, guard().first);
        compare(guard().last, 1u << 20);
        for (std::uint32_t k = 0; k < guard().opened; ++k) {
            const std::uint32_t at = guard().open[k];
            compare(at, at + guard().page);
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
        protect(machine_->memory.data());
    }

    // The pages of memory wholly inside it, read-only until written; `open` lists those a
    // write has opened (their offsets), which stay writable from then on.
    struct Guard {
        std::uint8_t* base = nullptr;
        std::uint32_t first = 0, last = 0, page = 4096;  // [first, last): the guarded pages
        std::uint32_t open[(1u << 20) / 4096 + 1] = {};
        std::uint32_t opened = 0;
        struct sigaction previous = {};
    };
    static Guard& guard()
    {
        static Guard g;
        return g;
    }

    static void on_fault(int sig, siginfo_t* info, void* context)
    {
        Guard& g = guard();
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        const auto base = reinterpret_cast<std::uintptr_t>(g.base);
        if (sig == SIGSEGV && address >= base + g.first && address < base + g.last) {
            const std::uint32_t at =
                static_cast<std::uint32_t>(address - base - g.first) / g.page * g.page + g.first;
            if (::mprotect(g.base + at, g.page, PROT_READ | PROT_WRITE) == 0) {
                g.open[g.opened++] = at;
                return;  // the write is made again, now on a writable page
            }
        }
        // Not ours: whoever handled the fault before (the sanitizer's report) does.
        if (g.previous.sa_flags & SA_SIGINFO && g.previous.sa_sigaction) {
            g.previous.sa_sigaction(sig, info, context);
            return;
        }
        ::signal(sig, SIG_DFL);  // the fault happens again, and ends the process
    }

    static void protect(std::uint8_t* memory)
    {
        Guard& g = guard();
        g.base = memory;
        g.page = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
        const auto base = reinterpret_cast<std::uintptr_t>(memory);
        const std::uintptr_t first = (base + g.page - 1) / g.page * g.page;
        const std::uintptr_t last = (base + (1u << 20)) / g.page * g.page;
        g.first = static_cast<std::uint32_t>(first - base);
        g.last = static_cast<std::uint32_t>(last - base);
        struct sigaction action = {};
        action.sa_sigaction = on_fault;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGSEGV, &action, &g.previous) != 0 ||
            ::mprotect(memory + g.first, g.last - g.first, PROT_READ) != 0) {
            std::perror("fuzz memory guard");
            std::abort();
        }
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
