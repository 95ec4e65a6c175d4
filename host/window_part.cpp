// host/window_part.cpp — finding and loading the window part.
#include "host/window_part.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <cstring>
#include <filesystem>

#include "host/folders.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* part_file_name = "frameget-window.so";

const WindowPartEntry* loaded_entry = nullptr;

// Whether `st` may come from whoever may change it: root or the program's owner, and no one
// else can write it (a folder with the sticky bit, such as /tmp, lets others add names but
// not replace what is there, and what is there is checked in turn).
std::string why_untrusted(const struct stat& st, uid_t owner, const fs::path& path)
{
    if (st.st_uid != 0 && st.st_uid != owner)
        return path.string() + " belongs to someone else (user " + std::to_string(st.st_uid) + ")";
    const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (others_write && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
        return path.string() + " can be written by others";
    return "";
}

// Why the part at `fd` is no whole shared object of this machine's kind, or empty: its ELF
// header, and every part of the file the loader maps, within the file's size (a truncated
// part would otherwise crash the loader when it touches what is missing).
std::string why_not_whole(int fd, off_t size)
{
    ElfW(Ehdr) header{};
    if (size < off_t(sizeof header) ||
        ::pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header))
        return "it is too short to be a shared object";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "it is not a shared object";
    if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr)))
        return "it is not a shared object for this machine";
    const auto fits = [&](std::uint64_t offset, std::uint64_t bytes) {
        return offset <= std::uint64_t(size) && bytes <= std::uint64_t(size) - offset;
    };
    if (!fits(header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr))) ||
        !fits(header.e_shoff, std::uint64_t(header.e_shnum) * header.e_shentsize))
        return "it is truncated";
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph{};
        if (::pread(fd, &ph, sizeof ph, off_t(header.e_phoff + i * sizeof ph)) !=
            ssize_t(sizeof ph))
            return "it cannot be read";
        if (ph.p_type == PT_LOAD && !fits(ph.p_offset, ph.p_filesz)) return "it is truncated";
    }
    return "";
}

// Opens the part at `path` for loading once it and every folder above it pass
// why_untrusted, and the file why_not_whole; -1 with *why set otherwise.
int open_checked_part(const fs::path& path, std::string* why)
{
    const std::string cannot = "the window part cannot be loaded: ";
    struct stat exe {};
    const uid_t owner = ::stat("/proc/self/exe", &exe) == 0 ? exe.st_uid : ::getuid();
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) {
        *why = cannot + path.string() + ": " + ec.message();
        return -1;
    }
    for (fs::path folder = real.parent_path();; folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) {
            *why = cannot + folder.string() + ": " + std::strerror(errno);
            return -1;
        }
        if (const std::string no = why_untrusted(st, owner, folder); !no.empty()) {
            *why = cannot + no;
            return -1;
        }
        if (folder == folder.root_path() || folder.empty()) break;
    }
    const int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *why = cannot + path.string() + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    std::string no;
    // Anything but a regular file (a FIFO would block the loader for ever) is refused.
    if (!S_ISREG(st.st_mode)) no = path.string() + " is not a regular file";
    if (no.empty()) no = why_untrusted(st, owner, real);
    if (no.empty()) {
        no = why_not_whole(fd, st.st_size);
        if (!no.empty()) no = path.string() + ": " + no;
    }
    if (!no.empty()) {
        ::close(fd);
        *why = cannot + no;
        return -1;
    }
    return fd;
}

// A frameget in its build tree finds the window part beside itself; an installed one under
// its prefix (bin/../lib/.../frameget). Only these two places are tried, never a search path,
// so that no other library can stand in for it, and a part is loaded only from a place that
// only root or the program's owner can change.
const WindowPartEntry* load_part(std::string* why)
{
    const fs::path bindir = program_folder();
    const fs::path installed =
        (bindir / FRAMEGET_WINDOW_FROM_BINDIR / part_file_name).lexically_normal();
    const fs::path build_tree = bindir / part_file_name;
    std::error_code ec;
    const fs::path& path = fs::exists(fs::symlink_status(build_tree, ec)) ? build_tree : installed;
    if (!fs::exists(fs::symlink_status(path, ec))) {
        *why = "the window part cannot be loaded: " + path.string() + " is missing";
        return nullptr;
    }
    const int fd = open_checked_part(path, why);
    if (fd < 0) return nullptr;
    // Through the descriptor, so that the file loaded is the one checked. Kept loaded for the
    // rest of the run: the window's code and SDL's threads live there.
    const std::string by_fd = "/proc/self/fd/" + std::to_string(fd);
    void* handle = ::dlopen(by_fd.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (!handle) {
        const char* e = ::dlerror();
        *why = std::string("the window part cannot be loaded: ") + path.string() + ": " +
               (e ? e : "the loader refused it");
        return nullptr;
    }
    const auto* entry =
        static_cast<const WindowPartEntry*>(::dlsym(handle, window_part_entry_name));
    if (!entry || !entry->version || std::strcmp(entry->version, FRAMEGET_VERSION) != 0) {
        *why = "the window part " + path.string() + " is not this frameget's";
        ::dlclose(handle);
        return nullptr;
    }
    return entry;
}

}  // namespace

bool window_available(std::string* why)
{
    std::string ignored;
    if (!why) why = &ignored;
    if (!loaded_entry) loaded_entry = load_part(why);
    return loaded_entry && loaded_entry->available(why);
}

std::unique_ptr<WindowFrontend> make_window_frontend(Machine& machine, const WindowOptions& options,
                                                     std::string* error)
{
    if (!loaded_entry) {
        *error = "the window part is not loaded";
        return nullptr;
    }
    return loaded_entry->open(machine, options, error);
}
