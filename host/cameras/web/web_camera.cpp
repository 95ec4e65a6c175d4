// host/cameras/web/web_camera.cpp — webcam frames cropped, filtered and scaled as every camera's.
#include "host/cameras/web/web_camera.h"

#include <string>

#include "host/cameras/camera_sources.h"
#include "host/web/page.h"
#include "platform/devices/frame_scaler.h"

// Serves each grab from the source the page names at that moment: the chosen picture, the webcam,
// or the built-in pattern. The pattern camera is made up front because the other two fall back to
// it whenever they cannot deliver a frame. Webcam frames are cropped to a square, filtered to grey
// and scaled into the caller's frame.
WebCamera::WebCamera() : pattern_(make_pattern_camera()) {}

void WebCamera::grab(std::uint64_t clock, Filter filter, CameraFrame& out)
{
    int generation = 0;
    const int source = fg_camera_source(&generation);
    if (source == camera_source::picture) {
        if (generation != picture_generation_) {
            // Recorded before the load is tried, so an unreadable picture is reported once and not
            // again at every grab.
            picture_generation_ = generation;
            try {
                picture_ = make_image_camera(picture_path);
            } catch (const CameraError& e) {
                // Drops the picture loaded earlier, so that the pattern is shown in place of an
                // outdated one.
                picture_.reset();
                fg_picture_unreadable(("The picture cannot be read (" + std::string(e.what()) +
                                       "); the built-in pattern is in front of the digitiser.")
                                          .c_str());
            }
        }
        if (picture_) return picture_->grab(clock, filter, out);
    }
    if (source == camera_source::webcam && grab_webcam(filter, out)) return;
    pattern_->grab(clock, filter, out);
}

bool WebCamera::grab_webcam(Filter filter, CameraFrame& out)
{
    int width = 0, height = 0;
    if (!fg_camera_size(&width, &height)) return false;
    rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (!fg_camera_read(rgba_.data(), width, height)) return false;
    const CentreSquare sq = centre_square(width, height);
    grey_.resize(static_cast<std::size_t>(sq.side) * static_cast<std::size_t>(sq.side));
    for (int y = 0; y < sq.side; ++y) {
        // Four bytes a pixel: with width 640 and a square starting at x0 80, y0 0, row 1 starts at
        // byte (640 + 80) * 4 = 2880.
        const std::uint8_t* src =
            &rgba_[(static_cast<std::size_t>(y + sq.y0) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(sq.x0)) *
                   4];
        std::uint8_t* dst = &grey_[static_cast<std::size_t>(y) * static_cast<std::size_t>(sq.side)];
        for (int x = 0; x < sq.side; ++x, src += 4)
            dst[x] = through_filter(src[0], src[1], src[2], filter);
    }
    box_scale(grey_.data(), sq.side, sq.side, out);
    return true;
}
