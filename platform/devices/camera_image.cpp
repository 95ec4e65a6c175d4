// platform/devices/camera_image.cpp — a still picture as a camera: the file read whole and
// decoded (still_picture.h), the four filtered frames made once at open, so a grab is a copy.
#include <array>
#include <filesystem>
#include <vector>

#include "platform/devices/camera_sources.h"
#include "platform/devices/frame_scaler.h"
#include "platform/devices/still_picture.h"
#include "platform/machine/host_file.h"

namespace {

constexpr std::size_t max_file_bytes = std::size_t{1} << 28;

// The reason alone: whoever opened the camera names the source.
[[noreturn]] void fail(const std::string&, const std::string& why)
{
    throw CameraError(why);
}

class ImageCamera final : public Camera {
public:
    explicit ImageCamera(const RgbPicture& pic)
        : format_("a still picture, " + std::to_string(pic.width) + " x " +
                  std::to_string(pic.height))
    {
        const CentreSquare sq = centre_square(pic.width, pic.height);
        std::vector<std::uint8_t> grey(std::size_t(sq.side) * std::size_t(sq.side));
        for (const Filter f : {Filter::none, Filter::red, Filter::green, Filter::blue}) {
            for (int y = 0; y < sq.side; ++y) {
                const std::uint8_t* src =
                    &pic.rgb[(std::size_t(y + sq.y0) * pic.width + sq.x0) * 3];
                std::uint8_t* dst = &grey[std::size_t(y) * sq.side];
                for (int x = 0; x < sq.side; ++x, src += 3)
                    dst[x] = through_filter(src[0], src[1], src[2], f);
            }
            box_scale(grey.data(), sq.side, sq.side, frames_[static_cast<int>(f)]);
        }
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
    return std::make_unique<ImageCamera>(decode_still_picture(bytes.data(), bytes.size()));
}
