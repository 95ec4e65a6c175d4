// platform/devices/capture_devices.h — the video capture devices the kernel lists, by name.
#pragma once
#include <string>
#include <vector>

struct CaptureDevice {
    std::string path;        // /dev/video0
    std::string name;        // the kernel's name for it, "Integrated Camera"; may be empty
    bool accessible = true;  // false when this user may not open it
};

// The capture devices under sys_root (the kernel's video4linux class), their nodes under
// dev_root, in number order. A camera's second node (its metadata, index 1) is left out, and
// so is a node that answers but cannot capture video.
std::vector<CaptureDevice>
list_capture_devices(const std::string& sys_root = "/sys/class/video4linux",
                     const std::string& dev_root = "/dev");

// True when path names a character device (a capture device, for a camera).
bool is_character_device(const std::string& path);
