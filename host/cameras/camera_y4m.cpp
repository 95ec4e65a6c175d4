// host/cameras/camera_y4m.cpp — a YUV4MPEG2 stream as a camera.
//
// A regular file is a recording: frame k belongs to machine time k / frame rate, a grab
// shows the frame of its time and the last frame stays once the file ends, so a run with
// the same file and script always sees the same pictures. A pipe or FIFO is live: a thread
// reads it as fast as it comes and a grab takes the newest complete frame; when the stream
// ends or breaks off, the last complete frame stays. A pipe from a program that decodes a
// recording (the video: camera's ffmpeg) is read on demand instead, frame by frame as
// machine time reaches each, so it plays as a file does.
//
// 8-bit 4:2:0 (any chroma siting), 4:2:2, 4:4:4 and mono; studio range unless the header
// says XCOLORRANGE=FULL; colour through BT.601.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/cameras/camera_sources.h"
#include "platform/devices/frame_scaler.h"
#include "platform/machine/clock.h"
#include "util/stop_request.h"

namespace {

constexpr std::size_t max_line = 4096;
constexpr int max_side = 1 << 14;
// A live stream that never delivers ends the run instead of hanging.
constexpr int first_frame_timeout_ms = 15'000;

// Machine time times a frame rate needs more than 64 bits.
__extension__ typedef unsigned __int128 wide;

enum class Chroma { c420, c422, c444, mono };

struct Y4mFormat {
    int width = 0, height = 0;
    Chroma chroma = Chroma::c420;
    bool full_range = false;
    std::uint64_t rate_num = 25, rate_den = 1;  // frames per second
    int chroma_width = 0, chroma_height = 0;
    std::size_t frame_bytes = 0;
};

// A reason, after the stream's name when it has one.
CameraError stream_error(const std::string& name, const std::string& why)
{
    return CameraError(name.empty() ? why : name + ": " + why);
}

std::optional<long long> to_number(const std::string& s)
{
    if (s.empty() || s.size() > 9) return std::nullopt;
    long long v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The stream header line, without its newline; throws CameraError with `name` on a fault.
Y4mFormat parse_header(const std::string& line, const std::string& name)
{
    auto bad = [&](const std::string& why) { return stream_error(name, why); };
    if (line.compare(0, 10, "YUV4MPEG2 ") != 0 && line != "YUV4MPEG2")
        throw bad("not a YUV4MPEG2 stream");
    Y4mFormat f;
    std::size_t pos = 9;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (end == pos) break;
        const std::string tok = line.substr(pos, end - pos);
        pos = end;
        const std::string val = tok.substr(1);
        switch (tok[0]) {
        case 'W':
        case 'H': {
            const auto v = to_number(val);
            if (!v || *v <= 0 || *v > max_side) throw bad("bad frame size " + tok);
            (tok[0] == 'W' ? f.width : f.height) = static_cast<int>(*v);
            break;
        }
        case 'F': {
            const std::size_t colon = val.find(':');
            const auto n = to_number(val.substr(0, colon));
            const auto d =
                colon == std::string::npos ? std::nullopt : to_number(val.substr(colon + 1));
            if (!n || !d) throw bad("bad frame rate " + tok);
            // 0:0 means unknown; keep the default rather than divide by zero.
            if (*n > 0 && *d > 0) {
                f.rate_num = static_cast<std::uint64_t>(*n);
                f.rate_den = static_cast<std::uint64_t>(*d);
            }
            break;
        }
        case 'C':
            if (val == "420jpeg" || val == "420paldv" || val == "420mpeg2" || val == "420")
                f.chroma = Chroma::c420;
            else if (val == "422")
                f.chroma = Chroma::c422;
            else if (val == "444")
                f.chroma = Chroma::c444;
            else if (val == "mono")
                f.chroma = Chroma::mono;
            else
                throw bad("unsupported colour space " + tok +
                          " (supported: C420jpeg, C420paldv, C420mpeg2, C420, C422, C444, "
                          "Cmono; ffmpeg gives one with -pix_fmt yuv420p)");
            break;
        case 'X':
            if (val == "COLORRANGE=FULL") f.full_range = true;
            if (val == "COLORRANGE=LIMITED") f.full_range = false;
            break;
        default:
            break;  // interlacing, aspect ratio: a still needs neither
        }
    }
    if (f.width == 0 || f.height == 0) throw bad("header lacks the frame size");
    if (std::uint64_t(f.width) * std::uint64_t(f.height) > (std::uint64_t{1} << 26))
        throw bad("frames larger than 64 megapixels");
    switch (f.chroma) {
    case Chroma::c420:
        f.chroma_width = (f.width + 1) / 2;
        f.chroma_height = (f.height + 1) / 2;
        break;
    case Chroma::c422:
        f.chroma_width = (f.width + 1) / 2;
        f.chroma_height = f.height;
        break;
    case Chroma::c444:
        f.chroma_width = f.width;
        f.chroma_height = f.height;
        break;
    case Chroma::mono:
        break;
    }
    f.frame_bytes = std::size_t(f.width) * f.height +
                    2 * std::size_t(f.chroma_width) * std::size_t(f.chroma_height);
    return f;
}

std::uint8_t clamp_byte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// One frame's planes (Y, then Cb and Cr unless mono) into a camera frame through the filter.
void convert(const Y4mFormat& f, const std::uint8_t* planes, Filter filter, CameraFrame& out)
{
    const CentreSquare sq = centre_square(f.width, f.height);
    std::array<std::uint8_t, 256> luma{};
    for (int y = 0; y < 256; ++y)
        luma[y] = f.full_range ? static_cast<std::uint8_t>(y)
                               : clamp_byte(((y - 16) * 255 * 2 + 219) / (219 * 2));
    const std::uint8_t* ys = planes;
    const bool colour = filter != Filter::none && f.chroma != Chroma::mono;
    if (!colour) {
        std::vector<std::uint8_t> grey(std::size_t(sq.side) * sq.side);
        for (int y = 0; y < sq.side; ++y) {
            const std::uint8_t* src = ys + std::size_t(y + sq.y0) * f.width + sq.x0;
            std::uint8_t* dst = &grey[std::size_t(y) * sq.side];
            for (int x = 0; x < sq.side; ++x) dst[x] = luma[src[x]];
        }
        box_scale(grey.data(), sq.side, sq.side, out);
        return;
    }
    const std::uint8_t* cb = ys + std::size_t(f.width) * f.height;
    const std::uint8_t* cr = cb + std::size_t(f.chroma_width) * f.chroma_height;
    const int sx = f.chroma == Chroma::c444 ? 0 : 1;
    const int sy = f.chroma == Chroma::c420 ? 1 : 0;
    // BT.601 in 1/256 units; studio range scales luma by 255/219 and chroma by 255/224.
    const int ky = f.full_range ? 256 : 298, y0 = f.full_range ? 0 : 16;
    const int r_cr = f.full_range ? 359 : 409, g_cb = f.full_range ? 88 : 100;
    const int g_cr = f.full_range ? 183 : 208, b_cb = f.full_range ? 454 : 516;
    std::vector<std::uint8_t> grey(std::size_t(sq.side) * sq.side);
    for (int y = 0; y < sq.side; ++y) {
        const int py = y + sq.y0;
        const std::uint8_t* yrow = ys + std::size_t(py) * f.width;
        const std::size_t crow = std::size_t(py >> sy) * f.chroma_width;
        std::uint8_t* dst = &grey[std::size_t(y) * sq.side];
        for (int x = 0; x < sq.side; ++x) {
            const int px = x + sq.x0;
            const int c = ky * (yrow[px] - y0);
            const int d = cb[crow + (px >> sx)] - 128, e = cr[crow + (px >> sx)] - 128;
            int v = 0;
            switch (filter) {
            case Filter::red:
                v = c + r_cr * e;
                break;
            case Filter::green:
                v = c - g_cb * d - g_cr * e;
                break;
            case Filter::blue:
                v = c + b_cb * d;
                break;
            case Filter::none:
                break;
            }
            dst[x] = clamp_byte((v + 128) >> 8);
        }
    }
    box_scale(grey.data(), sq.side, sq.side, out);
}

// Buffered reads from a descriptor that a second descriptor (a wake pipe) or a stop request
// can interrupt; a deadline, or a stall limit, bounds each wait. A file can also seek.
class StreamReader {
public:
    StreamReader(int fd, int wake_fd, bool seekable)
        : fd_(fd), wake_fd_(wake_fd), seekable_(seekable), buf_(new std::uint8_t[buffer_bytes])
    {
        if (seekable_) {
            const off_t at = ::lseek(fd_, 0, SEEK_CUR);  // a file need not start at its offset 0
            base_ = at > 0 ? std::uint64_t(at) : 0;
        }
        start_ = base_;
    }

