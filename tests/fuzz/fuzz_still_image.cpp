// tests/fuzz/fuzz_still_image.cpp — any bytes as a still picture: the decoders refuse it with
// a reason or give a picture within the bounds, no larger than its bytes could hold.
#include <cstdint>
#include <cstdlib>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/still_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const RgbPicture pic = decode_still_picture(data, size);
        const auto pixels = std::uint64_t(pic.width) * std::uint64_t(pic.height);
        if (pic.width <= 0 || pic.height <= 0 || pic.width > max_picture_side ||
            pic.height > max_picture_side || pixels > max_picture_pixels ||
            pic.rgb.size() != pixels * 3 || pixels / (1032 * 8) > size)
            std::abort();
    } catch (const CameraError& e) {
        if (!*e.what()) std::abort();  // a reason, always
    }
    return 0;
}
