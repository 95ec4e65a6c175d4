// platform/devices/still_jpeg.cpp — JPEG through libjpeg(-turbo): grey, colour or YCCK/CMYK
// refused, a file that ends before its last scan refused, and scans and memory bounded.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// jerror.h (the message codes) needs jpeglib.h.
#include <jerror.h>

#include "platform/devices/camera.h"
#include "platform/devices/still_decoders.h"

namespace {

// A Huffman-coded block of 64 pixels takes a bit at least; arithmetic coding packs flat
// pictures tighter, so the bound allows 8 times more.
constexpr std::uint64_t jpeg_pixels_per_byte = 64 * 8 * 8;
constexpr int max_scans = 256;  // a real progressive file has about ten
constexpr long max_memory = 1L << 30;

struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    bool truncated = false;
};

JpegErrors& errors_of(j_common_ptr cinfo)
{
    return *reinterpret_cast<JpegErrors*>(cinfo->err);
}

void on_error(j_common_ptr cinfo)
{
    JpegErrors& e = errors_of(cinfo);
    (*cinfo->err->format_message)(cinfo, e.message);
    std::longjmp(e.jump, 1);
}

// Warnings are not printed; the one that says the data ended early is remembered.
void on_message(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) errors_of(cinfo).truncated = true;
}

void on_progress(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > max_scans) {
        std::snprintf(errors_of(cinfo).message, JMSG_LENGTH_MAX, "more than %d scans", max_scans);
        std::longjmp(errors_of(cinfo).jump, 1);
    }
}

// The decoding itself, with nothing in its frame that a long jump could skip the
// destruction of; on failure returns false with the reason in errors.message.
bool decode(jpeg_decompress_struct& cinfo, JpegErrors& errors, jpeg_progress_mgr& progress,
            const std::uint8_t* bytes, std::size_t size, RgbPicture& pic, bool& too_large)
{
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = max_memory;
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!picture_size_fits(cinfo.image_width, cinfo.image_height, size, jpeg_pixels_per_byte)) {
        too_large = true;
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    pic.width = static_cast<int>(cinfo.output_width);
    pic.height = static_cast<int>(cinfo.output_height);
    pic.rgb.resize(std::size_t(pic.width) * std::size_t(pic.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &pic.rgb[std::size_t(cinfo.output_scanline) * std::size_t(pic.width) * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

RgbPicture decode_jpeg(const std::uint8_t* bytes, std::size_t size)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = on_error;
    errors.mgr.emit_message = on_message;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = on_progress;
    RgbPicture pic;
    bool too_large = false;
    const bool ok = decode(cinfo, errors, progress, bytes, size, pic, too_large);
    jpeg_destroy_decompress(&cinfo);
    if (too_large)  // say why, as the size check does
        check_picture_size(cinfo.image_width, cinfo.image_height, size, jpeg_pixels_per_byte);
    if (!ok) throw CameraError(std::string("cannot decode the JPEG (") + errors.message + ")");
    if (errors.truncated) throw CameraError("file is truncated");
    return pic;
}
