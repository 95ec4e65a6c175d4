// tests/fuzz/fuzz_y4m_reader.cpp — any bytes as a YUV4MPEG2 stream, from a file, from a pipe
// read on demand or from a live pipe: the camera opens or refuses with a reason, and grabs
// at several machine times through each filter give frames; a recording gives the same frame
// again for the same time and filter (from a file or a pipe read on demand).
// The first 10 bytes choose: the source kind and how many grabs (three, two or one), then
// the grabs, each (2-byte time in units of 1/50 s, filter). The rest is the stream. A grab
// scales a whole frame, most of an input's cost, so fewer of them leave more runs for the
// stream's own paths.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/camera_sources.h"

namespace {

// A file in memory holding the stream, or the read end of a pipe that holds all of it.
// The file is the process's one, written over and cut to each input's length: a camera
// reads its own duplicate of it, and is gone before the next input.
int stream_fd(bool pipe, const std::uint8_t* data, std::size_t size)
{
    if (!pipe) {
        static const int fd = ::memfd_create("fuzz.y4m", MFD_CLOEXEC);
        if (fd < 0 || (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) ||
            ::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
            std::abort();
        return fd;
    }
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) std::abort();
    // Made larger (which costs the kernel a larger ring) only for an input that needs it.
    const int room = ::fcntl(p[1], F_GETPIPE_SZ);
    if (room < static_cast<int>(size) &&
        ::fcntl(p[1], F_SETPIPE_SZ, 1 << 20) < static_cast<int>(size)) {
        // The pipe cannot hold it all: this input is of no use as a pipe.
        ::close(p[0]), ::close(p[1]);
        return -1;
    }
    if (size && ::write(p[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(p[1]);
    return p[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 10) return 0;
    const int kind = data[0] % 3;           // 0 a file, 1 a pipe read on demand, 2 a live pipe
    const int grabs = 3 - data[0] / 3 % 3;  // the seeds' 0 to 2: all three
    const int fd = stream_fd(kind != 0, data + 10, size - 10);
    if (fd < 0) return 0;
    std::unique_ptr<Y4mStream> camera;
    try {
        const Y4mPace pace[] = {Y4mPace::by_kind, Y4mPace::on_demand, Y4mPace::live};
        camera = open_y4m_stream(fd, "fuzz", pace[kind]);
    } catch (const CameraError&) {
        if (kind != 0) ::close(fd);
        return 0;
    }
    if (kind != 0) ::close(fd);
    static CameraFrame frame, again;
    for (int g = 0; g < grabs; ++g) {
        const std::uint64_t clock =
            (std::uint64_t{data[1 + 3 * g]} << 8 | data[2 + 3 * g]) * (1'193'182 / 50);
        const auto filter = static_cast<Filter>(data[3 + 3 * g] & 3);
        camera->grab(clock, filter, frame);
    }
    if (kind != 2) {  // a recording shows the same frame again at the last grab's time
        const std::uint8_t* last = data + 1 + 3 * (grabs - 1);
        const std::uint64_t clock = (std::uint64_t{last[0]} << 8 | last[1]) * (1'193'182 / 50);
        camera->grab(clock, static_cast<Filter>(last[2] & 3), again);
        if (frame != again) std::abort();
    }
    return 0;
}
