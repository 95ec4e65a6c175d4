// gfx/resources.cpp — the loaders of the menu picture (FRAMEGET.MNU, a PCX picture) and of
// the sprite library (FRAMEGET.GLB, a directory of raw or run-length packed sprites).
// Both read through compose_buf, decode in memory and trust no length in the file: the
// decoders never read past the bytes the file delivered and never write past their
// destination; whatever a short file leaves unfilled is 0.
#include "gfx/resources.h"

#include <algorithm>

#include "app/app_state.h"
#include "gfx/draw.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/files.h"

namespace {

constexpr std::uint8_t open_read_deny_write = 0x20;
constexpr std::uint32_t menu_pixels = 64000;
constexpr std::uint16_t pcx_header_bytes = 128;
constexpr std::uint16_t directory_bytes = 2 + 256 * 4;
constexpr std::uint16_t entry_header_bytes = 13;
constexpr std::uint16_t table_entries = 20;

// count bytes of value into a block from its byte index on, the block addressed by its
// distance from the block's first byte, so that blocks longer than one segment offset (a
// sprite of 65,535 pixels) are reached without wrapping: in pieces that each stay inside one
// segment offset.
void fill_far(Segment block, std::uint32_t index, std::uint8_t value, std::uint32_t count)
{
    while (count > 0) {
        const std::uint32_t n = count < 0x8000 ? count : 0x8000;
        mem_fill(static_cast<Segment>(block + (index >> 4)), static_cast<std::uint16_t>(index & 15),
                 value, n);
        index += n;
        count -= n;
    }
}

// Decodes runs from src[*pos] up to src[end] into dst from byte dst_first on, until
// pixels bytes are written or the source ends. A byte from 0xC0 up is a run of (byte AND
// 0x3F) copies of the next byte; a run is cut at the last pixel; a run byte without the
// byte after it ends the data. Returns the number of pixels written; *pos is left after
// the last byte used.
std::uint32_t decode_runs(Segment src, std::uint32_t* pos, std::uint32_t end, Segment dst,
                          std::uint32_t dst_first, std::uint32_t pixels)
{
    std::uint32_t p = *pos, written = 0;
    while (written < pixels && p < end) {
        const std::uint8_t b = peek8(src, static_cast<std::uint16_t>(p++));
        std::uint32_t n = 1;
        std::uint8_t v = b;
        if (b >= 0xC0) {
            if (p >= end) break;
            v = peek8(src, static_cast<std::uint16_t>(p++));
            n = b & 0x3F;
            if (n > pixels - written) n = pixels - written;
        }
        fill_far(dst, dst_first + written, v, n);
        written += n;
    }
    *pos = p;
    return written;
}

std::uint16_t word_at(const std::uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8;
}

}  // namespace

bool load_menu_picture(const char* name, std::uint16_t destination, std::uint16_t with_palette)
{
    const FileResult opened = file_open(name, open_read_deny_write);
    if (opened.failed) return false;
    const ReadResult read = file_read(opened.handle, app.compose_buf, 0, 0xFFFF);
    if (read.outcome == ReadOutcome::failed) return false;
    if (file_close(opened.handle)) return false;

    // Changed on purpose [loader-bounds]: the PC decoded whatever lay in memory past the bytes the
    // file gave.
    const std::uint32_t delivered = read.bytes_read;
    std::uint32_t pos = pcx_header_bytes;
    const std::uint32_t written =
        decode_runs(app.compose_buf, &pos, delivered, destination, 0, menu_pixels);
    // The pixels the data left unfilled are 0, in one block: from the block's paragraph of
    // the first of them, whose offset (under 16) plus 64,000 cannot wrap.
    mem_fill(static_cast<Segment>(destination + (written >> 4)),
             static_cast<std::uint16_t>(written & 15), 0, menu_pixels - written);
    if (with_palette != 1) return true;

    // The colours follow the marker byte directly; they are 8-bit and the DAC takes 6.
    // They move down to the start of compose_buf, read whole before any is written.
    ++pos;
    std::uint8_t colours[768] = {};
    const std::uint32_t have = pos < delivered ? std::min<std::uint32_t>(delivered - pos, 768) : 0;
    mem_read(app.compose_buf, static_cast<std::uint16_t>(pos), colours, have);
    for (std::uint8_t& c : colours) c = static_cast<std::uint8_t>(c >> 2);
    mem_write(app.compose_buf, 0, colours, 768);
    set_palette_at(app.compose_buf, 0);
    return true;
}

std::uint8_t load_sprite_library(const char* name, std::uint16_t first, std::uint16_t count,
                                 std::uint16_t table[20])
{
    const FileResult opened = file_open(name, open_read_deny_write);
    if (opened.failed) return 1;
    const std::uint16_t handle = opened.handle;

    // The directory stays in the program's own memory, since every sprite's data pass
    // through compose_buf. What a short read leaves unread is 0.
    // Changed on purpose [library-headers]: the PC read the directory into compose_buf; the DOS
    // calls are the same.
    std::uint8_t directory[directory_bytes] = {};
    if (file_read_data(handle, directory, directory_bytes).outcome != ReadOutcome::data) return 1;

    for (std::uint16_t k = 0; k < count; ++k) {
        const std::uint32_t entry = std::uint32_t{first} + 1 + k;
        // The table has 20 entries and the directory 256: an entry beyond either is not in
        // the file, which the loader reports as a file failure.
        if (k >= table_entries || entry > 255) return 1;
        const std::uint8_t* slot = directory + 2 + 4 * entry;
        const std::uint32_t offset = word_at(slot) | std::uint32_t{word_at(slot + 2)} << 16;
        if (file_seek(handle, offset)) return 1;

        std::uint8_t header[entry_header_bytes] = {};
        if (file_read_data(handle, header, entry_header_bytes).outcome != ReadOutcome::data)
            return 1;
        const std::uint16_t pixels = word_at(header + 0);
        const std::uint16_t packed_length = word_at(header + 2);
        const std::uint16_t width = word_at(header + 4);
        const std::uint16_t height = word_at(header + 6);
        const bool packed = header[12] != 0;

        const auto block = arena_alloc(std::uint32_t{pixels} + 16);
        if (!block) return 2;
        table[k] = *block;
        poke16(*block, 0, width);
        poke16(*block, 2, height);

        std::uint32_t filled = 0;
        if (!packed) {
            const ReadResult r = file_read(handle, app.compose_buf, 0, pixels);
            if (r.outcome != ReadOutcome::data) return 1;
            // In pieces inside one segment offset each way, as the byte loop copies.
            for (; filled < r.bytes_read;) {
                const std::uint32_t at = 4 + filled;
                const std::uint32_t n = std::min<std::uint32_t>(r.bytes_read - filled, 0x8000);
                mem_copy(static_cast<Segment>(*block + (at >> 4)),
                         static_cast<std::uint16_t>(at & 15), app.compose_buf,
                         static_cast<std::uint16_t>(filled), n);
                filled += n;
            }
        } else {
            const ReadResult r = file_read(handle, app.compose_buf, 0, packed_length);
            if (r.outcome != ReadOutcome::data) return 1;
            std::uint32_t pos = 0;
            filled = decode_runs(app.compose_buf, &pos, r.bytes_read, *block, 4, pixels);
        }
        if (filled < pixels) fill_far(*block, 4 + filled, 0, pixels - filled);
    }
    file_close(handle);
    return 0;
}
