// host/unattended.h — what unattended runs are built from: the script of --snap, the dated
// folder of -C, and the checked camera mode a capture device is asked for.
#pragma once
#include <ctime>
#include <optional>
#include <string>

// Why NAME cannot be a --snap picture name, or empty: 1 to 8 letters, digits, _ or -.
std::string snap_name_error(const std::string& name);

// Why DURATION is no --warm-up (a script wait: 250ms, 2s), or empty.
std::string warm_up_error(const std::string& duration);

// The script of --snap: wait `warm_up`, one grey capture, save as NAME.PCX, quit. Text of
// the script language, for parse_script.
std::string snap_script(const std::string& name, const std::string& warm_up);

// `text` with its date and time conversions (%Y %m %d %H %M %S %j and the like, %% a
// literal %) filled in from `when`; nothing, with a one-line reason, for a conversion that
// is not supported or a % at the end.
std::optional<std::string> expand_date(const std::string& text, const std::tm& when,
                                       std::string* why);

// The mode a capture device is asked for; an empty field leaves the device's own.
struct CameraMode {
    std::string size;    // WxH, as ffmpeg's -video_size
    std::string format;  // a pixel or codec name, as ffmpeg's -input_format
    std::string rate;    // frames a second, as ffmpeg's -framerate
    bool empty() const { return size.empty() && format.empty() && rate.empty(); }
};

// The checks of --camera-size (1 to 5 digits, x, 1 to 5 digits, neither 0), --camera-format
// (1 to 32 of a-z 0-9 _) and --camera-rate (a number above 0 and at most 1000, digits with
// at most one point); each gives why the value is refused, or empty.
std::string camera_size_error(const std::string& size);
std::string camera_format_error(const std::string& format);
std::string camera_rate_error(const std::string& rate);
