// platform/machine/dos_files.h — DOS file handles over host files in the current directory.
// Only valid DOS 8.3 names are accepted, so no name the program is given can reach outside
// the current directory; matching an existing file ignores case; a read-only open that finds
// nothing here also looks in the data folder, as DOS's APPEND did, taking the data files as
// one set, so a run never mixes a file of the current directory with one of the folder.
// Only regular files are opened; a created file is written beside its name and put in
// place when it is closed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/dir_listing.h"
#include "platform/machine/memory.h"
#include "util/host_file.h"

enum class DosError : std::uint16_t {
    none = 0,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    invalid_access = 12,
    write_fault = 29,
};

// Faults a test or a soak run can inject; each is checked at the call it names.
struct DosFaults {
    bool refuse_create = false;
    bool refuse_open = false;
    bool fail_read = false;
    bool fail_seek = false;
    bool fail_close = false;
    int fail_write_number = -1;                    // the n-th write call from now (0 = next) fails
    std::optional<std::uint64_t> disk_free_bytes;  // writes beyond it come out short
};

// Why a name is not a DOS file name, or nothing when it is one.
std::optional<DosError> check_dos_name(const std::string& name);

class DosFiles {
public:
    static constexpr int first_handle = 5;  // 0 to 4 are the standard devices
    static constexpr int handle_count = 20;

    // dos_major: below 3, open modes know only the access bits (sharing came with DOS 3).
    // data_files: served from the data folder only while the current directory holds none
    // of them; other names (or all, when the list is empty) fall back on their own.
    DosFiles(std::filesystem::path current_dir, std::filesystem::path data_dir,
             std::uint8_t dos_major = 6, std::vector<std::string> data_files = {});
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // Each returns the handle or count, or the DOS error.
    std::uint16_t create(const std::string& name, std::uint16_t attributes, DosError& error);
    std::uint16_t open(const std::string& name, std::uint8_t mode, DosError& error);
    std::uint16_t read(std::uint16_t handle, std::uint8_t* dest, std::uint16_t count,
                       DosError& error);
    std::uint16_t write(std::uint16_t handle, const std::uint8_t* src, std::uint16_t count,
                        DosError& error);
    void seek(std::uint16_t handle, std::uint32_t position, DosError& error);
    void close(std::uint16_t handle, DosError& error);

    int open_count() const;
    // Closes every handle the program left open; a file being created is removed and its
    // name keeps what it had (a run that ended part way through a save).
    void abandon_open_files();
    // Called when a file made by create() has been closed with every write complete and
    // stands under its final host path (a save the program finished).
    void set_saved_observer(std::function<void(const std::filesystem::path&)> observer)
    {
        saved_observer_ = std::move(observer);
    }
    // Called once for each file the program tried to create and could not write whole: the
    // name it gave and a short reason ("file size limit reached", "it is read-only").
    void set_failed_observer(std::function<void(const std::string&, const std::string&)> observer)
    {
        failed_observer_ = std::move(observer);
    }
    // Where the data files are read from now: the current directory when it holds any of
    // them, else the data folder.
    const std::filesystem::path& data_files_folder() const;
    DosFaults& faults() { return faults_; }
    // The clock that tells saves in a sequence from single ones (none: every save a single).
    void set_clock(const MachineClock* clock) { clock_ = clock; }
    // Once a run of saves is over (a second of machine time without one), the file system
    // they went to is synced; the machine asks at the top of the program's polling loops.
    void sync_if_run_over();
    bool sync_pending() const { return sync_pending_; }
    // Saves closer together than this are a run, flushed once at its end.
    static constexpr std::uint64_t save_run_gap_clocks = pit_input_hz;
    const std::filesystem::path& current_dir() const { return current_dir_; }

private:
    // The entry of that name, case-blind; regular_only passes over anything else.
    std::optional<std::filesystem::path> find(const std::filesystem::path& dir,
                                              const std::string& name, bool regular_only) const;
    DirectoryListing* listing_of(const std::filesystem::path& dir) const;
    bool data_files_here() const;
    bool may_fall_back(const std::string& name) const;
    struct Handle {
        int fd = -1;
        bool writable = false;
        OutputFile output;      // a created file, until it is closed
        bool replaces = false;  // its name held a file before
        bool complete = true;   // every write so far took all its bytes
        std::string name;       // as the program gave it, for a failure's line
        bool told = false;      // its failure has been told
    };
    void tell_failure(const std::string& name, const std::string& reason);
    void tell_failure(Handle& h, const std::string& reason);
    int allocate(Handle handle);
    Handle* lookup(std::uint16_t handle);

    std::filesystem::path current_dir_, data_dir_;
    std::uint8_t dos_major_;
    std::vector<std::string> data_files_;
    Handle handles_[handle_count];
    DosFaults faults_;
    std::function<void(const std::filesystem::path&)> saved_observer_;
    std::function<void(const std::string&, const std::string&)> failed_observer_;
    const MachineClock* clock_ = nullptr;
    bool saved_before_ = false, sync_pending_ = false;
    std::uint64_t last_save_clock_ = 0;
    // Kept listings of the two folders the program looks in, so a sequence of a thousand
    // pictures does not read a growing directory a thousand times.
    mutable DirectoryListing current_listing_, data_listing_;
};