    void set_deadline(std::optional<std::chrono::steady_clock::time_point> d) { deadline_ = d; }
    void set_stall_limit(int ms) { stall_ms_ = ms; }
    bool timed_out() const { return timed_out_; }
    bool stopped() const { return stopped_; }
    // True until the first byte has been read.
    bool nothing_read() const { return base_ + end_ == start_; }

    // A line without its '\n'; nothing at the end of the stream or past max_line bytes.
    std::optional<std::string> line()
    {
        std::string s;
        for (;;) {
            if (pos_ == end_ && !fill()) return std::nullopt;
            const auto* start = &buf_[pos_];
            const auto* nl =
                static_cast<const std::uint8_t*>(std::memchr(start, '\n', end_ - pos_));
            const std::size_t n = nl ? std::size_t(nl - start) : end_ - pos_;
            s.append(reinterpret_cast<const char*>(start), n);
            pos_ += n;
            if (s.size() > max_line) return std::nullopt;
            if (nl) {
                ++pos_;
                return s;
            }
        }
    }

    // Reads n bytes into out, or passes over them when out is null (by seeking, in a file).
    bool exact(std::uint8_t* out, std::size_t n)
    {
        if (!out && n > end_ - pos_ && seekable()) {
            struct stat st {};
            const std::uint64_t target = tell() + n;
            if (::fstat(fd_, &st) != 0 || target > std::uint64_t(st.st_size)) return false;
            return seek(target);
        }
        while (n > 0) {
            if (pos_ == end_ && !fill()) return false;
            const std::size_t k = std::min(n, end_ - pos_);
            if (out) {
                std::memcpy(out, &buf_[pos_], k);
                out += k;
            }
            pos_ += k;
            n -= k;
        }
        return true;
    }

