// host/cameras/camera_video.cpp — the video: camera: ffmpeg decodes a capture device, a
// video file or a URL into a small YUV4MPEG2 stream on a pipe, which the Y4M reader reads.
//
// ffmpeg crops the centred square and scales it to 256 x 256 itself, so a large camera costs
// little here. A file is read on demand, frame by frame as machine time reaches each, so a
// headless run sees the same frames every time; a device or a URL is live, the newest frame
// wins, and when it stops the last frame stays while ffmpeg is started again until it
// delivers again. ffmpeg's own messages are kept: the one that says why it failed becomes
// ours, the rest (its "Broken pipe" when we stop it) never reach the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/camera_sources.h"
#include "host/cameras/capture_devices.h"
#include "host/child_process.h"
#include "platform/machine/clock.h"
#include "util/printable.h"
#include "util/stop_request.h"

namespace {

constexpr int retry_interval_ms = 1000;
constexpr int exit_wait_ms = 2000;
// A stream that stops delivering no longer holds the run for ever. A file
// that gives no frame for this long has stalled and keeps its last frame; a live camera is
// started again, as when its stream ends.
constexpr int file_stall_ms = 15'000;
constexpr int live_stall_ms = 5'000;
// A file whose machine time runs this far ahead of the frame shown is started again at the
// frame wanted, rather than decoded and piped through every frame in between.
constexpr std::uint64_t seek_gap_seconds = 10;

// Machine time times a frame rate needs more than 64 bits.
__extension__ typedef unsigned __int128 wide;

enum class InputKind { file, device, url };

bool is_url(const std::string& input)
{
    const std::size_t colon = input.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = input[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

InputKind kind_of(const std::string& input)
{
    if (is_url(input)) return InputKind::url;
    if (is_character_device(input) || input.rfind("/dev/video", 0) == 0) return InputKind::device;
    return InputKind::file;
}

const char* video_group_hint = "; you may need to be in the 'video' group "
                               "(sudo usermod -aG video $USER, then log in again)";

// What can be told about the input before ffmpeg runs; throws CameraError.
void check_input(const std::string& input, InputKind kind)
{
    if (kind == InputKind::url) return;
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0) {
        if (kind == InputKind::device)
            throw CameraError("no such capture device (frameget --list-sources shows them)");
        throw CameraError(std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) throw CameraError("a folder, not a video");
    if (kind == InputKind::device) {
        const int fd = ::open(input.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            if (e == EACCES || e == EPERM)
                throw CameraError("permission denied" + std::string(video_group_hint));
            if (e == EBUSY)
                throw CameraError("the device is busy: another program may be using it");
            throw CameraError(std::strerror(e));
        }
        ::close(fd);
        return;
    }
    const int fd = ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CameraError(std::strerror(errno));
    ::close(fd);
}

// The start of frame `frame` at num / den frames a second, as ffmpeg's seconds, rounded down
// to the microsecond, so that its exact seek starts at that frame and not the next.
std::string frame_start_seconds(std::uint64_t frame, std::uint64_t num, std::uint64_t den)
{
    const auto us = static_cast<std::uint64_t>(wide(frame) * den * 1'000'000 / num);
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(us / 1'000'000),
                  static_cast<unsigned long long>(us % 1'000'000));
    return text;
}

// How ffmpeg is asked for the stream: the input by what it is (a file from `seek` seconds,
// unless empty), and a small raw output.
std::vector<std::string> ffmpeg_args(const std::string& input, InputKind kind,
                                     const std::string& seek)
{
    std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error"};
    if (!seek.empty()) a.insert(a.end(), {"-ss", seek});
    if (kind == InputKind::device) {
        a.insert(a.end(), {"-f", "v4l2"});
        // The mode asked for on the command line, each value checked by the host.
        const DeviceMode mode = device_mode();
        if (!mode.size.empty()) a.insert(a.end(), {"-video_size", mode.size});
        if (!mode.format.empty()) a.insert(a.end(), {"-input_format", mode.format});
        if (!mode.rate.empty()) a.insert(a.end(), {"-framerate", mode.rate});
    }
    // A file over the web would otherwise be decoded as fast as it comes, not at its pace.
    if (kind == InputKind::url && (input.rfind("http", 0) == 0 || input.rfind("ftp", 0) == 0))
        a.push_back("-re");
    // A local file goes by the file protocol, so that a name with a colon is never a URL.
    const std::string source =
        kind == InputKind::file && input.rfind("file:", 0) != 0 ? "file:" + input : input;
    a.insert(a.end(), {"-i", source, "-map", "0:v:0", "-an", "-sn", "-dn", "-vf",
                       "crop='min(iw,ih)':'min(iw,ih)',scale=256:256:flags=area:out_range=tv,"
                       "format=yuv444p",
                       "-f", "yuv4mpegpipe", "pipe:1"});
    return a;
}

// One of ffmpeg's lines without its "[demuxer @ 0x...]" and the input's name before it.
std::string bare_line(std::string line, const std::string& source)
{
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty() && line[0] == '[') {
        const std::size_t close = line.find("] ");
        if (close != std::string::npos) line.erase(0, close + 2);
    }
    for (const std::string& name : {source, "file:" + source}) {
        if (line.rfind(name + ": ", 0) == 0) {
            line.erase(0, name.size() + 2);
            break;
        }
    }
    return line;
}

// A line that only says that something failed, not why (ffmpeg ends with one of these after
// the line that tells).
bool says_only_that_it_failed(const std::string& line)
{
    for (const char* generic :
         {"Input/output error", "Error opening input", "Conversion failed", "Exiting normally"})
        if (line.rfind(generic, 0) == 0) return true;
    return false;
}

// ffmpeg's reason, as one line of ours: its most telling message, which is its last one that
// says more than that something failed. `delivered`: the stream gave frames before it ended,
// so it was a video, whatever ffmpeg says of the data at its end.
std::string ffmpeg_reason(const std::string& errors, const std::string& source, int status,
                          bool delivered = false)
{
    std::string last, telling;
    std::size_t pos = 0;
    while (pos < errors.size()) {
        std::size_t end = errors.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = errors.size();
        const std::string line = bare_line(errors.substr(pos, end - pos), source);
        pos = end + 1;
        if (line.empty()) continue;
        last = line;
        if (!says_only_that_it_failed(line)) telling = line;
    }
    if (!telling.empty()) last = telling;
    if (errors.find("matches no streams") != std::string::npos) return "it holds no video";
    if (last.empty() && status == 0) return "the stream ended";
    if (last.empty()) return "ffmpeg ended with status " + std::to_string(status);
    const std::string clean = printable(last);
    if (delivered) return clean;
    if (clean.find("Invalid data found") != std::string::npos)
        return "not a video ffmpeg can read (" + clean + ")";
    if (clean.find("busy") != std::string::npos)
        return "the device is busy: another program may be using it (" + clean + ")";
    if (clean.find("Permission denied") != std::string::npos) return clean + video_group_hint;
    if (clean.find("Inappropriate ioctl") != std::string::npos)
        return "not a video capture device (" + clean + ")";
    return clean;
}

// One run of ffmpeg and the stream it gives.
struct Session {
    std::unique_ptr<ChildProcess> child;
    std::unique_ptr<Y4mStream> stream;
};

class VideoCamera final : public Camera {
public:
    VideoCamera(std::string input, InputKind kind, std::string ffmpeg)
        : input_(std::move(input)), kind_(kind), ffmpeg_(std::move(ffmpeg))
    {
        current_.child = spawn();
        current_.stream = open_stream(*current_.child);
        if (kind_ != InputKind::file) supervisor_ = std::thread([this] { supervise(); });
    }

