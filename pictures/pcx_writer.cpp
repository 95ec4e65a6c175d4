// pictures/pcx_writer.cpp — the frame saved as a PCX picture: the live view's own drawing of
// it, on a white surround, coded row by row in runs, with the fixed 256-colour palette.
#include "pictures/pcx_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/app_state.h"
#include "capture/view.h"
#include "pictures/save_feedback.h"
#include "platform/memory.h"
#include "support/files.h"

// Red, green, blue for entries 0 to 255. Saved pictures use only the greys at 0x11 to 0x4F
// and the white at 0xFF.
// clang-format off
const std::uint8_t pcx_palette[768] = {
    // 0: the sixteen standard colours
    0, 0, 0,  0, 0, 170,  0, 170, 0,  0, 170, 170,
    170, 0, 0,  170, 0, 170,  170, 85, 0,  170, 170, 170,
    85, 85, 85,  85, 85, 255,  85, 255, 85,  85, 255, 255,
    255, 85, 85,  255, 85, 255,  255, 255, 85,  255, 255, 255,
    // 16: greys, lightest first (no 211)
    255, 255, 255,  251, 251, 251,  247, 247, 247,  243, 243, 243,
    239, 239, 239,  235, 235, 235,  231, 231, 231,  227, 227, 227,
    223, 223, 223,  219, 219, 219,  215, 215, 215,  207, 207, 207,
    203, 203, 203,  199, 199, 199,  195, 195, 195,  191, 191, 191,
    187, 187, 187,  183, 183, 183,  179, 179, 179,  175, 175, 175,
    171, 171, 171,  167, 167, 167,  163, 163, 163,  159, 159, 159,
    155, 155, 155,  151, 151, 151,  147, 147, 147,  143, 143, 143,
    139, 139, 139,  135, 135, 135,  131, 131, 131,  127, 127, 127,
    123, 123, 123,  119, 119, 119,  115, 115, 115,  111, 111, 111,
    107, 107, 107,  103, 103, 103,  99, 99, 99,  95, 95, 95,
    91, 91, 91,  87, 87, 87,  83, 83, 83,  79, 79, 79,
    75, 75, 75,  71, 71, 71,  67, 67, 67,  63, 63, 63,
    59, 59, 59,  55, 55, 55,  51, 51, 51,  47, 47, 47,
    43, 43, 43,  39, 39, 39,  35, 35, 35,  31, 31, 31,
    27, 27, 27,  23, 23, 23,  19, 19, 19,  15, 15, 15,
    11, 11, 11,  7, 7, 7,  0, 0, 0,  0, 0, 0,
    // 80: reds (no 251)
    255, 255, 255,  255, 247, 247,  255, 243, 243,  255, 239, 239,
    255, 235, 235,  255, 231, 231,  255, 227, 227,  255, 223, 223,
    255, 219, 219,  255, 215, 215,  255, 211, 211,  255, 207, 207,
    255, 203, 203,  255, 199, 199,  255, 195, 195,  255, 191, 191,
    255, 187, 187,  255, 183, 183,  255, 179, 179,  255, 175, 175,
    255, 171, 171,  255, 167, 167,  255, 163, 163,  255, 159, 159,
    255, 155, 155,  255, 151, 151,  255, 147, 147,  255, 143, 143,
    255, 139, 139,  255, 135, 135,  255, 131, 131,  255, 127, 127,
    255, 123, 123,  255, 119, 119,  255, 115, 115,  255, 111, 111,
    255, 107, 107,  255, 103, 103,  255, 99, 99,  255, 95, 95,
    255, 91, 91,  255, 87, 87,  255, 83, 83,  255, 79, 79,
    255, 75, 75,  255, 71, 71,  255, 67, 67,  255, 63, 63,
    255, 59, 59,  255, 55, 55,  255, 51, 51,  255, 47, 47,
    255, 43, 43,  255, 39, 39,  255, 35, 35,  255, 31, 31,
    255, 27, 27,  255, 23, 23,  255, 19, 19,  255, 15, 15,
    255, 11, 11,  255, 7, 7,  255, 0, 0,  255, 0, 0,
    // 144: greens (no 251)
    255, 255, 255,  247, 255, 247,  243, 255, 243,  239, 255, 239,
    235, 255, 235,  231, 255, 231,  227, 255, 227,  223, 255, 223,
    219, 255, 219,  215, 255, 215,  211, 255, 211,  207, 255, 207,
    203, 255, 203,  199, 255, 199,  195, 255, 195,  191, 255, 191,
    187, 255, 187,  183, 255, 183,  179, 255, 179,  175, 255, 175,
    171, 255, 171,  167, 255, 167,  163, 255, 163,  159, 255, 159,
    155, 255, 155,  151, 255, 151,  147, 255, 147,  143, 255, 143,
    139, 255, 139,  135, 255, 135,  131, 255, 131,  127, 255, 127,
    123, 255, 123,  119, 255, 119,  115, 255, 115,  111, 255, 111,
    107, 255, 107,  103, 255, 103,  99, 255, 99,  95, 255, 95,
    91, 255, 91,  87, 255, 87,  83, 255, 83,  79, 255, 79,
    75, 255, 75,  71, 255, 71,  67, 255, 67,  63, 255, 63,
    59, 255, 59,  55, 255, 55,  51, 255, 51,  47, 255, 47,
    43, 255, 43,  39, 255, 39,  35, 255, 35,  31, 255, 31,
    27, 255, 27,  23, 255, 23,  19, 255, 19,  15, 255, 15,
    11, 255, 11,  7, 255, 7,  0, 255, 0,  0, 255, 0,
    // 208: browns
    191, 122, 74,  181, 112, 69,  170, 106, 64,  160, 101, 63,
    159, 96, 58,  144, 95, 53,  138, 90, 48,  128, 80, 47,
    117, 79, 42,  111, 74, 37,  95, 64, 32,  85, 63, 31,
    74, 58, 26,  64, 48, 26,  58, 47, 21,  42, 32, 15,
    // 224: black
    0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,
    0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,
    // 232: hues
    199, 43, 43,  199, 79, 43,  199, 119, 43,  199, 159, 43,
    199, 199, 43,  159, 199, 43,  119, 199, 43,  79, 199, 43,
    43, 199, 51,  43, 199, 95,  43, 199, 139,  43, 199, 183,
    43, 171, 199,  43, 127, 199,  43, 83, 199,  47, 43, 199,
    91, 43, 199,  135, 43, 199,  179, 43, 199,  199, 43, 175,
    199, 43, 131,  199, 43, 87,  199, 43, 43,
    // 255: white
    255, 255, 255,
};
// clang-format on

