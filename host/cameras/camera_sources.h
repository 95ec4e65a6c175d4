// host/cameras/camera_sources.h — the cameras the table of kinds builds, and the Y4M reader
// that the video camera reads its helper's stream with.
#pragma once
#include <memory>
#include <string>

#include "host/cameras/camera_error.h"
#include "host/cameras/camera_notice.h"
#include "platform/devices/camera.h"

std::unique_ptr<Camera> make_pattern_camera();
std::unique_ptr<Camera> make_image_camera(const std::string& path);  // throws CameraError
std::unique_ptr<Camera> make_y4m_camera(const std::string& path);    // "-" is standard input
// input: a capture device, a video file or a URL, through ffmpeg; throws CameraError.
std::unique_ptr<Camera> make_video_camera(const std::string& input);

// A YUV4MPEG2 stream already open on `fd` (a pipe, a FIFO or a regular file); `name`, unless
// empty, begins its error messages. The camera works on its own duplicate of fd, so the
// caller may close its descriptor at any time. Reads and checks the header and the first
// frame before it returns (a live stream gets 15 s for them); throws CameraError.
std::unique_ptr<Camera> open_y4m_camera(int fd, const std::string& name);

// A YUV4MPEG2 stream that can say when it has ended (its last frame stays).
class Y4mStream : public Camera {
public:
    virtual bool ended() const = 0;
    // Ended because nothing came for the stall limit (the stream may still be open).
    virtual bool stalled() const = 0;
    // A recording's frame numbers: the frame of machine time `clock`, the frame shown now,
    // and (before the first grab) the number of the stream's first frame, for a stream that
    // starts partway into its recording. Frame rate rate_num / rate_den per second.
    virtual std::uint64_t frame_at(std::uint64_t clock) const = 0;
    virtual std::uint64_t shown_frame() const = 0;
    virtual void start_at_frame(std::uint64_t frame) = 0;
    virtual std::uint64_t rate_num() const = 0;
    virtual std::uint64_t rate_den() const = 0;
};

// by_kind: a regular file is a recording, anything else live. on_demand: a recording even on
// a pipe, read frame by frame as machine time needs them. live: the newest frame wins.
enum class Y4mPace { by_kind, on_demand, live };

// As open_y4m_camera, with the pace chosen by the caller. stall_ms, unless 0: a stream that
// delivers nothing for that long after its first frame has stalled, and ends there.
std::unique_ptr<Y4mStream> open_y4m_stream(int fd, const std::string& name, Y4mPace pace,
                                           int stall_ms = 0);
