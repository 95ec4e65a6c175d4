// platform/devices/web/capture_devices_absent.cpp — the web build's stand-in for the list of
// video4linux devices: a browser has none (its webcam reaches the page another way).
#include <sys/stat.h>

#include "platform/devices/capture_devices.h"

std::vector<CaptureDevice> list_capture_devices(const std::string&, const std::string&)
{
    return {};
}

bool is_character_device(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<DeviceFormat> device_formats(const std::string&)
{
    return {};
}

std::string pixel_format_name(std::uint32_t)
{
    return "?";
}

void set_device_mode(const DeviceMode&) {}

DeviceMode device_mode()
{
    return {};
}
