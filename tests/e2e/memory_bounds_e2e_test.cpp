// Small inputs that claim much stay small in memory: still pictures that decode to 64
// megapixels, a 64 MiB script, a 1 MB `type` line. The peak resident size of the frameget
// process is read from the kernel (wait4) and held to bounds far above what it takes, so the
// check cannot flake (64 MB here is 64,000,000 bytes); under a sanitizer, whose shadow memory
// dwarfs these figures, only the runs are checked. The figures themselves are printed for the
// record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/jpeg_file.h"
#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

struct Measured {
    int status = -1;
    long peak_kib = 0;
    std::string err;
};

const char* const gnu_time = "/usr/bin/time";

// frameget run in dir with these arguments, its exit status and peak resident size.
Measured measure(const ScratchDir& dir, const std::vector<std::string>& args)
{
    const fs::path err = dir / ".stderr";
    const fs::path peak = dir / ".peak";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(e, 2);
        std::vector<std::string> copy = args;
        copy.insert(copy.begin(),
                    {gnu_time, "-q", "-f", "%M", "-o", peak.string(), FRAMEGET_BINARY});
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Measured m;
    int status = 0;
    ::waitpid(pid, &status, 0);
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.peak_kib = std::atol(read_file(peak).c_str());
    m.err = read_file(err);
    return m;
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A blank 1-bit grey PNG of side x side (8 KB for 8192: deflate packs the zero rows tight).
std::vector<std::uint8_t> blank_png(std::uint32_t side)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, side);
    put32(ihdr, side);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});  // 1 bit, grey, deflate, no filter, no interlace
    chunk(out, "IHDR", ihdr);
    const std::vector<std::uint8_t> raw(std::size_t(side) * (side / 8 + 1), 0);
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packed_size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// A blank 1-bit BMP of side x side (8 MB for 8192), two palette entries.
std::vector<std::uint8_t> blank_bmp(std::uint32_t side)
{
    const std::uint32_t stride = (side + 31) / 32 * 4, offset = 14 + 40 + 8;
    std::vector<std::uint8_t> out(offset + std::size_t(stride) * side, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<std::uint32_t>(out.size()));
    put(10, offset);
    put(14, 40);
    put(18, side);
    put(22, side);
    put(26, 1 | 1 << 16);  // one plane, 1 bit a pixel
    put(58, 0xFFFFFF);     // the second colour white
    return out;
}

// A blank grey JPEG of side x side, baseline or progressive, with `comments` bytes of
// comment segments after its start.
std::vector<std::uint8_t> blank_jpeg(int side, bool progressive, std::size_t comments)
{
    return jpeg_file(side, side, 1, [side](int, std::uint8_t* row) { std::fill_n(row, side, 128); },
                     {.progressive = progressive, .comment_bytes = comments});
}

std::string data_dir_arg()
{
    return std::string("--data-dir=") + FRAMEGET_DATA_DIR;
}

}  // namespace

// Pictures of 64 megapixels in small files, each read a row at a time or refused: under 64 MB
// at the peak. The first three are shown; the progressive one would need its coefficients
// whole, more than a still may take, and is refused with a reason.
TEST(MemoryBoundsE2E, StillPicturesOf64MegapixelsStayUnder64MB)
{
    if (!fs::exists(gnu_time)) GTEST_SKIP() << "GNU time is in tools/dev's packages";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int status;
    };
    const Case cases[] = {
        {"blank.png", blank_png(8192), 0},
        {"blank.bmp", blank_bmp(8192), 0},
        {"baseline.jpg", blank_jpeg(8192, false, 0), 0},
        {"padded.jpg", blank_jpeg(8192, true, 20'000), 66},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        write_bytes(dir / c.name, c.bytes);
        std::ofstream(dir / "script.txt") << "wait 500ms\nkey esc\nwait 1s\n";
        const Measured m = measure(dir, {"--headless", "--script", "script.txt", data_dir_arg(),
                                         "-s", std::string("image:") + c.name});
        std::printf("%s: %zu bytes, peak resident %ld KiB, exit %d\n", c.name, c.bytes.size(),
                    m.peak_kib, m.status);
        EXPECT_EQ(m.status, c.status) << c.name << ": " << m.err;
        if (!sanitized) {
            EXPECT_LT(m.peak_kib, 62'500) << c.name;
        }
    }
}

// A 64 MiB script is kept as its text, its events made as they are played: under 200 MB at
// the peak. A 1 MB `type` line likewise: under 32 MB.
TEST(MemoryBoundsE2E, ScriptsCostLittleMoreThanTheirText)
{
    if (!fs::exists(gnu_time)) GTEST_SKIP() << "GNU time is in tools/dev's packages";
    struct Case {
        const char* what;
        std::string text;
        long bound_kib;
    };
    std::string clicks = "wait 500ms\nkey esc\nwait 1s\n";
    while (clicks.size() + 11 <= (64u << 20)) clicks += "click left\n";
    const Case cases[] = {
        {"64 MiB of clicks", clicks, 195'312},
        {"a 1 MB type line",
         "wait 500ms\nkey esc\nwait 1s\ntype " + std::string(1'000'000, 'a') + "\n", 31'250},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << c.text;
        const Measured m = measure(dir, {"--headless", "--script", "script.txt", data_dir_arg()});
        std::printf("%s: %zu bytes, peak resident %ld KiB, exit %d\n", c.what, c.text.size(),
                    m.peak_kib, m.status);
        EXPECT_EQ(m.status, 0) << c.what << ": " << m.err;
        if (!sanitized) {
            EXPECT_LT(m.peak_kib, c.bound_kib) << c.what;
        }
    }
}
