// tests/fuzz/fuzz_still_image.cpp — any bytes as a still picture: the decoders refuse it with
// a reason or give a picture within the bounds, no larger than its bytes could hold, as the
// camera takes it: its size once and first, then rows (or parts of rows) that all lie inside
// it, each of whose bytes is read. The picture is never held whole, as the camera never does.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/still_picture.h"

namespace {

class CheckedRows final : public PictureRows {
public:
    explicit CheckedRows(std::size_t bytes) : bytes_(bytes) {}

    void size(int width, int height) override
    {
        const auto pixels = std::uint64_t(width) * std::uint64_t(height);
        if (sized_ || width <= 0 || height <= 0 || width > max_picture_side ||
            height > max_picture_side || pixels > max_picture_pixels ||
            pixels / (1032 * 8) > bytes_)
            std::abort();
        width_ = width;
        height_ = height;
        sized_ = true;
    }

    void pixels(int y, int x0, int step, const std::uint8_t* rgb, int count) override
    {
        if (!sized_ || y < 0 || y >= height_ || x0 < 0 || step < 1 || count < 0 ||
            (count > 0 && x0 + std::int64_t{step} * (count - 1) >= width_))
            std::abort();
        // Copied, so that the sanitizer checks that the decoder's row holds them all.
        static std::uint8_t row[max_picture_side * 3];
        if (count > 0) std::memcpy(row, rgb, std::size_t(count) * 3);
    }

    bool sized() const { return sized_; }

private:
    std::size_t bytes_;
    int width_ = 0, height_ = 0;
    bool sized_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckedRows rows(size);
    try {
        decode_still_picture(data, size, rows);
        if (!rows.sized()) std::abort();  // a picture, or a reason
    } catch (const CameraError& e) {
        if (!*e.what()) std::abort();  // a reason, always
    }
    return 0;
}
