// platform/machine/dos_files.cpp — name checks, case-blind lookup and the handle calls.
#include "platform/machine/dos_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

bool allowed_name_char(unsigned char c)
{
    if (c >= 0x80) return true;  // the extended characters DOS accepts in names
    if (std::isalnum(c)) return true;
    static const std::string_view extra = "!#$%&'()-@^_`{}~";
    return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A host refusal as a picture's failure is told.
std::string write_refusal(int error_number)
{
    if (error_number == EFBIG) return "file size limit reached";
    if (error_number == ENOSPC || error_number == 0) return "the disk is full";
    return std::strerror(error_number);
}

std::string name_refusal(DosError error)
{
    if (error == DosError::path_not_found) return "not a DOS file name (no folder or drive)";
    if (error == DosError::access_denied) return "the name of a DOS device, not a file";
    return "not a DOS file name";
}

}  // namespace

// Changed on purpose [dos-names]: only valid 8.3 names in the current directory; no path, drive or
// device.
std::optional<DosError> check_dos_name(const std::string& name)
{
    if (name.empty()) return DosError::file_not_found;
    for (unsigned char c : name)
        if (c == '\\' || c == '/' || c == ':') return DosError::path_not_found;
    const auto dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return DosError::file_not_found;
    if (ext.find('.') != std::string::npos) return DosError::file_not_found;
    for (unsigned char c : base + ext)
        if (!allowed_name_char(c)) return DosError::file_not_found;
    static const std::array<std::string_view, 12> devices = {"CON",  "PRN",  "AUX",  "NUL",
                                                             "COM1", "COM2", "COM3", "COM4",
                                                             "LPT1", "LPT2", "LPT3", "CLOCK$"};
    const std::string ubase = upper(base);
    if (std::find(devices.begin(), devices.end(), ubase) != devices.end())
        return DosError::access_denied;
    return std::nullopt;
}

DosFiles::DosFiles(std::filesystem::path current_dir, std::filesystem::path data_dir,
                   std::uint8_t dos_major, std::vector<std::string> data_files)
    : current_dir_(std::move(current_dir)), data_dir_(std::move(data_dir)), dos_major_(dos_major),
      data_files_(std::move(data_files)), current_listing_(current_dir_), data_listing_(data_dir_)
{
}

bool DosFiles::data_files_here() const
{
    return std::any_of(data_files_.begin(), data_files_.end(), [&](const std::string& f) {
        return find(current_dir_, f, true).has_value();
    });
}

const std::filesystem::path& DosFiles::data_files_folder() const
{
    return data_files_here() || data_dir_.empty() ? current_dir_ : data_dir_;
}

// Changed on purpose [data-pair]: APPEND took each file where it found it, so a menu picture here
// and the folder's sprite library made a pair neither shipped; the data files now come as a set.
bool DosFiles::may_fall_back(const std::string& name) const
{
    const std::string want = upper(name);
    const bool in_set = std::any_of(data_files_.begin(), data_files_.end(),
                                    [&](const std::string& f) { return upper(f) == want; });
    return !in_set || !data_files_here();
}

DosFiles::~DosFiles()
{
    abandon_open_files();
    if (sync_pending_) sync_file_system(current_dir_);
}

void DosFiles::sync_if_run_over()
{
    if (!sync_pending_ || !clock_ || clock_->now_clocks() - last_save_clock_ < save_run_gap_clocks)
        return;
    sync_pending_ = false;
    sync_file_system(current_dir_);
}

void DosFiles::abandon_open_files()
{
    for (Handle& h : handles_) {
        if (h.fd >= 0 && !h.output.is_open()) ::close(h.fd);
        h = Handle{};  // an output is abandoned as it goes
    }
}

DirectoryListing* DosFiles::listing_of(const std::filesystem::path& dir) const
{
    if (dir == current_dir_) return &current_listing_;
    if (dir == data_dir_) return &data_listing_;
    return nullptr;
}

std::optional<std::filesystem::path>
DosFiles::find(const std::filesystem::path& dir, const std::string& name, bool regular_only) const
{
    if (DirectoryListing* listing = listing_of(dir)) return listing->find(name, regular_only);
    return DirectoryListing(dir).find(name, regular_only);
}