namespace {

constexpr std::uint16_t picture_width = 320;
constexpr std::uint16_t picture_height = 200;
constexpr std::uint8_t surround = 0xFF;
constexpr std::uint8_t longest_run = 63;
constexpr std::uint8_t run_code = 0xC0;  // 0xC0 + n: the next byte, n times
constexpr std::uint8_t palette_marker = 0x0C;

void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// The same for every file: 320 x 200, one plane of 8 bits, run-length coded, the window
// counted from 1, the first 16 palette entries as the 16-colour palette.
void make_header(std::uint8_t header[128])
{
    std::memset(header, 0, 128);
    header[0] = 0x0A;  // manufacturer
    header[1] = 5;     // version with the 256-colour palette at the end
    header[2] = 1;     // run-length encoding
    header[3] = 8;     // bits per pixel per plane
    put16(header + 4, 1);
    put16(header + 6, 1);
    put16(header + 8, picture_width);
    put16(header + 10, picture_height);
    put16(header + 12, picture_width);
    put16(header + 14, picture_height);
    std::memcpy(header + 16, pcx_palette, 48);
    header[65] = 1;  // colour planes
    put16(header + 66, picture_width);
}

bool written(const WriteResult& r)
{
    return !r.failed && r.outcome == WriteOutcome::complete;
}

// Nothing more is written after a failed write; the file is closed all the same, so that
// failed saves never use up the DOS handles. What was written stays on the disk.
// Changed on purpose [pcx-closes]: the PC left the file open after a failed write, using up a
// handle.
bool abandon_file()
{
    file_close(app.out_handle);
    return show_save_error();
}

}  // namespace

