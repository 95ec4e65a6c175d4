// pictures/tga_writer.cpp — the three colour planes as one uncompressed 24-bit TGA picture:
// the same 200-row window at the same place as the colour live view, on black.
#include "pictures/tga_writer.h"

#include "app/app_state.h"
#include "pictures/save_feedback.h"
#include "platform/memory.h"
#include "support/files.h"

namespace {

constexpr std::uint16_t picture_rows = 200;
constexpr std::uint16_t frame_columns = 256;
constexpr std::uint16_t row_bytes = 320 * 3;
// Staged rows go out once they reach this; 67 rows (64,320 bytes) fit in stage_buf.
constexpr std::uint16_t stage_threshold = 63615;

// No ID, no colour map, uncompressed true-colour, origin (1, 1), 320 x 200, 24 bits,
// top row first.
const std::uint8_t tga_header[18] = {0, 0, 2, 0,    0,    0,    0,    0,  1,
                                     0, 1, 0, 0x40, 0x01, 0xC8, 0x00, 24, 0x20};

bool write_failed(const WriteResult& r)
{
    return r.outcome != WriteOutcome::complete;
}

// The writer stops at a failed write; the file keeps what was written and is closed.
// Changed on purpose [tga-closes]: the PC left the file open after a failed write, using up a
// handle.
bool abandon_file()
{
    file_close(app.out_handle);
    return show_save_error();
}

}  // namespace

// Level 0 to 63 at four steps a level, the grey ramp's scale: 0 to 252.
std::uint8_t component_of(std::uint16_t level)
{
    if (level > 63) level = 63;
    return static_cast<std::uint8_t>(level * 4);
}

// 0x50 - s for the stored values 0x11 to 0x50; a byte outside them (only a plane's last
// byte, which no acquisition writes, can be one) counts as the nearest stored value.
std::uint16_t level_of(std::uint8_t stored)
{
    // Changed on purpose [component-clamp]: a byte outside the stored values is clamped, not taken
    // as a level.
    if (stored < 0x11) stored = 0x11;
    if (stored > 0x50) stored = 0x50;
    return static_cast<std::uint16_t>(0x50 - stored);
}

bool write_tga(const char* name)
{
    const FileResult created = file_create(name);
    if (created.failed) return show_save_error();
    app.out_handle = created.handle;

    if (write_failed(file_write_data(app.out_handle, tga_header, sizeof tga_header)))
        return abandon_file();

    std::uint8_t component[256];
    for (int s = 0; s < 256; ++s)
        component[s] = component_of(level_of(static_cast<std::uint8_t>(s)));

    const Segment stage = app.stage_buf;
    const std::uint16_t left = static_cast<std::uint16_t>(app.view_x * 3);
    const std::uint16_t right = static_cast<std::uint16_t>((64 - app.view_x) * 3);
    std::uint16_t staged = 0;
    for (std::uint16_t r = 0; r < picture_rows; ++r) {
        mem_fill(stage, staged, 0, left);
        std::uint16_t out = static_cast<std::uint16_t>(staged + left);
        const auto frame_off = static_cast<std::uint16_t>((app.view_row + r) * frame_columns);
        for (std::uint16_t c = 0; c < frame_columns; ++c) {
            const auto at = static_cast<std::uint16_t>(frame_off + c);
            poke8(stage, out++, component[peek8(app.encode_buf, at)]);
            poke8(stage, out++, component[peek8(app.compose_buf, at)]);
            poke8(stage, out++, component[peek8(app.frame_buf, at)]);
        }
        mem_fill(stage, out, 0, right);
        staged = static_cast<std::uint16_t>(staged + row_bytes);
        if (staged >= stage_threshold || r == picture_rows - 1) {
            if (write_failed(file_write(app.out_handle, stage, 0, staged))) return abandon_file();
            staged = 0;
        }
    }

    if (file_close(app.out_handle)) return show_save_error();
    return true;
}