int DosFiles::allocate(Handle handle)
{
    for (int i = first_handle; i < handle_count; ++i) {
        if (handles_[i].fd < 0) {
            handles_[i] = std::move(handle);
            return i;
        }
    }
    return -1;
}

DosFiles::Handle* DosFiles::lookup(std::uint16_t handle)
{
    if (handle < first_handle || handle >= handle_count || handles_[handle].fd < 0) return nullptr;
    return &handles_[handle];
}

int DosFiles::open_count() const
{
    return static_cast<int>(std::count_if(std::begin(handles_), std::end(handles_),
                                          [](const Handle& h) { return h.fd >= 0; }));
}

void DosFiles::tell_failure(const std::string& name, const std::string& reason)
{
    if (failed_observer_) failed_observer_(name, reason);
}

void DosFiles::tell_failure(Handle& h, const std::string& reason)
{
    if (h.told) return;
    h.told = true;
    tell_failure(h.name, reason);
}

std::uint16_t DosFiles::create(const std::string& name, std::uint16_t attributes, DosError& error)
{
    error = DosError::none;
    if (auto bad = check_dos_name(name)) {
        error = *bad == DosError::file_not_found ? DosError::path_not_found : *bad;
        tell_failure(name, name_refusal(*bad));
        return 0;
    }
    if (faults_.refuse_create || (attributes & 0x18)) {  // volume labels, directories: refused
        error = DosError::access_denied;
        tell_failure(name, "the disk refused it");
        return 0;
    }
    if (open_count() >= handle_count - first_handle) {
        error = DosError::too_many_open_files;
        tell_failure(name, "too many open files");
        return 0;
    }
    // Changed on purpose [write-beside]: DOS emptied the old file at once; here the new one is
    // written beside it and replaces it at close only if every write took all its bytes.
    const auto existing = find(current_dir_, name, false);
    if (existing) {
        // A FIFO, device, socket, directory or link of that name is
        // refused as DOS refuses a name, never written through or waited on.
        if (const std::string why = why_not_replaceable(*existing); !why.empty()) {
            error = DosError::access_denied;
            tell_failure(name, "it " + why);
            return 0;
        }
    }
    Handle h;
    // The directory as the lookup just saw it; the file beside (under no DOS name) and its
    // rename at close are one change of ours, looked at once when it is done.
    const auto before = current_listing_.last_seen();
    const bool made = h.output.create(existing.value_or(current_dir_ / upper(name)), nullptr);
    const int create_errno = errno;
    if (!made) {
        current_listing_.changed_by_us(before);
        error = DosError::access_denied;
        tell_failure(name, std::string("cannot create it: ") + std::strerror(create_errno));
        return 0;
    }
    current_listing_.own_change_begun(before);
    h.fd = h.output.fd();
    h.writable = true;
    h.replaces = existing.has_value();
    h.name = name;
    return static_cast<std::uint16_t>(allocate(std::move(h)));
}

std::uint16_t DosFiles::open(const std::string& name, std::uint8_t mode, DosError& error)
{
    error = DosError::none;
    const int access = mode & 3;
    if (access == 3 || (dos_major_ < 3 && mode > 2)) {
        error = DosError::invalid_access;
        return 0;
    }
    if (auto bad = check_dos_name(name)) {
        error = *bad;
        return 0;
    }
    if (faults_.refuse_open) {
        error = DosError::file_not_found;
        return 0;
    }
    auto path = find(current_dir_, name, true);
    if (!path && access == 0 && !data_dir_.empty() && may_fall_back(name))
        path = find(data_dir_, name, true);
    if (!path) {
        error = DosError::file_not_found;
        return 0;
    }
    if (open_count() >= handle_count - first_handle) {
        error = DosError::too_many_open_files;
        return 0;
    }
    // Only a regular file is opened, and never waited on (a FIFO put in
    // its place after the lookup is refused too).
    const int fd = open_regular_file(*path, access != 0);
    if (fd < 0) {
        error = DosError::access_denied;
        return 0;
    }
    Handle h;
    h.fd = fd;
    h.writable = access != 0;
    return static_cast<std::uint16_t>(allocate(std::move(h)));
}