    // False when a file ends before n more bytes; a pipe may always deliver them.
    bool can_hold(std::uint64_t n) const
    {
        struct stat st {};
        return !seekable() || ::fstat(fd_, &st) != 0 || tell() + n <= std::uint64_t(st.st_size);
    }

    // The offset of the next byte in the stream, and a jump to one (files only).
    std::uint64_t tell() const { return base_ + pos_; }
    bool seek(std::uint64_t offset)
    {
        if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
        base_ = offset;
        pos_ = end_ = 0;
        return true;
    }

private:
    bool seekable() const { return seekable_; }

    bool fill()
    {
        base_ += end_;
        pos_ = end_ = 0;
        // A wait for the first frame ends at its deadline; any later wait, when a stall limit
        // is set, that long after it began.
        auto until = deadline_;
        if (!until && stall_ms_ > 0)
            until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_ms_);
        for (;;) {
            // Every wait gives up when the run is asked to stop (a signal may reach another
            // thread, so it looks every 100 ms).
            if (stop_requested()) {
                stopped_ = true;
                return false;
            }
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            int timeout = 100;
            if (until) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *until - std::chrono::steady_clock::now());
                timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 100));
            }
            const int r = ::poll(fds, wake_fd_ >= 0 ? 2 : 1, timeout);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0 && (!until || std::chrono::steady_clock::now() < *until)) continue;
            if (r == 0) {
                timed_out_ = true;
                return false;
            }
            if (wake_fd_ >= 0 && fds[1].revents) return false;
            const ssize_t got = ::read(fd_, buf_.get(), buffer_bytes);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) return false;
            end_ = static_cast<std::size_t>(got);
            return true;
        }
    }

    int fd_, wake_fd_;
    bool seekable_;
    // Not cleared: only the bytes a read put there are ever looked at.
    static constexpr std::size_t buffer_bytes = 1 << 16;
    std::unique_ptr<std::uint8_t[]> buf_;
    std::uint64_t start_ = 0;  // the stream offset at which reading began
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t base_ = 0;  // the stream offset of buf_[0]
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    int stall_ms_ = 0;  // 0: a wait after the first frame has no limit
    bool timed_out_ = false;
    bool stopped_ = false;  // gave up a wait because the run is stopping
};

