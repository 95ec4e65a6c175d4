// host/cameras/capture_devices.h — the video capture devices the kernel lists, by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One pixel format a device offers, under ffmpeg's name for it where there is one (mjpeg,
// yuyv422), else the kernel's four letters; its frame sizes as WxH, or a range.
struct DeviceFormat {
    std::string name;
    std::string description;         // the driver's, "Motion-JPEG"
    std::vector<std::string> sizes;  // "640x480", or "from 16x16 to 1920x1080"
};

struct CaptureDevice {
    std::string path;        // /dev/video0
    std::string name;        // the kernel's name for it, "Integrated Camera"; may be empty
    bool accessible = true;  // false when this user may not open it
    std::vector<DeviceFormat> formats;  // filled by device_formats() where it is wanted
};

// The capture devices under sys_root (the kernel's video4linux class), their nodes under
// dev_root, in number order. A camera's second node (its metadata, index 1) is left out, and
// so is a node that answers but cannot capture video.
std::vector<CaptureDevice>
list_capture_devices(const std::string& sys_root = "/sys/class/video4linux",
                     const std::string& dev_root = "/dev");

// The formats and sizes a capture device says it has (VIDIOC_ENUM_FMT, ENUM_FRAMESIZES);
// empty when it cannot be opened or asked.
std::vector<DeviceFormat> device_formats(const std::string& path);
// ffmpeg's name for a V4L2 pixel format, or its four letters in lower case.
std::string pixel_format_name(std::uint32_t fourcc);

// The mode a capture device is asked for (an empty field: the device's own), passed to
// ffmpeg as -video_size, -input_format and -framerate. Set once, before a camera opens;
// the host checks each value before it is set.
struct DeviceMode {
    std::string size, format, rate;
    bool empty() const { return size.empty() && format.empty() && rate.empty(); }
};
void set_device_mode(const DeviceMode& mode);
DeviceMode device_mode();
