// host/cameras/web/capture_devices_absent.cpp — the web build's stand-in for the list of
// video4linux devices: a browser has none (its webcam reaches the page another way).
#include <sys/stat.h>

#include "host/cameras/capture_devices.h"

std::vector<CaptureDevice> list_capture_devices(const std::string&, const std::string&)
{
    return {};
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
