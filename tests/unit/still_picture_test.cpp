// Still pictures believed only as far as their bytes go: declared sizes the file cannot
// hold or past 16,384 a side or 64 megapixels refused before anything is allocated,
// truncated files refused, top-down BMPs read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/still_picture.h"
#include "support/bmp_file.h"
#include "support/jpeg_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Noise, so that the compressed files are not tiny.
Bytes noise_rgb(int w, int h)
{
    Bytes rgb(std::size_t(w) * h * 3);
    std::uint32_t x = 12345;
    for (auto& v : rgb) v = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
    return rgb;
}

Bytes png_of(int w, int h, const Bytes& rgb)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, rgb.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// The same PNG with another size in its header (the check sum made to match).
Bytes png_claiming(Bytes png, std::uint32_t w, std::uint32_t h)
{
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

Bytes jpeg_of(int w, int h, const Bytes& rgb)
{
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    return jpeg_file(w, h, 3, [&](int y, std::uint8_t* row) {
        std::copy_n(&rgb[static_cast<std::size_t>(y) * stride], stride, row);
    });
}

// The same JPEG with `bytes` of comment segments after its start.
Bytes with_comments(Bytes jpeg, std::size_t bytes)
{
    Bytes comments;
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 60000);
        comments.insert(comments.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((n + 2) >> 8),
                                         static_cast<std::uint8_t>((n + 2) & 255)});
        comments.insert(comments.end(), n, 'c');
        left -= n;
    }
    jpeg.insert(jpeg.begin() + 2, comments.begin(), comments.end());
    return jpeg;
}

// An interlaced (Adam7) PNG of 8-bit RGB, through libpng's full writer.
Bytes interlaced_png_of(int w, int h, const Bytes& rgb)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(const_cast<png_bytep>(&rgb[std::size_t(y) * w * 3]));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The same JPEG with another size in its frame header.
Bytes jpeg_claiming(Bytes jpeg, int w, int h)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8), jpeg[i + 6] = h & 255;
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8), jpeg[i + 8] = w & 255;
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A 24-bit BMP of 2 x 2 pixels, rows in file order: (255, 0, 0) (0, 255, 0), then
// (0, 0, 255) (10, 20, 30); height given as `height` (negative: top-down).
Bytes bmp(int height, std::size_t keep_rows = 2)
{
    const Bytes rows{0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 30, 20, 10, 0, 0};
    return bmp_2x2(height, Bytes(rows.begin(), rows.begin() + 8 * keep_rows));
}

Bytes first_bytes(Bytes b, std::size_t n)
{
    b.resize(n);
    return b;
}

