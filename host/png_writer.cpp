// host/png_writer.cpp — the libpng encoder; deterministic output (no time chunk).
#include "host/png_writer.h"

#include <png.h>

namespace {
void append(png_structp png, png_bytep data, png_size_t size)
{
    // The pointer is the vector handed to png_set_write_fn; libpng calls this many times, so each
    // piece is added at the end.
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
// Passing null instead would make libpng install its default flush, which treats the io pointer as
// a FILE*.
void no_flush(png_structp) {}
}  // namespace

bool encode_png(const RgbImage& image, std::vector<unsigned char>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value, so a failure in a later
    // call also lands in this branch and frees both structs; out may then hold part of a file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.rgb.data() +
                                                 static_cast<std::size_t>(y) * image.width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
