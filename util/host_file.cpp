// util/host_file.cpp — regular-file opens and outputs renamed into place.
#include "util/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<unsigned> hidden_counter{0};

// Asked once: the hidden names need it for every file.
pid_t own_pid()
{
    static const pid_t pid = ::getpid();
    return pid;
}

// The folder's entries on the disk: its own flush, for a rename just made in it.
void flush_folder(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path folder_of(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

int open_regular_file(const std::filesystem::path& path, bool writable)
{
    // O_NONBLOCK: a FIFO without a writer would block the open for ever.
    const int flags = (writable ? O_RDWR | O_NOFOLLOW : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    int fd;
    do fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                       std::vector<std::uint8_t>& out, std::string* why)
{
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const int fd = open_regular_file(path);
    if (fd < 0) return fail(errno == ENXIO ? "not a regular file" : std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        const int e = errno;
        const bool stat_failed = st.st_size == 0;
        ::close(fd);
        return fail(stat_failed ? std::strerror(e) : "file too large");
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done < out.size()) return fail("cannot read");
    return true;
}

std::size_t write_fully(int fd, const void* data, std::size_t n, int* error_number)
{
    if (error_number) *error_number = 0;
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (error_number) *error_number = w < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    return done;
}

std::string why_not_replaceable(const std::filesystem::path& path)
{
    struct stat st {};
    return why_not_replaceable(path, st);
}

std::string why_not_replaceable(const std::filesystem::path& path, struct stat& st)
{
    st = {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    // A read-only file is not replaced, as DOS refused to create over one: judged by its
    // mode bits too, since root may write any file.
    if (S_ISREG(st.st_mode))
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) && ::access(path.c_str(), W_OK) == 0
                   ? ""
                   : "is read-only";
    if (S_ISLNK(st.st_mode)) return "is a symbolic link (not followed)";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISFIFO(st.st_mode)) return "is a FIFO, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
    return "is a device, not a regular file";
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_), failed_(other.failed_), final_was_free_(other.final_was_free_),
      final_(std::move(other.final_)), hidden_(std::move(other.hidden_))
{
    other.fd_ = -1;
    other.hidden_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
        abandon();
        fd_ = other.fd_;
        failed_ = other.failed_;
        final_was_free_ = other.final_was_free_;
        final_ = std::move(other.final_);
        hidden_ = std::move(other.hidden_);
        other.fd_ = -1;
        other.hidden_.clear();
    }
    return *this;
}

std::string OutputFile::reason(const std::string& what, int error_number) const
{
    std::string r = final_.string() + ": " + what;
    if (error_number) r += std::string(": ") + std::strerror(error_number);
    return r;
}

bool OutputFile::create(const std::filesystem::path& final_path, std::string* error)
{
    abandon();
    final_ = final_path;
    failed_ = false;
    struct stat existing {};
    if (const std::string why = why_not_replaceable(final_path, existing); !why.empty()) {
        if (error) *error = final_.string() + ": " + why;
        return false;
    }
    final_was_free_ = existing.st_mode == 0;
    const std::filesystem::path dir = folder_of(final_path);
    const std::string base = final_path.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[40];
        std::snprintf(tag, sizeof tag, ".%ld.%u", static_cast<long>(own_pid()),
                      hidden_counter.fetch_add(1));
        const std::filesystem::path hidden = dir / ("." + base + tag + ".part");
        const int fd =
            ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The new file takes the mode of the one it will replace.
            if (S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
            fd_ = fd;
            hidden_ = hidden;
            return true;
        }
        if (errno != EEXIST && errno != EINTR) {
            if (error) *error = reason("cannot create the file", errno);
            return false;
        }
    }
    if (error) *error = reason("cannot create the file", EEXIST);
    return false;
}

std::size_t OutputFile::write(const void* data, std::size_t n, int* error_number)
{
    int e = fd_ < 0 ? EBADF : 0;
    const std::size_t done = fd_ < 0 ? 0 : write_fully(fd_, data, n, &e);
    if (done < n) failed_ = true;
    if (error_number) *error_number = e;
    return done;
}

bool OutputFile::write_all(const void* data, std::size_t n, std::string* error)
{
    int e = 0;
    if (write(data, n, &e) == n) return true;
    if (error) *error = reason("write failed", e);
    return false;
}

bool OutputFile::write_at(std::uint64_t offset, const void* data, std::size_t n, std::string* error)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (fd_ >= 0 && done < n) {
        const ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            failed_ = true;
            if (error) *error = reason("write failed", w < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    if (fd_ < 0) {
        failed_ = true;
        if (error) *error = reason("write failed", EBADF);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string* error, bool replace, bool flush)
{
    if (fd_ < 0) {
        if (error) *error = reason("write failed", EBADF);
        return false;
    }
    // Flushed before the rename, so that after a crash the name holds either the old file
    // or the whole new one, never an empty one.
    if (flush && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        if (error) *error = reason("write failed", errno);
        abandon();
        return false;
    }
    const int rc = ::close(fd_);
    const int close_errno = errno;
    fd_ = -1;
    if (rc != 0) {
        if (error) *error = reason("write failed", close_errno);
        abandon();
        return false;
    }
    // A name that was free at create() and still is takes the file without a second look.
    if (replace && final_was_free_ && rename_if_free()) {
        if (flush) flush_folder(folder_of(final_));
        hidden_.clear();
        return true;
    }
    // The final name is checked again: what was made there since create() is not replaced
    // if it is no regular file.
    if (const std::string why = why_not_replaceable(final_); !why.empty()) {
        if (error) *error = final_.string() + ": " + why;
        abandon();
        return false;
    }
    int moved;
    if (replace) {
        moved = std::rename(hidden_.c_str(), final_.c_str());
    } else {
        // A hard link fails where the name is taken; then the hidden name goes.
        moved = ::link(hidden_.c_str(), final_.c_str());
        if (moved == 0) ::unlink(hidden_.c_str());
    }
    if (moved != 0) {
        if (error) *error = reason("cannot put the file in place", errno);
        abandon();
        return false;
    }
    if (flush) flush_folder(folder_of(final_));
    hidden_.clear();
    return true;
}

bool OutputFile::rename_if_free()
{
#ifdef RENAME_NOREPLACE
    // False where the name has been taken since, or the file system cannot say (EINVAL).
    return ::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE) == 0;
#else
    return false;
#endif
}

void sync_file_system(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
#ifdef __linux__
    ::syncfs(fd);  // every file's data and every folder's entries on that file system
#endif
    ::fsync(fd);
    ::close(fd);
}

void OutputFile::abandon()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!hidden_.empty()) ::unlink(hidden_.c_str());
    hidden_.clear();
}
