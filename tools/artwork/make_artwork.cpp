// tools/artwork/make_artwork.cpp — writes the artwork that comes with the program:
//   make_artwork DIR [--contact-sheet FILE.png] [--icons ICONDIR]
// DIR/FRAMEGET.MNU, the menu picture (PCX, 320 x 200, 8 bits, run-length coded, with its
// 256 colours after the 0x0C marker), and DIR/FRAMEGET.GLB, the sprite library (a word, a
// directory of 256 offsets, and per sprite a 13-byte header with its pixels, raw or
// packed). Everything is drawn by code, so the same source gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/artwork/artwork.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first whatever the host's byte order. Bits above the sixteenth are dropped, so callers
// must keep counts and sizes within 65,535.
void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Runs of up to 63 equal bytes as 0xC0 + n and the byte; a single byte below 0xC0 as itself.
void encode_runs(Bytes& out, const std::uint8_t* p, std::size_t n)
{
    // Seventy bytes of 5 become FF 05 C7 05: a run of 63, then one of 7. The cap of 63 keeps the
    // count byte within 0xFF.
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
        // A lone byte of 0xC0 or more would be read back as a count, so it goes out as a run of
        // one: 0xC5 becomes C1 C5. Such bytes double in size.
        if (run > 1 || p[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + run));
        out.push_back(p[i]);
        i += run;
    }
}

Bytes pcx_file(const art::Canvas& picture, const art::Palette& palette)
{
    Bytes f;
    f.push_back(0x0A);  // manufacturer
    f.push_back(5);     // version 5: 256 colours after the image
    f.push_back(1);     // run-length
    f.push_back(8);     // bits per pixel
    put16(f, 0);
    put16(f, 0);
    // The window's corners are inclusive, hence 319 and 199 for a 320 x 200 picture.
    put16(f, picture.width - 1);
    put16(f, picture.height - 1);
    put16(f, 320);
    put16(f, 200);
    // The header has room for the first 16 colours only; the full palette follows the pixels.
    for (int i = 0; i < 48; ++i) f.push_back(palette[i]);
    f.push_back(0);
    f.push_back(1);  // one plane
    put16(f, picture.width);
    put16(f, 1);  // colour palette
    // Pads the 70 bytes written so far to the fixed 128-byte header; the pixel data must start
    // right after it.
    f.resize(128, 0);
    // Each row is encoded by itself, so no run crosses from one row into the next.
    for (int y = 0; y < picture.height; ++y)
        encode_runs(f, &picture.pixels[y * picture.width], picture.width);
    f.push_back(0x0C);
    f.insert(f.end(), palette.begin(), palette.end());
    return f;
}

// Builds the file front to back: the directory is reserved as zeros first, and each entry is
// filled in once its sprite's position is known. There is room for at most 255 sprites, since
// entry 0 is not used.
Bytes library_file(const std::vector<art::Canvas>& sprites)
{
    Bytes f;
    put16(f, static_cast<unsigned>(sprites.size()));
    f.resize(2 + 256 * 4, 0);
    for (std::size_t k = 0; k < sprites.size(); ++k) {
        const art::Canvas& s = sprites[k];
        const std::uint32_t at = static_cast<std::uint32_t>(f.size());
        // Sprite k goes to directory entry k + 1, low byte first. The first sprite starts at 2 +
        // 1024 = 1026, so bytes 6 to 9 hold 02 04 00 00.
        for (int i = 0; i < 4; ++i) f[2 + 4 * (k + 1) + i] = static_cast<std::uint8_t>(at >> 8 * i);
        const bool packed = art::stored_packed(static_cast<int>(k));
        Bytes data;
        // Unlike the menu picture, the sprite is packed as one block, so runs may continue from
        // one row into the next.
        if (packed)
            encode_runs(data, s.pixels.data(), s.pixels.size());
        else
            data = s.pixels;
        // The header gives the unpacked size, then the packed size, which is 0 for a raw sprite.
        // Both are 16-bit, so a sprite may have at most 65,535 pixels.
        put16(f, static_cast<unsigned>(s.pixels.size()));
        put16(f, packed ? static_cast<unsigned>(data.size()) : 0);
        put16(f, s.width);
        put16(f, s.height);
        put32(f, 0);
        f.push_back(packed ? 1 : 0);
        f.insert(f.end(), data.begin(), data.end());
    }
    return f;
}

