// host/cameras/still_png.cpp — PNG through libpng, a row at a time: any bit depth,
// palette, grey or alpha as 8-bit RGB; the alpha is dropped, the colours kept as stored. An
// interlaced picture goes out pass by pass, each pass's rows as the pixels they hold, so
// that no picture is ever held whole.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/cameras/camera_error.h"
#include "host/cameras/still_decoders.h"

namespace {

// Deflate packs at most 1,032 bytes into one; a 1-bit picture holds 8 pixels a byte.
constexpr std::uint64_t png_pixels_per_byte = 1032 * 8;
// libpng takes an ancillary chunk (a text, a colour profile) whole, at the length its header
// gives, before it reads a byte of it; no block it needs for a picture within the bounds is
// near this, so a larger one is refused (the chunk is then skipped): a few bytes cannot ask
// for gigabytes.
constexpr png_alloc_size_t max_block_bytes = 8u << 20;

png_voidp bounded_malloc(png_structp, png_alloc_size_t size)
{
    return size > max_block_bytes ? nullptr : std::malloc(size);
}

void bounded_free(png_structp, png_voidp block)
{
    std::free(block);
}

struct PngInput {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at = 8;  // past the signature, checked by the caller
    char message[200] = "";
    bool too_large = false;
    bool header_read = false;
    png_uint_32 width = 0, height = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (in->size - in->at < n) png_error(png, "file is truncated");
    std::memcpy(out, in->bytes + in->at, n);
    in->at += n;
}

void on_error(png_structp png, png_const_charp message)
{
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(in->message, sizeof in->message, "%s", message);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The decoding itself, with nothing in its frame that a long jump could skip the
// destruction of; false on failure, the reason in in.message.
bool decode(png_structp png, png_infop info, PngInput& in, PictureRows& out,
            std::vector<std::uint8_t>& row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &in, read_bytes);
    png_set_sig_bytes(png, 8);
    // A compressed text or colour profile unpacks to no more than the bound.
    png_set_chunk_malloc_max(png, max_block_bytes);
    png_read_info(png, info);
    in.header_read = true;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!picture_size_fits(width, height, in.size, png_pixels_per_byte)) {
        in.too_large = true;
        in.width = width;
        in.height = height;
        return false;
    }
    const int type = png_get_color_type(png, info);
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    out.size(static_cast<int>(width), static_cast<int>(height));
    row.resize(png_get_rowbytes(png, info));
    // Without libpng's interlace handling each pass comes as the rows of its own small
    // picture, which are the pixels it holds of the whole.
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        const png_uint_32 cols = interlaced ? PNG_PASS_COLS(width, pass) : width;
        if (rows == 0 || cols == 0) continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row.data(), nullptr);
            const int y =
                interlaced ? static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)) : static_cast<int>(r);
            const int x0 = interlaced ? static_cast<int>(PNG_COL_FROM_PASS_COL(0, pass)) : 0;
            const int step = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
            out.pixels(y, x0, step, row.data(), static_cast<int>(cols));
        }
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

void decode_png(const std::uint8_t* bytes, std::size_t size, PictureRows& out)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) throw CameraError("not a PNG it reads");
    PngInput in{bytes, size};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &in, on_error, on_warning,
                                               nullptr, bounded_malloc, bounded_free);
    if (!png) throw CameraError("cannot decode the PNG (out of memory)");
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> row;
    const bool ok = info && decode(png, info, in, out, row);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    // Say why, as the size check does: the header's size against the file's bytes.
    if (in.too_large) check_picture_size(in.width, in.height, size, png_pixels_per_byte);
    if (!ok)
        throw CameraError(
            std::string(in.header_read ? "cannot decode the PNG (" : "not a PNG it reads (") +
            in.message + ")");
}