    ~VideoCamera() override { stop(); }

    bool live() const override { return kind_ != InputKind::file; }
    void grab(std::uint64_t clock, Filter filter, CameraFrame& out) override
    {
        const std::lock_guard lock(mutex_);
        if (kind_ == InputKind::file) skip_ahead(clock);
        current_.stream->grab(clock, filter, out);
        if (kind_ == InputKind::file && current_.stream->ended() && !told_end_) {
            told_end_ = true;
            // A recording that ends keeps its last frame, as y4m: does; ffmpeg failing is told.
            if (current_.stream->stalled()) {
                current_.child->stop();
                camera_notice("video:" + input_ + ": ffmpeg stalled (no frame for " +
                              std::to_string(file_stall_ms / 1000) +
                              " s); the digitiser shows the last frame");
            } else if (current_.child->wait_exit(exit_wait_ms) &&
                       current_.child->exit_status() != 0)
                camera_notice("video:" + input_ + ": ffmpeg stopped (" + reason(*current_.child) +
                              "); the digitiser shows the last frame");
        }
    }

    // What ffmpeg delivers from the input, as the stream's header tells it.
    std::string format() const override
    {
        const std::lock_guard lock(mutex_);
        return "through ffmpeg, " + current_.stream->format();
    }

    void stop() override
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            if (starting_) starting_->stop();
        }
        wake_.notify_all();
        if (supervisor_.joinable()) supervisor_.join();
        const std::lock_guard lock(mutex_);
        if (current_.child) current_.child->stop();
    }

