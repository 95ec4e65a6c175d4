// platform/devices/camera.h — what feeds the digitiser: a source of square grey pictures.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/devices/capture_devices.h"

// The filter wheel in front of the lens: none passes luma, the others one channel.
enum class Filter { none, red, green, blue };

constexpr int camera_size = 256;
using CameraFrame = std::array<std::uint8_t, camera_size * camera_size>;  // grey 0..255, row-major

class Camera {
public:
    virtual ~Camera() = default;
    // The newest picture at machine time `clock` (timer input clocks), through `filter`,
    // centre-cropped to a square and area-scaled to 256 x 256.
    virtual void grab(std::uint64_t clock, Filter filter, CameraFrame& out) = 0;
    // Ends whatever helper program feeds the camera (and reaps it); later grabs show the last
    // frame. Safe to call more than once; the destructor calls it too.
    virtual void stop() {}
    // What the camera delivers, for the terminal: its kind, size and rate.
    virtual std::string format() const { return "a camera"; }
    // Whether it shows the world as it is now (a capture device, a URL), so that only a run
    // on the wall clock sees it as a person would.
    virtual bool live() const { return false; }
};

// A camera that cannot be opened or parsed; what() is a one-line reason, with any control
// byte it quotes from the input escaped (a NUL included, so nothing cuts it short).
struct CameraError : std::runtime_error {
    explicit CameraError(const std::string& why);
};

// A bare source that is no known form and names no file, device or URL: a usage error.
struct UnknownSourceError : CameraError {
    using CameraError::CameraError;
};

// source: pattern | auto | image:FILE | y4m:FILE | y4m:- | video:INPUT ; throws CameraError.
// "none" is not a camera: the caller plugs nothing in. Bare forms and "auto" go through
// resolve_source first.
// A y4m regular file is a recording played at its frame rate in machine time, its last
// frame kept at the end (the same run sees the same frames); a pipe, FIFO or standard input
// is live: read on its own thread, a grab takes the newest complete frame.
std::unique_ptr<Camera> open_camera(const std::string& source);

// The forms a source takes, for messages: "pattern, auto, image:FILE, ...".
const char* source_forms();

// What is wrong with the form of a source, told without looking at any file: empty when it
// is a known form or may be a bare file, device or URL.
std::string source_form_error(const std::string& source);

// "auto": the first of `devices` that opens, else the pattern; says on the terminal which
// camera it took and why it passed over a device. *taken, when given, is the device taken
// ("/dev/video0 (Integrated Camera)"), or empty for the pattern.
std::unique_ptr<Camera> open_auto_camera(const std::vector<CaptureDevice>& devices,
                                         std::string* taken = nullptr);

// The source the user asked for: a known form (and "auto") as it is; a bare SOURCE by what
// it is (a capture device or a video file video:, a picture image:, a YUV4MPEG2 file or a
// FIFO y4m:, "-" y4m:-, a URL video:). `chosen` says what was taken, for the terminal, when
// the user did not name the form. Throws UnknownSourceError when a bare SOURCE names
// nothing that exists, CameraError when it cannot be looked at.
struct ResolvedSource {
    std::string source;
    std::string chosen;
};
ResolvedSource resolve_source(const std::string& asked);

// One line on the terminal from a camera at run time ("frameget: " before it): a notice
// always, an info line (which camera was taken) unless info lines are off (-q).
void camera_notice(const std::string& line);
void camera_info(const std::string& line);
void set_camera_info_lines(bool on);

bool parse_filter(const std::string& name, Filter& out);

// The name parse_filter accepts for `filter`: "none", "red", "green" or "blue".
const char* filter_name(Filter filter);
