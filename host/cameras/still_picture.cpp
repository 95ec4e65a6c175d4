// host/cameras/still_picture.cpp — which decoder a picture's first bytes call for, and
// the size checks every decoder makes before it allocates.
#include "host/cameras/still_picture.h"

#include <cstring>
#include <string>

#include "host/cameras/camera_error.h"
#include "host/cameras/still_decoders.h"

void check_picture_size(long long width, long long height, std::size_t size,
                        std::uint64_t pixels_per_byte)
{
    // Zero and negative sides go first: cast to unsigned below, a negative one would become a huge
    // number.
    if (width <= 0 || height <= 0) throw CameraError("empty picture");
    if (width > max_picture_side || height > max_picture_side)
        throw CameraError("picture larger than " + std::to_string(max_picture_side) +
                          " pixels a side");
    // Both sides are at most 2^14 by now, so the product is at most 2^28 and cannot overflow.
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > max_picture_pixels) throw CameraError("picture larger than 64 megapixels");
    // A header is believed only as far as the file's size could hold its pixels.
    if (pixels / pixels_per_byte > size)
        throw CameraError("the picture's declared size (" + std::to_string(width) + " x " +
                          std::to_string(height) + ") is more than its " + std::to_string(size) +
                          " bytes can hold");
}

// These tests must stay in step with check_picture_size: the JPEG and PNG decoders call this one
// where libjpeg or libpng may long jump, then call the other afterwards to throw the reason.
bool picture_size_fits(long long width, long long height, std::size_t size,
                       std::uint64_t pixels_per_byte) noexcept
{
    return width > 0 && height > 0 && width <= max_picture_side && height <= max_picture_side &&
           std::uint64_t(width) * std::uint64_t(height) <= max_picture_pixels &&
           std::uint64_t(width) * std::uint64_t(height) / pixels_per_byte <= size;
}

void decode_still_picture(const std::uint8_t* bytes, std::size_t size, PictureRows& out)
{
    // The P test below reads two bytes without asking for the length.
    if (size < 2) throw CameraError("file is empty or too short");
    const auto starts = [&](const char* magic, std::size_t n) {
        return size >= n && std::memcmp(bytes, magic, n) == 0;
    };
    if (bytes[0] == 'P' &&
        (bytes[1] == '2' || bytes[1] == '3' || bytes[1] == '5' || bytes[1] == '6'))
        return decode_pnm(bytes, size, out);
    if (starts("\x89PNG\r\n\x1a\n", 8)) return decode_png(bytes, size, out);
    if (starts("\xFF\xD8\xFF", 3)) return decode_jpeg(bytes, size, out);
    if (starts("BM", 2)) return decode_bmp(bytes, size, out);
    throw CameraError("not a picture this camera reads (PGM/PPM, PNG, JPEG or BMP)");
}

namespace {

class WholePicture final : public PictureRows {
public:
    explicit WholePicture(RgbPicture& pic) : pic_(pic) {}
    void size(int width, int height) override
    {
        pic_.width = width;
        pic_.height = height;
        // Decoders must call size() before pixels(), which writes into this buffer without
        // checking bounds; pixels never delivered stay black.
        pic_.rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);
    }
    void pixels(int y, int x0, int step, const std::uint8_t* rgb, int count) override
    {
        // Pixel i lands at column x0 + i * step. In a 20-wide picture, y = 8, x0 = 0, step = 8 and
        // i = 2 give pixel 176, so bytes 528 to 530.
        for (int i = 0; i < count; ++i)
            std::memcpy(&pic_.rgb[(std::size_t(y) * pic_.width + x0 + i * step) * 3], rgb + 3 * i,
                        3);
    }

private:
    RgbPicture& pic_;
};

}  // namespace

RgbPicture decode_still_picture(const std::uint8_t* bytes, std::size_t size)
{
    RgbPicture pic;
    WholePicture whole(pic);
    decode_still_picture(bytes, size, whole);
    return pic;
}