// Reads one "FRAME" line and its planes into out (or past them when out is null); false at
// the end or on a break.
bool read_frame(StreamReader& in, const Y4mFormat& f, std::uint8_t* out)
{
    const auto head = in.line();
    if (!head || head->compare(0, 5, "FRAME") != 0) return false;
    if (head->size() > 5 && (*head)[5] != ' ') return false;
    return in.exact(out, f.frame_bytes);
}

// The first frame, into a buffer that grows as its bytes arrive (at most twice what came),
// and from a file only when the file can hold it.
bool read_first_frame(StreamReader& in, const Y4mFormat& f, std::vector<std::uint8_t>& out)
{
    const auto head = in.line();
    if (!head || head->compare(0, 5, "FRAME") != 0) return false;
    if (head->size() > 5 && (*head)[5] != ' ') return false;
    if (!in.can_hold(f.frame_bytes)) return false;
    while (out.size() < f.frame_bytes) {
        const std::size_t had = out.size();
        out.resize(std::min(f.frame_bytes, std::max<std::size_t>(2 * had, 1 << 16)));
        if (!in.exact(out.data() + had, out.size() - had)) return false;
    }
    return true;
}

// Owns a descriptor and the two ends of a wake pipe.
struct Descriptors {
    int fd = -1, wake_read = -1, wake_write = -1;
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors()
    {
        for (const int d : {fd, wake_read, wake_write})
            if (d >= 0) ::close(d);
    }
};

class Y4mCamera final : public Y4mStream {
public:
    Y4mCamera(int fd, const std::string& name, Y4mPace pace, int stall_ms)
    {
        fds_.fd = fd;
        struct stat st {};
        const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        live_ = pace == Y4mPace::live || (pace == Y4mPace::by_kind && !file);
        if (live_) {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0) throw stream_error(name, std::strerror(errno));
            fds_.wake_read = p[0];
            fds_.wake_write = p[1];
        }
        reader_.emplace(fds_.fd, fds_.wake_read, file);
        seekable_ = file;
        if (!file)
            reader_->set_deadline(std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(first_frame_timeout_ms));

        const auto header = reader_->line();
        if (!header) {
            if (reader_->stopped()) throw stream_error(name, "stopped before its header");
            if (reader_->timed_out()) throw stream_error(name, "no data within 15 s");
            if (reader_->nothing_read() && !file)
                throw stream_error(name, "the stream ended before a YUV4MPEG2 header; the "
                                         "program feeding the pipe may have failed");
            if (reader_->nothing_read()) throw stream_error(name, "the file is empty");
            throw stream_error(name, "not a YUV4MPEG2 stream (no header line)");
        }
        format_ = parse_header(*header, name);
        auto first = std::make_shared<std::vector<std::uint8_t>>();
        if (!read_first_frame(*reader_, format_, *first)) {
            if (reader_->stopped()) throw stream_error(name, "stopped before its first frame");
            if (reader_->timed_out()) throw stream_error(name, "no frame within 15 s");
            throw stream_error(name, "the stream holds no complete frame");
        }
        newest_ = std::move(first);
        reader_->set_deadline(std::nullopt);
        reader_->set_stall_limit(stall_ms);
        if (live_) thread_ = std::thread([this] { read_live(); });
    }

    ~Y4mCamera() override
    {
        if (thread_.joinable()) {
            const char b = 1;
            [[maybe_unused]] const auto w = ::write(fds_.wake_write, &b, 1);
            thread_.join();
        }
    }

    bool ended() const override { return ended_.load(); }
    bool stalled() const override { return stalled_.load(); }
    std::uint64_t frame_at(std::uint64_t clock) const override
    {
        return static_cast<std::uint64_t>(wide(clock) * format_.rate_num /
                                          (wide(format_.rate_den) * pit_input_hz));
    }
    std::uint64_t shown_frame() const override { return shown_; }
    void start_at_frame(std::uint64_t frame) override { shown_ = frame; }
    std::uint64_t rate_num() const override { return format_.rate_num; }
    std::uint64_t rate_den() const override { return format_.rate_den; }
    std::string format() const override
    {
        static const char* const chroma[] = {"4:2:0", "4:2:2", "4:4:4", "mono"};
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.4g fps",
                      static_cast<double>(format_.rate_num) /
                          static_cast<double>(format_.rate_den));
        return "YUV4MPEG2, " + std::to_string(format_.width) + " x " +
               std::to_string(format_.height) + ", " + chroma[static_cast<int>(format_.chroma)] +
               ", " + rate + (format_.full_range ? ", full range" : ", studio range") +
               (live_ ? ", live" : ", a recording");
    }

    void grab(std::uint64_t clock, Filter filter, CameraFrame& out) override
    {
        if (!live_) play_to(clock);
        std::shared_ptr<const std::vector<std::uint8_t>> frame;
        {
            const std::lock_guard lock(mutex_);
            frame = newest_;
        }
        convert(format_, frame->data(), filter, out);
    }

