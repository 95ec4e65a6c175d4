// tests/support/jpeg_file.cpp — a JPEG compressed into memory by libjpeg.
#include "jpeg_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

// Takes libjpeg's compressor through the order it needs: error handler, creation, memory
// destination, picture format, defaults, start, comments, rows, finish. One row buffer serves the
// whole picture, refilled by row_of before each scanline is written.
std::vector<std::uint8_t> jpeg_file(int w, int h, int components,
                                    const std::function<void(int y, std::uint8_t* row)>& row_of,
                                    const JpegFileOptions& options)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also clear any scan
    // script, so progression is chosen after.
    jpeg_set_defaults(&c);
    if (options.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    const std::vector<std::uint8_t> text(60000, 'c');
    // A segment's 16-bit length limits it to 65,533 bytes of text, hence the pieces: 130,000
    // becomes 60,000, 60,000 and 10,000.
    for (std::size_t left = options.comment_bytes; left > 0;) {
        const std::size_t n = std::min(left, text.size());
        jpeg_write_marker(&c, JPEG_COM, text.data(), static_cast<unsigned>(n));
        left -= n;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) *
                                  static_cast<std::size_t>(components));
    while (c.next_scanline < c.image_height) {
        row_of(static_cast<int>(c.next_scanline), row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(mem, mem + size);
    // The buffer came from malloc inside libjpeg, and destroying the compressor leaves it to the
    // caller.
    std::free(mem);
    return out;
}
