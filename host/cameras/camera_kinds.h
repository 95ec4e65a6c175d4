// host/cameras/camera_kinds.h — the kinds of camera, one row each, and what reads the table:
// choosing a camera by its source name, the forms for the help and the messages, and the
// --list-sources lines.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/cameras/camera_error.h"
#include "host/cameras/camera_notice.h"
#include "host/cameras/capture_devices.h"
#include "platform/devices/camera.h"

// One line of --list-sources: a form and what it gives.
struct ListedSource {
    const char* form;
    const char* what;
};

// A kind of camera. A source names it whole ("pattern") or starts with its prefix ("image:"),
// the rest the kind's argument.
struct CameraKind {
    const char* name;                // "pattern", or a prefix ending in ':' ("image:")
    std::vector<const char*> forms;  // as the help and the messages write it: "image:FILE"
    std::vector<ListedSource> listed;
    const char* needs;  // a prefix with nothing after it: what it needs (nullptr: no prefix)
    bool built_in;      // listed under "Built in:", else under "Other sources:"
    std::unique_ptr<Camera> (*open)(const std::string& argument);  // throws CameraError
};

// Every kind, the default first.
const std::vector<CameraKind>& camera_kinds();

// source: pattern | auto | image:FILE | y4m:FILE | y4m:- | video:INPUT ; throws CameraError.
// "none" is not a camera: the caller plugs nothing in. Bare forms and "auto" go through
// resolve_source first.
// A y4m regular file is a recording played at its frame rate in machine time, its last
// frame kept at the end (the same run sees the same frames); a pipe, FIFO or standard input
// is live: read on its own thread, a grab takes the newest complete frame.
std::unique_ptr<Camera> open_camera(const std::string& source);

// The forms a source takes, for messages: "pattern, auto, image:FILE, ...".
const char* source_forms();

// The same for the help, "pattern (default) | auto | ...", wrapped to `width` columns with
// `indent` spaces before each line after the first, which starts `first_column` in.
std::string source_forms_help(std::size_t first_column, std::size_t indent, std::size_t width);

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

// True when path names a character device (a capture device, for a camera).
bool is_character_device(const std::string& path);
