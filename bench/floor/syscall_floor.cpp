// bench/floor/syscall_floor.cpp — the file system's floor for a picture sequence: the same
// system calls frameget makes to save each picture, with nothing else, for given file sizes.
//
//   frameget_floor [--minimal | --fsync] DIR SIZE...
//
// Writes one file per SIZE into DIR (an existing, empty folder) and prints the seconds it
// took. By default each picture is saved as frameget saves the pictures of a sequence: a
// look at the folder, a look at the name, a hidden file beside it opened exclusively, three
// writes (header, image data, palette), close, a rename that replaces nothing and a last
// look at the folder; the first file is flushed before its rename and the folder after it,
// and the file system is synced once at the end. --minimal: open, one write, close, rename,
// nothing flushed. --fsync: every file flushed as the first is. Exits 1 on a failed call.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "frameget_floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    bool minimal = false, sync_each = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--minimal") == 0)
            minimal = true;
        else if (std::strcmp(argv[i], "--fsync") == 0)
            sync_each = true;
        else
            break;
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: frameget_floor [--minimal | --fsync] DIR SIZE...\n");
        return 64;
    }
    const std::string dir = argv[i++];
    std::vector<std::size_t> sizes;
    for (; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    std::vector<unsigned char> bytes(1 << 20, 0x2F);
    const auto sync_folder = [&] {
        const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0 || ::fsync(d) != 0) fail("fsync", dir);
        ::close(d);
    };

    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t n = 0; n < sizes.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "BENCH%03zu.PCX", n % 1000);
        const std::string final_path = dir + "/" + name;
        const std::string hidden = dir + "/." + name + ".part";
        const std::size_t size = sizes[n] < bytes.size() ? sizes[n] : bytes.size();
        struct stat st;
        if (!minimal) {
            if (::stat(dir.c_str(), &st) != 0) fail("stat", dir);
            if (::lstat(final_path.c_str(), &st) == 0) fail("exists:", final_path);
        }
        const int flags = minimal ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC
                                  : O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        const int fd = ::open(hidden.c_str(), flags, 0666);
        if (fd < 0) fail("open", hidden);
        if (minimal) {
            if (::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
                fail("write", hidden);
        } else {
            const std::size_t head = size < 128 ? size : 128;
            const std::size_t tail = size - head < 769 ? size - head : 769;
            for (const std::size_t part : {head, size - head - tail, tail})
                if (::write(fd, bytes.data(), part) != static_cast<ssize_t>(part))
                    fail("write", hidden);
        }
        const bool flush = !minimal && (sync_each || n == 0);
        if (flush && ::fsync(fd) != 0) fail("fsync", hidden);
        if (::close(fd) != 0) fail("close", hidden);
        if (minimal) {
            if (::rename(hidden.c_str(), final_path.c_str()) != 0) fail("rename", final_path);
        } else if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, final_path.c_str(),
                               RENAME_NOREPLACE) != 0) {
            fail("rename", final_path);
        }
        if (flush) sync_folder();
        if (!minimal && ::stat(dir.c_str(), &st) != 0) fail("stat", dir);
    }
    if (!minimal && !sync_each) {
        const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0 || ::syncfs(d) != 0 || ::fsync(d) != 0) fail("syncfs", dir);
        ::close(d);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.6f\n", s);
    return 0;
}
