// host/pending.cpp — TEMPORARY, removed before release: weak stand-ins for the cameras
// another developer is building right now, so the host links meanwhile.
#include "platform/devices/camera.h"

[[gnu::weak]] std::unique_ptr<Camera> open_camera(const std::string&)
{
    throw CameraError("cameras are not built yet; use --source none");
}
[[gnu::weak]] bool parse_filter(const std::string&, Filter&) { return false; }

#include "host/render/screen_image.h"
[[gnu::weak]] RgbImage render_text_mode(const Machine&, bool, bool) { return RgbImage{640, 400, std::vector<std::uint8_t>(640 * 400 * 3)}; }
