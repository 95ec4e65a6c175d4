// host/cameras/camera_image.cpp — a still picture as a camera: the file read whole and
// decoded a row at a time (still_picture.h) into the four filtered frames, made once at open,
// so a grab is a copy.
#include <array>
#include <filesystem>
#include <vector>

#include "host/cameras/camera_sources.h"
#include "host/cameras/still_picture.h"
#include "platform/devices/frame_scaler.h"
#include "util/host_file.h"

namespace {

constexpr std::size_t max_file_bytes = std::size_t{1} << 28;

// The reason alone: whoever opened the camera names the source.
[[noreturn]] void fail(const std::string&, const std::string& why)
{
    throw CameraError(why);
}

// Keeps the picture's size for the camera's description.
class SizedFrames final : public PictureRows {
public:
    void size(int w, int h) override
    {
        width = w;
        height = h;
        frames.size(w, h);
    }
    void pixels(int y, int x0, int step, const std::uint8_t* rgb, int count) override
    {
        frames.pixels(y, x0, step, rgb, count);
    }
    int width = 0, height = 0;
    FilteredFrames frames;
};

class ImageCamera final : public Camera {
public:
    explicit ImageCamera(const SizedFrames& pic)
        : format_("a still picture, " + std::to_string(pic.width) + " x " +
                  std::to_string(pic.height)),
          frames_(pic.frames.frames())
    {
    }

    void grab(std::uint64_t, Filter filter, CameraFrame& out) override
    {
        out = frames_[static_cast<int>(filter)];
    }
    std::string format() const override { return format_; }

private:
    std::string format_;
    std::array<CameraFrame, 4> frames_{};
};

}  // namespace

std::unique_ptr<Camera> make_image_camera(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) fail(path, "is a directory");
    // A FIFO, device or socket is refused at once, never waited on.
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!read_regular_file(path, max_file_bytes, bytes, &why)) fail(path, why);
    // Decoded a row at a time into the four frames: the picture is never held whole.
    SizedFrames pic;
    decode_still_picture(bytes.data(), bytes.size(), pic);
    bytes = {};
    return std::make_unique<ImageCamera>(pic);
}
