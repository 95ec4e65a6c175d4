// platform/machine/dir_listing.h — one directory's names, read once and kept while the
// directory's change stamp shows no other change, for case-blind lookups.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class DirectoryListing {
public:
    explicit DirectoryListing(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The first entry (in the directory's own order) whose name matches case-blind;
    // regular_only passes over anything that is not a regular file. Reads the directory
    // again whenever its stamp has changed since it was read.
    std::optional<std::filesystem::path> find(const std::string& name, bool regular_only);

    // The directory's stamp, taken before a change this process makes to it.
    struct Stamp {
        bool ok = false;
        dev_t dev = 0;
        ino_t ino = 0;
        timespec mtime{};
        bool operator==(const Stamp& o) const;
    };
    Stamp stamp() const;
    // After such a change: when nothing else had changed the directory since it was read,
    // the listing stays (with `added`, a name that now exists, put in), else it is read
    // again at the next lookup.
    void changed_by_us(const Stamp& before, const std::string& added = {});
    void forget() { valid_ = false; }

    // The stamp the last lookup saw, without a new look at the directory.
    const Stamp& last_seen() const { return seen_; }
    // A change of our own in two steps with no lookup between (a file made beside a name,
    // then renamed into it), begun when the directory stood at `before`: one look at the
    // directory when it is done instead of one after each step. A lookup in between reads
    // the directory again.
    void own_change_begun(const Stamp& before);
    bool own_change_pending() const { return pending_; }
    void own_change_done(const std::string& added = {});

private:
    void read_names();
    void put_in(const std::string& added);

    std::filesystem::path dir_;
    bool valid_ = false;
    bool pending_ = false;  // own_change_begun() without own_change_done() yet
    Stamp read_at_, seen_;
    std::unordered_map<std::string, std::vector<std::string>> names_by_upper_;
};
