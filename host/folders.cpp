// host/folders.cpp — checking and creating the folders of a run.
#include "host/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

// Checks folders, creates the one to run in, and finds the program's own. The checks report
// failure through the return value and put the reason in *why, which must not be null and is left
// alone on success.
bool is_readable_directory(const fs::path& path, std::string* why)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = "not a folder";
        return false;
    }
    if (::access(path.c_str(), R_OK | X_OK) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<fs::path> prepare_current_dir(const fs::path& path, std::string* why)
{
    std::error_code ec;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a missing path is created; other failures, such as a denied parent, are reported as
        // they are.
        if (errno != ENOENT) {
            *why = std::strerror(errno);
            return std::nullopt;
        }
        fs::create_directories(path, ec);
        if (ec) {
            *why = "cannot create it: " + ec.message();
            return std::nullopt;
        }
    }
    if (!is_readable_directory(path, why)) return std::nullopt;
    if (::access(path.c_str(), W_OK) != 0) {
        *why = std::string("cannot write there: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Comes last because canonical needs an existing path; it also resolves symbolic links.
    fs::path full = fs::canonical(path, ec);
    if (ec) {
        *why = ec.message();
        return std::nullopt;
    }
    return full;
}

fs::path program_folder(const char* argv0)
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // With no link to read and no argv0, the result is an empty path.
    if (ec && argv0) exe = fs::absolute(argv0, ec);
    return exe.parent_path();
}
