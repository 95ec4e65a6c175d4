// host/cameras/still_jpeg.cpp — JPEG through libjpeg(-turbo): grey, colour or YCCK/CMYK
// refused, a file that ends before its last scan refused, and scans and memory bounded.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// jerror.h (the message codes) needs jpeglib.h.
#include <jerror.h>

#include "host/cameras/camera_error.h"
#include "host/cameras/still_decoders.h"

namespace {

// A Huffman-coded block of 64 pixels takes a bit at least; arithmetic coding packs flat
// pictures tighter, so the bound allows 8 times more. Only the coded bytes count: comments
// and application segments hold no pixels.
constexpr std::uint64_t jpeg_pixels_per_byte = 64 * 8 * 8;
constexpr int max_scans = 256;  // a real progressive file has about ten
// Rows go out one at a time, so a sequential picture needs little; a progressive one keeps
// its coefficients whole, 2 bytes a sample: this is about 13 megapixels of 4:2:0 colour.
constexpr long max_memory = 40L << 20;

// The bytes of the file that are not comments or application segments (APPn, COM): what a
// picture's pixels can come from.
std::size_t coded_bytes(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t padding = 0, at = 2;  // after SOI
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) {
            ++at;  // inside entropy-coded data
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD9) || marker == 0x01) {
            at += 2;  // a stuffed byte, a restart, SOI/EOI, TEM: no length
            continue;
        }
        const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)
            padding += std::min(size - at, 2 + length);
        at += 2 + length;
    }
    return size - padding;
}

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
// (A picture that needs more than max_memory fails with JERR_NO_BACKING_STORE.)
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
            const std::uint8_t* bytes, std::size_t size, std::size_t coded, PictureRows& out,
            std::vector<std::uint8_t>& row, bool& too_large)
{
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    cinfo.mem->max_memory_to_use = max_memory;
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!picture_size_fits(cinfo.image_width, cinfo.image_height, coded, jpeg_pixels_per_byte)) {
        too_large = true;
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    out.size(width, static_cast<int>(cinfo.output_height));
    row.resize(std::size_t(width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rows[] = {row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        out.pixels(y, 0, 1, row.data(), width);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

void decode_jpeg(const std::uint8_t* bytes, std::size_t size, PictureRows& out)
{
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = on_error;
    errors.mgr.emit_message = on_message;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = on_progress;
    std::vector<std::uint8_t> row;
    bool too_large = false;
    const std::size_t coded = coded_bytes(bytes, size);
    const bool ok = decode(cinfo, errors, progress, bytes, size, coded, out, row, too_large);
    const bool out_of_memory = !ok && errors.mgr.msg_code == JERR_NO_BACKING_STORE;
    jpeg_destroy_decompress(&cinfo);
    if (too_large)  // say why, as the size check does
        check_picture_size(cinfo.image_width, cinfo.image_height, coded, jpeg_pixels_per_byte);
    if (out_of_memory)
        throw CameraError("a progressive JPEG too large to decode here (it needs more than " +
                          std::to_string(max_memory >> 20) + " MiB)");
    if (!ok) throw CameraError(std::string("cannot decode the JPEG (") + errors.message + ")");
    if (errors.truncated) throw CameraError("file is truncated");
}
