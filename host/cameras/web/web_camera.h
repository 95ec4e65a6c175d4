// host/cameras/web/web_camera.h — the camera of the web page: the user's webcam, a picture file the
// user chose (read as the image camera reads it), or, without either, the built-in pattern.
// Which one is asked of the page at every grab, so the user may switch at any time.
#pragma once
#include <memory>
#include <vector>

#include "platform/devices/camera.h"

class WebCamera final : public Camera {
public:
    WebCamera();
    void grab(std::uint64_t clock, Filter filter, CameraFrame& out) override;

    static constexpr const char* picture_path = "/camera/picture";

private:
    bool grab_webcam(Filter filter, CameraFrame& out);
    std::unique_ptr<Camera> pattern_;
    std::unique_ptr<Camera> picture_;
    int picture_generation_ = -1;
    std::vector<std::uint8_t> rgba_, grey_;
};