private:
    // A recording: step forward to the frame of machine time `clock`, seeking over the
    // frames in between; a short or broken frame ends the recording, which then shows its
    // last complete frame.
    void play_to(std::uint64_t clock)
    {
        const std::uint64_t wanted = frame_at(clock);
        if (ended_ || shown_ >= wanted) return;
        std::vector<std::uint8_t> next(format_.frame_bytes);
        std::optional<std::uint64_t> passed;  // the start of a complete frame only passed over
        auto latest = std::const_pointer_cast<std::vector<std::uint8_t>>(newest_);
        while (shown_ < wanted) {
            const std::uint64_t at = reader_->tell();
            // A pipe cannot seek back, so every frame of it is read whole.
            const bool pass = seekable_ && shown_ + 1 < wanted;
            if (!read_frame(*reader_, format_, pass ? nullptr : next.data())) {
                // A stop asked for is no end: the run ends at its next platform call.
                if (reader_->stopped()) return;
                stalled_ = reader_->timed_out();
                ended_ = true;
                break;
            }
            if (pass) {
                passed = at;
            } else {
                passed.reset();
                latest->swap(next);
            }
            ++shown_;
        }
        if (passed && reader_->seek(*passed) && read_frame(*reader_, format_, next.data()))
            latest->swap(next);
    }

    void read_live()
    {
        std::shared_ptr<std::vector<std::uint8_t>> spare;
        for (;;) {
            if (!spare || spare.use_count() > 1)
                spare = std::make_shared<std::vector<std::uint8_t>>(format_.frame_bytes);
            if (!read_frame(*reader_, format_, spare->data())) {
                if (reader_->stopped()) return;
                stalled_ = reader_->timed_out();
                ended_ = true;
                return;
            }
            const std::lock_guard lock(mutex_);
            std::shared_ptr<std::vector<std::uint8_t>> old =
                std::const_pointer_cast<std::vector<std::uint8_t>>(newest_);
            newest_ = spare;
            spare = std::move(old);
        }
    }

    Descriptors fds_;
    bool live_ = false;
    bool seekable_ = false;
    Y4mFormat format_;
    std::optional<StreamReader> reader_;
    std::mutex mutex_;
    std::shared_ptr<const std::vector<std::uint8_t>> newest_;
    std::thread thread_;
    // Recording playback, on the grabbing thread only.
    std::uint64_t shown_ = 0;
    std::atomic<bool> ended_{false};    // the stream has ended; set by whichever thread reads
    std::atomic<bool> stalled_{false};  // ...because nothing came within the stall limit
};

}  // namespace

std::unique_ptr<Y4mStream> open_y4m_stream(int fd, const std::string& name, Y4mPace pace,
                                           int stall_ms)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) throw stream_error(name, std::strerror(errno));
    // The camera owns `own` from here: its members close it even when the constructor throws.
    return std::make_unique<Y4mCamera>(own, name, pace, stall_ms);
}

std::unique_ptr<Camera> open_y4m_camera(int fd, const std::string& name)
{
    return open_y4m_stream(fd, name, Y4mPace::by_kind);
}

std::unique_ptr<Camera> make_y4m_camera(const std::string& path)
{
    // Whoever opened the camera names the source, so the reasons here go without a name.
    if (path == "-") return open_y4m_camera(STDIN_FILENO, "");
    // Opened without blocking: a FIFO's writer is waited for by the reader, which bounds the
    // wait and ends it when the run is asked to stop (a blocking open would hold on).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CameraError(std::strerror(errno));
    try {
        auto cam = open_y4m_camera(fd, "");
        ::close(fd);
        return cam;
    } catch (...) {
        ::close(fd);
        throw;
    }
}