// A PNG with the palette and stored (uncompressed) deflate blocks: no library needed.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0)
{
    // Inverting on entry and on return cancels out between calls, so passing an earlier result as
    // crc continues the checksum over further bytes.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1) is all ones or all zeros, so the polynomial is applied only when the bit
        // shifted out is 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void png_chunk(Bytes& out, const char* type, const Bytes& data)
{
    auto be32 = [&out](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    // The length counts the data alone, while the checksum covers the four type letters and the
    // data. Both are big-endian, unlike put16 and put32.
    be32(static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    be32(crc32(typed.data(), typed.size()));
}

// With transparent set, palette entry 0xFF is see-through (a tRNS chunk).
Bytes png_file(const art::Canvas& c, const art::Palette& palette, bool transparent = false)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (std::uint32_t v : {std::uint32_t(c.width), std::uint32_t(c.height)})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
    // Eight bits per pixel, palette colour, deflate, the standard filter set, no interlacing.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    png_chunk(out, "IHDR", ihdr);
    png_chunk(out, "PLTE", Bytes(palette.begin(), palette.end()));
    // PNG requires tRNS after PLTE and before IDAT, so the order of these calls matters.
    if (transparent) {
        Bytes alpha(256, 255);
        alpha[art::clear] = 0;
        png_chunk(out, "tRNS", alpha);
    }

    Bytes raw;
    for (int y = 0; y < c.height; ++y) {
        // Every row begins with its filter type; 0 means the pixels are stored unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), c.pixels.begin() + y * c.width, c.pixels.begin() + (y + 1) * c.width);
    }
    Bytes z = {0x78, 0x01};
    // Adler-32 over the unpacked rows, filter bytes included, which the zlib stream must end with.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length is 16-bit, so longer data is split: 100,000 bytes make blocks of
    // 65,535 and 34,465, and only the last carries the final flag of 1.
    for (std::size_t i = 0; i < raw.size(); i += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
        z.push_back(i + n == raw.size() ? 1 : 0);
        put16(z, static_cast<unsigned>(n));
        // Deflate wants the length repeated with its bits inverted, low byte first like the length
        // itself.
        put16(z, static_cast<unsigned>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + i, raw.begin() + i + n);
    }
    // The checksum is big-endian, though the block lengths before it are little-endian.
    for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<std::uint8_t>(((b << 16) | a) >> s));
    png_chunk(out, "IDAT", z);
    png_chunk(out, "IEND", {});
    return out;
}

// Each source pixel becomes a k x k square, because x / k and y / k round down. No colours are
// mixed, so the result still fits the palette and 0xFF stays transparent.
art::Canvas scaled(const art::Canvas& c, int k)
{
    art::Canvas out(c.width * k, c.height * k, art::clear);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.set(x, y, c.at(x / k, y / k));
    return out;
}

// The icon as an SVG of square pixels: one rectangle per run of a colour in a row.
Bytes svg_file(const art::Canvas& c, const art::Palette& palette)
{
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) +
                      "\" viewBox=\"0 0 " + std::to_string(c.width) + " " +
                      std::to_string(c.height) + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width;) {
            const std::uint8_t v = c.at(x, y);
            int run = 1;
            while (x + run < c.width && c.at(x + run, y) == v) ++run;
            // Transparent runs get no rectangle but still advance x, leaving the background
            // visible there.
            if (v != art::clear) {
                // Holds exactly # with six hex digits and the terminating zero.
                char fill[8];
                std::snprintf(fill, sizeof fill, "#%02x%02x%02x", palette[3 * v],
                              palette[3 * v + 1], palette[3 * v + 2]);
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(run) + "\" height=\"1\" fill=\"" + fill +
                       "\"/>\n";
            }
            x += run;
        }
    svg += "</svg>\n";
    return Bytes(svg.begin(), svg.end());
}

bool write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a disk that fills up at the last moment is
    // reported too. A failed open also ends up here, as the stream stays in its failed state.
    out.close();
    if (!out) std::cerr << "make_artwork: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path dir, sheet, icons;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches neither test and, starting with a dash,
        // falls through to the usage message, as does a second directory.
        if (arg == "--contact-sheet" && i + 1 < argc)
            sheet = argv[++i];
        else if (arg == "--icons" && i + 1 < argc)
            icons = argv[++i];
        else if (dir.empty() && !arg.empty() && arg[0] != '-')
            dir = arg;
        else {
            std::cerr << "usage: make_artwork DIR [--contact-sheet FILE.png] [--icons ICONDIR]\n";
            return 64;
        }
    }
    if (dir.empty()) {
        std::cerr << "usage: make_artwork DIR [--contact-sheet FILE.png] [--icons ICONDIR]\n";
        return 64;
    }

    const art::Palette palette = art::menu_palette();
    const Bytes menu = pcx_file(art::menu_picture(), palette);
    const std::vector<art::Canvas> sprites = art::sprites();
    const Bytes library = library_file(sprites);
    // Checked before anything is written, so a picture that is too large leaves existing files
    // untouched.
    if (menu.size() > 65535) {
        std::cerr << "make_artwork: the menu picture takes " << menu.size()
                  << " bytes; the loader reads at most 65,535\n";
        return 1;
    }
    // DIR itself is not created here, unlike the icon folders below. If the menu fails, the
    // library is not attempted.
    if (!write_file(dir / "FRAMEGET.MNU", menu) || !write_file(dir / "FRAMEGET.GLB", library))
        return 1;
    // Written without transparency, so 0xFF shows as its palette colour.
    if (!sheet.empty() && !write_file(sheet, png_file(art::contact_sheet(), palette))) return 1;
    if (!icons.empty()) {
        // The hicolor theme's layout: 48 pixels from the 24-pixel drawing, 128 and 256 and
        // the scalable one from the 32-pixel drawing, every pixel a square.
        const art::Canvas small = art::app_icon(24), large = art::app_icon(32);
        const struct {
            const char* dir;
            art::Canvas picture;
        } sizes[] = {{"48x48", scaled(small, 2)},
                     {"128x128", scaled(large, 4)},
                     {"256x256", scaled(large, 8)}};
        for (const auto& size : sizes) {
            // The error code only keeps create_directories from throwing; if the folder could not
            // be made, write_file fails and reports it.
            std::error_code ec;
            std::filesystem::create_directories(icons / size.dir, ec);
            if (!write_file(icons / size.dir / "frameget.png",
                            png_file(size.picture, palette, true)))
                return 1;
        }
        std::error_code ec;
        std::filesystem::create_directories(icons / "scalable", ec);
        if (!write_file(icons / "scalable" / "frameget.svg", svg_file(large, palette))) return 1;
    }
    return 0;
}