std::uint16_t DosFiles::read(std::uint16_t handle, std::uint8_t* dest, std::uint16_t count,
                             DosError& error)
{
    error = DosError::none;
    Handle* h = lookup(handle);
    if (!h) {
        error = DosError::invalid_handle;
        return 0;
    }
    if (faults_.fail_read) {
        error = DosError::access_denied;
        return 0;
    }
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(h->fd, dest + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = DosError::access_denied;
            return 0;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::uint16_t>(done);
}

std::uint16_t DosFiles::write(std::uint16_t handle, const std::uint8_t* src, std::uint16_t count,
                              DosError& error)
{
    error = DosError::none;
    Handle* h = lookup(handle);
    if (!h) {
        error = DosError::invalid_handle;
        return 0;
    }
    if (!h->writable) {
        error = DosError::access_denied;
        return 0;
    }
    if (faults_.fail_write_number >= 0 && faults_.fail_write_number-- == 0) {
        h->complete = false;
        error = DosError::write_fault;
        if (h->output.is_open()) tell_failure(*h, "write fault");
        return 0;
    }
    std::size_t want = count;
    if (faults_.disk_free_bytes) want = std::min<std::uint64_t>(want, *faults_.disk_free_bytes);
    int why = 0;
    const std::size_t done = write_fully(h->fd, src, want, &why);
    if (faults_.disk_free_bytes) *faults_.disk_free_bytes -= done;
    if (done < count) {
        h->complete = false;
        if (h->output.is_open()) tell_failure(*h, write_refusal(done < want ? why : ENOSPC));
    }
    // A full disk is a short count, as DOS reports it; any other refusal is an error.
    if (done < want && why != ENOSPC) {
        error = DosError::write_fault;
        return 0;
    }
    return static_cast<std::uint16_t>(done);
}

void DosFiles::seek(std::uint16_t handle, std::uint32_t position, DosError& error)
{
    error = DosError::none;
    Handle* h = lookup(handle);
    if (!h) {
        error = DosError::invalid_handle;
        return;
    }
    if (faults_.fail_seek || ::lseek(h->fd, static_cast<off_t>(position), SEEK_SET) < 0)
        error = DosError::access_denied;
}

void DosFiles::close(std::uint16_t handle, DosError& error)
{
    error = DosError::none;
    Handle* h = lookup(handle);
    if (!h) {
        error = DosError::invalid_handle;
        return;
    }
    const bool injected = faults_.fail_close;
    if (!h->output.is_open()) {
        const int rc = ::close(h->fd);
        *h = Handle{};
        if (injected || rc < 0) error = DosError::access_denied;
        return;
    }
    // A file is put under its name only when complete: a name that held a picture keeps it
    // whole, and a new name is left free.
    // Changed on purpose [write-beside]: DOS left the cut file under its name, a picture that looks
    // whole.
    const bool complete = h->complete && !injected;
    bool failed = injected;
    bool saved = false;
    const std::filesystem::path final_path = h->output.final_path();
    const bool own = current_listing_.own_change_pending();
    const auto before = own ? DirectoryListing::Stamp{} : current_listing_.stamp();
    const auto done = [&](const std::string& added) {
        if (own)
            current_listing_.own_change_done(added);
        else
            current_listing_.changed_by_us(before, added);
    };
    // Changed on purpose [save-flush]: DOS wrote a save out when its buffers filled; here a save is
    // on the disk before its name is (the file flushed before the rename, the folder after it).
    // Saves that follow one another within a second of machine time (a sequence) are not flushed
    // each; their file system is synced once the run of them is over.
    const std::uint64_t now = clock_ ? clock_->now_clocks() : 0;
    const bool in_run = saved_before_ && now - last_save_clock_ < save_run_gap_clocks;
    std::string why;
    if (!complete) {
        h->output.abandon();
        done("");
        tell_failure(*h, "the file could not be closed");
    } else if (h->output.commit(&why, true, !in_run)) {
        saved = true;
        done(final_path.filename().string());
        if (in_run) sync_pending_ = true;
        saved_before_ = true;
        last_save_clock_ = now;
    } else {
        failed = true;
        current_listing_.forget();
        const std::string prefix = final_path.string() + ": ";
        if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
        tell_failure(*h, why);
    }
    *h = Handle{};
    if (failed) error = DosError::access_denied;
    if (saved && saved_observer_) saved_observer_(final_path);
}
