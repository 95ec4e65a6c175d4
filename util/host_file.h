// util/host_file.h — safe host files: inputs that are regular files, opened
// without blocking; outputs written beside their final name and renamed into place.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Opens an existing file for reading (or, with writable, reading and writing) only if it is
// a regular file: a FIFO, device or socket is refused without blocking on it. A symlink to a
// regular file is followed only for reading. Returns the descriptor, or -1 with errno set
// (ENXIO for a file that is not regular).
int open_regular_file(const std::filesystem::path& path, bool writable = false);

// Reads a whole regular file of at most max_bytes (open_regular_file); false with a short
// reason ("not a regular file", "file too large", the host's error) otherwise.
bool read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                       std::vector<std::uint8_t>& out, std::string* why);

// Writes until all n bytes are taken or the host refuses, retrying on EINTR; returns the
// bytes taken. A refusal sets *error_number (ENOSPC on a full disk, EFBIG at a size limit).
std::size_t write_fully(int fd, const void* data, std::size_t n, int* error_number = nullptr);

// Why an existing name may not be replaced by an output, or empty when it may: a symlink
// (never followed, never replaced), a directory, a FIFO, a device, a socket, or a regular
// file this process may not write or that has no write bit (read-only, even to root). A
// replacement takes the mode of the file it replaces.
std::string why_not_replaceable(const std::filesystem::path& path);
// The same, with what lstat() found there (st_mode 0 where nothing is).
std::string why_not_replaceable(const std::filesystem::path& path, struct stat& seen);

// The data of every file and the entries of every folder on dir's file system put on the
// disk (syncfs, where the system has it, and the folder's own flush).
void sync_file_system(const std::filesystem::path& dir);

// An output written to a new hidden file in the final name's directory, and renamed over
// the final name by commit() only; until then, and after abandon() or destruction, the
// final name keeps what it had. The hidden name begins with a dot, so it is no DOS name.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { abandon(); }
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the hidden file beside final_path. False with a one-line reason when the final
    // name may not be replaced (why_not_replaceable) or the directory takes no new file.
    bool create(const std::filesystem::path& final_path, std::string* error);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // write_fully() on the hidden file; a refusal is remembered (ok()).
    std::size_t write(const void* data, std::size_t n, int* error_number = nullptr);
    // write() of all n bytes, else false with a reason.
    bool write_all(const void* data, std::size_t n, std::string* error = nullptr);
    bool write_at(std::uint64_t offset, const void* data, std::size_t n,
                  std::string* error = nullptr);
    bool ok() const { return !failed_; }

    // Closes the file, checking the close, and renames it over the final name (or, with
    // replace false, only where the final name is still free). On failure the hidden file is
    // removed and the final name keeps what it had. With flush, the file is put on the disk
    // before the rename and the folder's entries after it, so that a crash leaves the name
    // with the old file or the whole new one.
    bool commit(std::string* error, bool replace = true, bool flush = false);
    // Closes and removes the hidden file. Safe to call at any time, more than once.
    void abandon();

    const std::filesystem::path& final_path() const { return final_; }
    const std::filesystem::path& hidden_path() const { return hidden_; }

private:
    std::string reason(const std::string& what, int error_number) const;
    bool rename_if_free();
    int fd_ = -1;
    bool failed_ = false;
    bool final_was_free_ = false;  // nothing stood under the final name at create()
    std::filesystem::path final_, hidden_;
};
