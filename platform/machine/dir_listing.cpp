// platform/machine/dir_listing.cpp — the kept listing of one directory.
//
// A directory's change time moves with every entry made, renamed or removed in it, so a
// listing read at one stamp stays true while the stamp stays. Our own changes keep it
// (they are put in); anyone else's make it be read again.
#include "platform/machine/dir_listing.h"

#include <dirent.h>

#include <cctype>

namespace {

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 0x7F may be; hence the
    // cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool DirectoryListing::Stamp::operator==(const Stamp& o) const
{
    // Two failed stamps do not compare equal, so a directory that cannot be looked at never passes
    // for unchanged.
    return ok && o.ok && dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
}

DirectoryListing::Stamp DirectoryListing::stamp() const
{
    struct stat st;
    Stamp s;
    if (::stat(dir_.c_str(), &st) != 0) return s;
    s.ok = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.mtime = st.st_mtim;
    return s;
}

void DirectoryListing::read_names()
{
    names_by_upper_.clear();
    valid_ = false;
    pending_ = false;
    // Stamped before the names are read, so that a change made during the reading does not hide
    // behind a newer stamp.
    read_at_ = seen_ = stamp();
    if (!read_at_.ok) return;
    DIR* d = ::opendir(dir_.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Names that differ only in case share one key, as Pic.dat and PIC.DAT do, in the order
        // readdir gave them.
        names_by_upper_[upper(name)].push_back(name);
    }
    ::closedir(d);
    valid_ = true;
}

std::optional<std::filesystem::path> DirectoryListing::find(const std::string& name,
                                                            bool regular_only)
{
    if (!valid_ || pending_ || !((seen_ = stamp()) == read_at_)) read_names();
    if (!valid_) return std::nullopt;
    const auto it = names_by_upper_.find(upper(name));
    if (it == names_by_upper_.end()) return std::nullopt;
    for (const std::string& actual : it->second) {
        std::filesystem::path path = dir_ / actual;
        std::error_code ec;
        // With ec given, a failed check does not throw; the entry is passed over.
        if (regular_only && !std::filesystem::is_regular_file(path, ec)) continue;
        return path;
    }
    return std::nullopt;
}

void DirectoryListing::changed_by_us(const Stamp& before, const std::string& added)
{
    if (!valid_ || !(before == read_at_)) {
        valid_ = false;
        return;
    }
    // Takes the stamp our change left, or the next lookup would mistake it for someone else's and
    // read again.
    read_at_ = seen_ = stamp();
    put_in(added);
}

void DirectoryListing::own_change_begun(const Stamp& before)
{
    if (!valid_ || !(before == read_at_)) {
        valid_ = false;
        return;
    }
    pending_ = true;
}

void DirectoryListing::own_change_done(const std::string& added)
{
    // A lookup in between clears pending_ by reading the directory again, and that newer listing
    // must not be restamped here.
    if (!pending_) return;
    pending_ = false;
    read_at_ = seen_ = stamp();
    put_in(added);
}

void DirectoryListing::put_in(const std::string& added)
{
    if (added.empty()) return;
    auto& names = names_by_upper_[upper(added)];
    // A file saved over an existing name is listed already.
    for (const std::string& n : names)
        if (n == added) return;
    names.push_back(added);
}
