// A Y4M stream is believed only as far as its bytes go: a header claiming a huge frame costs
// no memory until the frame's bytes come, from a file or from a pipe.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/camera_sources.h"

namespace {

long peak_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(Y4mBounds, AHugeFrameThatNeverComesIsRefusedWithoutTakingItsSize)
{
    // 16,384 x 4,096 in 4:4:4 is 201 MB a frame; 100 bytes of it follow.
    const std::string stream =
        "YUV4MPEG2 W16384 H4096 F25:1 C444\nFRAME\n" + std::string(100, '\x80');
    for (const bool pipe : {false, true}) {
        // In a child, so that its peak memory is its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int fd = -1;
            if (pipe) {
                int p[2];
                if (::pipe(p) != 0) ::_exit(10);
                if (::write(p[1], stream.data(), stream.size()) != ssize_t(stream.size()))
                    ::_exit(10);
                ::close(p[1]);
                fd = p[0];
            } else {
                fd = ::memfd_create("big.y4m", 0);
                if (fd < 0 || ::write(fd, stream.data(), stream.size()) != ssize_t(stream.size()) ||
                    ::lseek(fd, 0, SEEK_SET) != 0)
                    ::_exit(10);
            }
            const long before = peak_kb();
            try {
                open_y4m_camera(fd, "");
                ::_exit(11);  // opened: wrong
            } catch (const CameraError& e) {
                if (std::string(e.what()) != "the stream holds no complete frame") ::_exit(12);
            }
            ::_exit(peak_kb() - before < 50 * 1024 ? 0 : 13);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << (pipe ? "pipe" : "file") << ": 11 opened, 12 another reason, 13 took the memory";
    }
}

}  // namespace