Bytes bytes_of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST(StillPicture, RefusesWhatItsBytesCannotHoldOrIsTooLargeOrCut)
{
    const Bytes small_png = png_of(16, 16, noise_rgb(16, 16));
    const Bytes big_png = png_of(64, 64, noise_rgb(64, 64));
    const Bytes small_jpeg = jpeg_of(16, 16, noise_rgb(16, 16));
    const Bytes big_jpeg = jpeg_of(64, 64, noise_rgb(64, 64));
    // A 60-byte TGA whose header says 16,384 x 16,384 run-length pixels.
    Bytes tga{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 32, 8};
    tga.resize(60, 0xFF);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;  // a part of the reason
    };
    const Case cases[] = {
        {"a 60-byte TGA claiming 16384 x 16384", tga, "not a picture this camera reads"},
        {"a PNG claiming 16384 x 4096 in 200 bytes", png_claiming(small_png, 16384, 4096),
         "is more than its"},
        {"a PNG 16385 wide", png_claiming(small_png, 16385, 1), "larger than 16384 pixels a side"},
        {"a PNG of 100 megapixels", png_claiming(small_png, 10000, 10000),
         "larger than 64 megapixels"},
        {"a PNG cut in half", first_bytes(big_png, big_png.size() / 2), "cannot decode the PNG"},
        {"a PNG that is its signature only", bytes_of("\x89PNG\r\n\x1a\n"), "not a PNG it reads"},
        {"a JPEG claiming 8192 x 8192", jpeg_claiming(small_jpeg, 8192, 8192), "is more than its"},
        // Comments hold no pixels: they buy none.
        {"a JPEG claiming 8192 x 8192, padded with comments",
         with_comments(jpeg_claiming(small_jpeg, 8192, 8192), 40'000), "is more than its"},
        {"a JPEG 20000 high", jpeg_claiming(small_jpeg, 16, 20000), "larger than 16384"},
        {"a JPEG cut in half", first_bytes(big_jpeg, big_jpeg.size() / 2), "file is truncated"},
        {"a BMP missing its last row", bmp(2, 1), "file is truncated"},
        {"a top-down BMP missing its last row", bmp(-2, 1), "file is truncated"},
        {"a BMP claiming 2 x 16384", bmp(16384), "is more than its 70 bytes"},
        {"a BMP of INT_MIN rows", bmp(INT32_MIN), "larger than"},
        {"a BMP header cut short", first_bytes(bmp(2), 30), "file is truncated"},
        {"a plain PGM claiming 16384 x 4096", bytes_of("P2 16384 4096 255 1 2 3"), "is more than"},
        {"a plain PGM cut short", bytes_of("P2 4 4 255 1 2 3 4 5 6 7 8 9"), "file is truncated"},
        {"a raw PGM cut short", bytes_of("P5 4 4 255\n123456789"), "file is truncated"},
        {"a raw PPM claiming 8000 x 8000", bytes_of("P6 8000 8000 255\n\x01\x02\x03"),
         "is more than its"},
        {"a GIF", bytes_of("GIF89a"), "not a picture this camera reads"},
    };
    for (const Case& c : cases) {
        try {
            const RgbPicture pic = decode_still_picture(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << c.what << ": decoded as " << pic.width << " x " << pic.height;
        } catch (const CameraError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    // The files the cases were made from decode, so each case fails for its own fault.
    for (const Bytes& good : {small_png, big_png, small_jpeg, big_jpeg, bmp(2), bmp(-2)})
        EXPECT_NO_THROW(decode_still_picture(good.data(), good.size()));
}

TEST(StillPicture, ATopDownBmpReadsItsFirstRowAsTheTop)
{
    const Bytes expected_top{255, 0, 0, 0, 255, 0}, expected_bottom{0, 0, 255, 10, 20, 30};
    for (const int height : {-2, 2}) {
        const Bytes file = bmp(height);
        const RgbPicture pic = decode_still_picture(file.data(), file.size());
        ASSERT_EQ(pic.width, 2);
        ASSERT_EQ(pic.height, 2);
        const Bytes top(pic.rgb.begin(), pic.rgb.begin() + 6),
            bottom(pic.rgb.begin() + 6, pic.rgb.end());
        // Top-down: the file's first row is the top; bottom-up: the bottom.
        EXPECT_EQ(top, height < 0 ? expected_top : expected_bottom) << height;
        EXPECT_EQ(bottom, height < 0 ? expected_bottom : expected_top) << height;
    }
}

// An interlaced PNG comes pass by pass, each pass's pixels where they belong: the picture is
// that of its plain twin, also where the passes hold few columns or rows.
TEST(StillPicture, AnInterlacedPngReadsAsItsPlainTwin)
{
    for (const auto& [w, h] : {std::pair{37, 23}, {1, 1}, {3, 9}, {9, 2}, {64, 64}}) {
        const Bytes rgb = noise_rgb(w, h);
        const Bytes file = interlaced_png_of(w, h, rgb);
        const RgbPicture p = decode_still_picture(file.data(), file.size());
        EXPECT_EQ(p.width, w);
        EXPECT_EQ(p.height, h);
        EXPECT_EQ(p.rgb, rgb) << w << " x " << h;
    }
}

// A palette BMP of `bits` a pixel, w x h (negative h: top-down), its palette and pixels
// noise; os2: the 12-byte header with 3-byte palette entries. `rgb` gets the picture it
// holds, top row first.
Bytes palette_bmp(int bits, int w, int h, bool os2, int entries, Bytes& rgb)
{
    const int header = os2 ? 12 : 40, entry = os2 ? 3 : 4, rows = std::abs(h);
    const std::uint32_t stride = (std::uint32_t(w) * bits + 31) / 32 * 4;
    const std::uint32_t offset = 14 + header + entries * entry;
    Bytes out(offset + stride * std::uint32_t(rows), 0);
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<std::uint32_t>(out.size()), 4);
    put(10, offset, 4);
    put(14, header, 4);
    if (os2) {
        put(18, w, 2);
        put(20, h, 2);
        put(22, 1, 2);
        put(24, bits, 2);
    } else {
        put(18, w, 4);
        put(22, static_cast<std::uint32_t>(h), 4);
        put(26, 1, 2);
        put(28, bits, 2);
    }
    std::uint32_t x = 777;
    for (std::size_t i = 14 + header; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
    rgb.assign(std::size_t(w) * rows * 3, 0);
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < w; ++p) {
            // Indices only within the palette.
            const std::size_t at = offset + r * stride + std::size_t(p) * bits / 8;
            const int shift = bits == 8 ? 0 : 8 - bits - (p * bits) % 8;
            const int mask = ((1 << bits) - 1) << shift;
            const int index = ((out[at] & mask) >> shift) % entries;
            out[at] = static_cast<std::uint8_t>((out[at] & ~mask) | (index << shift));
            const std::uint8_t* colour = &out[14 + header + std::size_t(index) * entry];
            const int y = h < 0 ? r : rows - 1 - r;
            std::uint8_t* to = &rgb[(std::size_t(y) * w + p) * 3];
            to[0] = colour[2];
            to[1] = colour[1];
            to[2] = colour[0];
        }
    return out;
}

// Palette BMPs, read a row at a time by our own reader: each pixel its palette entry, as
// stb_image reads a Windows BMP. (stb_image counts an OS/2 palette 4 entries short and takes
// those colours from memory it never wrote.)
TEST(StillPicture, PaletteBmpsReadAsTheirPaletteSays)
{
    for (const int bits : {1, 4, 8})
        for (const int w : {1, 7, 8, 9, 33})
            for (const int h : {5, -5})
                for (const bool os2 : {false, true}) {
                    if (os2 && h < 0) continue;  // its height is unsigned: never top-down
                    const int entries = bits == 1 ? 2 : bits == 4 ? 13 : 200;
                    Bytes want;
                    const Bytes file = palette_bmp(bits, w, h, os2, entries, want);
                    const RgbPicture p = decode_still_picture(file.data(), file.size());
                    EXPECT_EQ(p.width, w);
                    EXPECT_EQ(p.height, std::abs(h));
                    EXPECT_EQ(p.rgb, want)
                        << bits << " bits, " << w << " x " << h << (os2 ? ", OS/2 header" : "");
                    if (os2) continue;
                    int sw = 0, sh = 0, n = 0;
                    std::uint8_t* ref = stbi_load_from_memory(
                        file.data(), static_cast<int>(file.size()), &sw, &sh, &n, 3);
                    ASSERT_NE(ref, nullptr) << stbi_failure_reason();
                    EXPECT_EQ(Bytes(ref, ref + std::size_t(sw) * sh * 3), want)
                        << bits << " bits, " << w << " x " << h << ", stb_image";
                    stbi_image_free(ref);
                }
}

TEST(StillPicture, PngAndJpegDecodeToTheirColours)
{
    const Bytes rgb = noise_rgb(40, 30);
    const Bytes png = png_of(40, 30, rgb);
    const RgbPicture p = decode_still_picture(png.data(), png.size());
    EXPECT_EQ(p.width, 40);
    EXPECT_EQ(p.height, 30);
    EXPECT_EQ(p.rgb, rgb) << "PNG is lossless";

    Bytes flat(std::size_t(48) * 32 * 3);
    for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = "\x80\x40\x20"[i % 3];
    const Bytes jpeg = jpeg_of(48, 32, flat);
    const RgbPicture j = decode_still_picture(jpeg.data(), jpeg.size());
    EXPECT_EQ(j.width, 48);
    EXPECT_EQ(j.height, 32);
    for (std::size_t i = 0; i < flat.size(); ++i)
        ASSERT_NEAR(j.rgb[i], flat[i], 3) << "JPEG is lossy; a flat colour comes back near";
}

}  // namespace
