// host/cameras/web/still_png_jpeg_absent.cpp — the web build's stand-ins for the PNG and
// JPEG decoders, which need libpng and libjpeg: such a picture is refused with the reason.
#include "host/cameras/camera_error.h"
#include "host/cameras/still_decoders.h"

void decode_png(const std::uint8_t*, std::size_t, PictureRows&)
{
    throw CameraError("this build reads no PNG pictures (PGM/PPM or BMP)");
}

void decode_jpeg(const std::uint8_t*, std::size_t, PictureRows&)
{
    throw CameraError("this build reads no JPEG pictures (PGM/PPM or BMP)");
}
