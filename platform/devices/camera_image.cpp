// platform/devices/camera_image.cpp — a still picture as a camera: Netpbm (P2, P3, P5, P6,
// any maxval) read here, PNG, JPEG, BMP and the rest through stb_image. The four filtered
// frames are made once at open, so a grab is a copy.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/devices/camera_sources.h"
#include "platform/devices/frame_scaler.h"
#include "platform/machine/host_file.h"

namespace {

constexpr int max_side = 1 << 14;
constexpr std::size_t max_file_bytes = std::size_t{1} << 28;

// A decoded picture, 3 bytes per pixel.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// The reason alone: whoever opened the camera names the source.
[[noreturn]] void fail(const std::string&, const std::string& why)
{
    throw CameraError(why);
}

void check_size(const std::string& path, long long width, long long height)
{
    if (width <= 0 || height <= 0) fail(path, "empty picture");
    if (width > max_side || height > max_side)
        fail(path, "picture larger than " + std::to_string(max_side) + " pixels a side");
}

// Netpbm grey and colour maps, plain and raw.
class PnmReader {
public:
    PnmReader(const std::vector<std::uint8_t>& bytes, const std::string& path)
        : bytes_(bytes), path_(path)
    {
    }

    RgbPicture read()
    {
        const char kind = static_cast<char>(bytes_[1]);
        pos_ = 2;
        const bool colour = kind == '3' || kind == '6';
        const bool plain = kind == '2' || kind == '3';
        RgbPicture pic;
        const long long w = number(), h = number(), maxval = number();
        check_size(path_, w, h);
        if (maxval < 1 || maxval > 65535) fail(path_, "bad maxval");
        pic.width = static_cast<int>(w);
        pic.height = static_cast<int>(h);
        if (!plain) {
            if (pos_ >= bytes_.size() || !std::isspace(bytes_[pos_])) fail(path_, "bad header");
            ++pos_;  // exactly one white space before the raster
        }
        const std::size_t samples = std::size_t(w) * std::size_t(h) * (colour ? 3 : 1);
        const int sample_bytes = maxval > 255 ? 2 : 1;
        if (!plain && bytes_.size() - pos_ < samples * sample_bytes) fail(path_, "file is short");
        pic.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
        for (std::size_t i = 0; i < samples; ++i) {
            long long v;
            if (plain) {
                v = number();
            } else if (sample_bytes == 2) {
                v = (bytes_[pos_] << 8) | bytes_[pos_ + 1];
                pos_ += 2;
            } else {
                v = bytes_[pos_++];
            }
            if (v > maxval) v = maxval;
            const auto g = static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
            if (colour) {
                pic.rgb[i] = g;
            } else {
                pic.rgb[3 * i] = pic.rgb[3 * i + 1] = pic.rgb[3 * i + 2] = g;
            }
        }
        return pic;
    }

private:
    // A decimal number after white space and comments.
    long long number()
    {
        for (;;) {
            while (pos_ < bytes_.size() && std::isspace(bytes_[pos_])) ++pos_;
            if (pos_ < bytes_.size() && bytes_[pos_] == '#') {
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
                continue;
            }
            break;
        }
        if (pos_ >= bytes_.size() || !std::isdigit(bytes_[pos_]))
            fail(path_, pos_ >= bytes_.size() ? "file is short" : "bad number");
        long long v = 0;
        while (pos_ < bytes_.size() && std::isdigit(bytes_[pos_])) {
            v = v * 10 + (bytes_[pos_++] - '0');
            if (v > 1'000'000'000) fail(path_, "number too large");
        }
        return v;
    }

    const std::vector<std::uint8_t>& bytes_;
    const std::string& path_;
    std::size_t pos_ = 0;
};

RgbPicture decode_with_stb(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    const auto* data = bytes.data();
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &n))
        fail(path, std::string("not a picture this camera reads (") + stbi_failure_reason() + ")");
    check_size(path, w, h);
    std::uint8_t* pixels = stbi_load_from_memory(data, len, &w, &h, &n, 3);
    if (!pixels) fail(path, std::string("cannot decode (") + stbi_failure_reason() + ")");
    RgbPicture pic;
    pic.width = w;
    pic.height = h;
    pic.rgb.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 3);
    stbi_image_free(pixels);
    return pic;
}

class ImageCamera final : public Camera {
public:
    explicit ImageCamera(const RgbPicture& pic)
    {
        const CentreSquare sq = centre_square(pic.width, pic.height);
        std::vector<std::uint8_t> grey(std::size_t(sq.side) * std::size_t(sq.side));
        for (const Filter f : {Filter::none, Filter::red, Filter::green, Filter::blue}) {
            for (int y = 0; y < sq.side; ++y) {
                const std::uint8_t* src =
                    &pic.rgb[(std::size_t(y + sq.y0) * pic.width + sq.x0) * 3];
                std::uint8_t* dst = &grey[std::size_t(y) * sq.side];
                for (int x = 0; x < sq.side; ++x, src += 3)
                    dst[x] = through_filter(src[0], src[1], src[2], f);
            }
            box_scale(grey.data(), sq.side, sq.side, frames_[static_cast<int>(f)]);
        }
    }

    void grab(std::uint64_t, Filter filter, CameraFrame& out) override
    {
        out = frames_[static_cast<int>(filter)];
    }

private:
    std::array<CameraFrame, 4> frames_{};
};

}  // namespace

std::unique_ptr<Camera> make_image_camera(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) fail(path, "is a directory");
    // Changed on purpose: a FIFO, device or socket is refused at once, never waited on.
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!read_regular_file(path, max_file_bytes, bytes, &why)) fail(path, why);
    if (bytes.size() < 2) fail(path, "file is empty or too short");

    const bool pnm = bytes[0] == 'P' && std::strchr("2356", bytes[1]) && bytes[1] != 0;
    const RgbPicture pic = pnm ? PnmReader(bytes, path).read() : decode_with_stb(bytes, path);
    return std::make_unique<ImageCamera>(pic);
}