private:
    // A file far behind machine time starts again at the frame wanted; the same machine
    // time always seeks to the same frame, so runs stay the same. Where ffmpeg cannot start
    // there (past the end, an input that cannot seek) the frames are read through instead.
    void skip_ahead(std::uint64_t clock)
    {
        Y4mStream& s = *current_.stream;
        const std::uint64_t wanted = s.frame_at(clock);
        if (!can_seek_ || s.ended() ||
            wanted <= s.shown_frame() + s.frame_at(seek_gap_seconds * pit_input_hz))
            return;
        Session next;
        try {
            next.child = spawn(frame_start_seconds(wanted, s.rate_num(), s.rate_den()));
            next.stream = open_stream(*next.child);
        } catch (const CameraError&) {
            can_seek_ = false;
            return;
        }
        next.stream->start_at_frame(wanted);
        std::swap(current_, next);
        next.child->stop();
    }

    std::unique_ptr<ChildProcess> spawn(const std::string& seek = "")
    {
        try {
            return std::make_unique<ChildProcess>(ffmpeg_, ffmpeg_args(input_, kind_, seek));
        } catch (const std::runtime_error& e) {
            throw CameraError(e.what());
        }
    }

    std::string reason(ChildProcess& child, bool delivered = false) const
    {
        return ffmpeg_reason(child.errors(), input_, child.exit_status(), delivered);
    }

    // The stream of a started ffmpeg; when ffmpeg fails first, its reason. Throws CameraError.
    std::unique_ptr<Y4mStream> open_stream(ChildProcess& child)
    {
        try {
            const bool file = kind_ == InputKind::file;
            return open_y4m_stream(child.output_fd(), "", file ? Y4mPace::on_demand : Y4mPace::live,
                                   file ? file_stall_ms : live_stall_ms);
        } catch (const CameraError& e) {
            if (stop_requested()) {
                child.stop();
                throw;
            }
            if (child.wait_exit(exit_wait_ms)) {
                if (child.exit_status() != 0) throw CameraError(reason(child));
                throw CameraError("ffmpeg found no video frame in it");
            }
            child.stop();
            throw CameraError(std::string("ffmpeg: ") + e.what());
        }
    }

    // A live camera: watches for its end, then starts ffmpeg again until it delivers.
    void supervise()
    {
        for (;;) {
            if (!wait_ms(250)) return;
            if (!current_.stream->ended()) continue;
            const bool stalled = current_.stream->stalled();
            if (!stalled) current_.child->wait_exit(exit_wait_ms / 4);
            current_.child->stop();
            const std::string why =
                stalled ? "stalled (no frame for " + std::to_string(live_stall_ms / 1000) + " s)"
                        : "ended (" + reason(*current_.child, true) + ")";
            camera_notice("camera video:" + input_ + " " + why +
                          "; the digitiser shows its last frame until it comes back");
            for (;;) {
                if (!wait_ms(retry_interval_ms)) return;
                if (kind_ == InputKind::device && ::access(input_.c_str(), F_OK) != 0) continue;
                Session next;
                {
                    const std::lock_guard lock(mutex_);
                    if (stopping_) return;
                    try {
                        next.child = spawn();
                    } catch (const CameraError&) {
                        continue;
                    }
                    starting_ = next.child.get();
                }
                try {
                    next.stream = open_stream(*next.child);
                } catch (const CameraError&) {
                }
                {
                    const std::lock_guard lock(mutex_);
                    starting_ = nullptr;
                    if (stopping_) return;
                    if (!next.stream) continue;
                    std::swap(current_, next);
                }
                camera_notice("camera video:" + input_ + " is back");
                break;
            }
        }
    }

    // Sleeps up to ms; false when the camera is being stopped.
    bool wait_ms(int ms)
    {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
        return !stopping_;
    }

    const std::string input_;
    const InputKind kind_;
    const std::string ffmpeg_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Session current_;                   // replaced only by the supervisor, under mutex_
    ChildProcess* starting_ = nullptr;  // the ffmpeg the supervisor is waiting on
    std::thread supervisor_;
    bool told_end_ = false;
    bool can_seek_ = true;
};

}  // namespace

std::unique_ptr<Camera> make_video_camera(const std::string& input)
{
    const InputKind kind = kind_of(input);
    check_input(input, kind);
    const auto ffmpeg = find_on_path("ffmpeg");
    if (!ffmpeg)
        throw CameraError("the video: camera needs ffmpeg, which is not on PATH; install it "
                          "(apt install ffmpeg)");
    return std::make_unique<VideoCamera>(input, kind, *ffmpeg);
}