// The layout follows rotate_mode alone, in colour mode too.
void compose_picture()
{
    const Segment frame = app.frame_buf;
    const Segment picture = app.compose_buf;
    fill_view_surround(picture, surround);
    draw_view(picture, frame, app.rotate_mode != 0);
}

namespace {

constexpr int mask_words = (picture_width + 63) / 64;

// Bit i set where a stretch of equal bytes ends at byte i: the next byte differs, or the row
// ends. Eight comparisons at a time are gathered into eight bits by one product (byte j of
// the word, 0 or 1, lands on bit 56 + j and nothing carries).
void stretch_ends(const std::uint8_t* row, std::uint64_t ends[mask_words])
{
    std::uint8_t differs[mask_words * 64] = {};
    for (int i = 0; i + 1 < picture_width; ++i) differs[i] = row[i] != row[i + 1];
    differs[picture_width - 1] = 1;
    for (int w = 0; w < mask_words; ++w) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b) {
            std::uint64_t eight = 0;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&eight, differs + w * 64 + b * 8, 8);
            } else {
                for (int j = 0; j < 8; ++j)
                    eight |= std::uint64_t{differs[w * 64 + b * 8 + j]} << (8 * j);
            }
            bits |= ((eight * 0x0102040810204080u) >> 56) << (8 * b);
        }
        ends[w] = bits;
    }
}

}  // namespace

// Each row by itself: runs of 2 to 63 equal bytes as 0xC0 + n and the byte; a single byte
// as itself, unless it would read as a run code, then as 0xC1 and the byte. A stretch of
// equal bytes longer than 63 gives runs of 63 from its left end, then its remainder.
std::uint16_t encode_picture()
{
    const Segment picture = app.compose_buf;
    const Segment codes = app.encode_buf;
    std::uint16_t out = 0;
    std::uint8_t row[picture_width];
    std::uint8_t row_codes[2 * picture_width];
    for (std::uint16_t y = 0; y < picture_height; ++y) {
        mem_read(picture, static_cast<std::uint16_t>(y * picture_width), row, picture_width);
        std::uint64_t ends[mask_words];
        stretch_ends(row, ends);
        std::uint16_t n_codes = 0;
        int x = 0;
        for (int w = 0; w < mask_words; ++w) {
            for (std::uint64_t bits = ends[w]; bits != 0; bits &= bits - 1) {
                const int last = w * 64 + std::countr_zero(bits);
                const std::uint8_t v = row[x];
                int n = last - x + 1;
                for (; n > longest_run; n -= longest_run) {
                    row_codes[n_codes++] = static_cast<std::uint8_t>(run_code + longest_run);
                    row_codes[n_codes++] = v;
                }
                if (n > 1 || v >= run_code)
                    row_codes[n_codes++] = static_cast<std::uint8_t>(run_code + n);
                row_codes[n_codes++] = v;
                x = last + 1;
            }
        }
        mem_write(codes, out, row_codes, n_codes);
        out = static_cast<std::uint16_t>(out + n_codes);
    }
    return out;
}

bool write_pcx(const char* name)
{
    const FileResult created = file_create(name);
    if (created.failed) return show_save_error();
    app.out_handle = created.handle;

    std::uint8_t header[128];
    make_header(header);
    if (!written(file_write_data(app.out_handle, header, sizeof header))) return abandon_file();

    compose_picture();
    const std::uint16_t n = encode_picture();
    if (!written(file_write(app.out_handle, app.encode_buf, 0, n))) return abandon_file();

    std::uint8_t palette_block[769];
    palette_block[0] = palette_marker;
    std::memcpy(palette_block + 1, pcx_palette, sizeof pcx_palette);
    if (!written(file_write_data(app.out_handle, palette_block, sizeof palette_block)))
        return abandon_file();

    if (file_close(app.out_handle)) return show_save_error();
    return true;
}
