// tests/support/sprite_library_file.cpp — building sprite library files for the loader's tests.
#include "support/sprite_library_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds sprite library files in memory, low byte first. A file is an entry count, a directory of
// 256 four-byte offsets, and then the entries, each a 13-byte header followed by raw or packed
// pixels. The directory is written with filler first and patched as each entry's position becomes
// known.
void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

Bytes pack(const Bytes& px)
{
    Bytes out;
    std::size_t i = 0;
    while (i < px.size()) {
        std::size_t n = 1;
        while (i + n < px.size() && n < 63 && px[i + n] == px[i]) ++n;
        // A lone byte from 0xC0 up would read as a run header, so it gets a count of 1: 0xFF
        // becomes C1 FF, while five 0x07 become C5 07. The cap of 63 keeps the header within 0xFF.
        if (n > 1 || px[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + n));
        out.push_back(px[i]);
        i += n;
    }
    return out;
}

Bytes library_file(const std::vector<Entry>& entries)
{
    Bytes f;
    put16(f, static_cast<unsigned>(entries.size()));
    for (int i = 0; i < 256; ++i) {
        put16(f, 0xBEEF);
        put16(f, 0x00DE);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::uint32_t at = static_cast<std::uint32_t>(f.size());
        // Slot 0 keeps its filler, so the first entry's offset, 2 + 256 * 4 = 1026, goes into
        // bytes 6 to 9. At most 255 entries fit the directory.
        for (int i = 0; i < 4; ++i) f[2 + 4 * (k + 1) + i] = static_cast<std::uint8_t>(at >> 8 * i);
        const Entry& e = entries[k];
        const Bytes data = e.packed ? pack(e.pixels) : e.pixels;
        put16(f, static_cast<unsigned>(e.pixels.size()));
        // A raw entry records a packed size of 0.
        put16(f, e.packed ? static_cast<unsigned>(data.size()) : 0);
        put16(f, e.w);
        put16(f, e.h);
        put16(f, 0);
        put16(f, 0);
        f.push_back(e.packed ? 1 : 0);
        f.insert(f.end(), data.begin(), data.end());
    }
    return f;
}

Entry make_entry(std::uint16_t w, std::uint16_t h, int seed, bool packed)
{
    Entry e{w, h, Bytes(std::size_t{w} * h), packed};
    // With seed 1 the pixels begin FF FF FF, then 13 13 26 26 in decimal, giving both runs and
    // changes for the packer.
    for (std::size_t i = 0; i < e.pixels.size(); ++i)
        e.pixels[i] = static_cast<std::uint8_t>(i % 7 < 3 ? 0xFF : (i / 5 + seed) * 13);
    return e;
}
