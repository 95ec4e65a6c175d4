// host/cameras/still_pnm.cpp — Netpbm grey and colour maps, plain and raw, any maxval.
#include <cctype>
#include <string>
#include <vector>

#include "host/cameras/camera_error.h"
#include "host/cameras/still_decoders.h"

namespace {

// Decodes a Netpbm grey or colour map held in memory and hands it to the caller's picture one row
// at a time. The digit after the magic letter selects plain or raw and grey or colour; then the
// header numbers are read and checked, and the samples follow in file order. One cursor moves
// through header and raster, so the order of the reads is the order of the file. Malformed or
// short input ends in a CameraError.
class PnmReader {
public:
    PnmReader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    void read(PictureRows& out)
    {
        const char kind = static_cast<char>(bytes_[1]);
        pos_ = 2;
        const bool colour = kind == '3' || kind == '6';
        const bool plain = kind == '2' || kind == '3';
        const long long w = number(), h = number(), maxval = number();
        check_picture_size(w, h, size_, 1);  // a pixel is a byte at least
        if (maxval < 1 || maxval > 65535) throw CameraError("bad maxval");
        if (!plain) {
            if (pos_ >= size_ || !std::isspace(bytes_[pos_])) throw CameraError("bad header");
            ++pos_;  // exactly one white space before the raster
        }
        const std::size_t samples = std::size_t(w) * std::size_t(h) * (colour ? 3 : 1);
        const int sample_bytes = maxval > 255 ? 2 : 1;
        // Checked once for the whole raster, because the raw reads in the loop below do no bounds
        // checks of their own.
        if (!plain && size_ - pos_ < samples * sample_bytes) throw CameraError("file is truncated");
        // A plain sample is a digit and a space at least.
        if (plain && (size_ - pos_ + 1) / 2 < samples) throw CameraError("file is truncated");
        out.size(static_cast<int>(w), static_cast<int>(h));
        std::vector<std::uint8_t> row(std::size_t(w) * 3);
        const std::size_t row_samples = std::size_t(w) * (colour ? 3 : 1);
        for (std::size_t i = 0, at = 0; i < samples; ++i) {
            long long v;
            if (plain) {
                v = number();
            } else if (sample_bytes == 2) {
                v = (bytes_[pos_] << 8) | bytes_[pos_ + 1];
                pos_ += 2;
            } else {
                v = bytes_[pos_++];
            }
            // A raw sample can exceed maxval; capped here, the scaled result stays within 255 and
            // fits a byte.
            if (v > maxval) v = maxval;
            // Adding half of maxval rounds to nearest: with maxval 100, sample 50 gives (12750 +
            // 50) / 100 = 128.
            const auto g = static_cast<std::uint8_t>((v * 255 + maxval / 2) / maxval);
            if (colour) {
                row[at] = g;
            } else {
                row[3 * at] = row[3 * at + 1] = row[3 * at + 2] = g;
            }
            // The row goes out on its last sample, where i / row_samples is still this row's
            // number; the buffer is then reused.
            if (++at == row_samples) {
                out.pixels(static_cast<int>(i / row_samples), 0, 1, row.data(),
                           static_cast<int>(w));
                at = 0;
            }
        }
    }

private:
    // A decimal number after white space and comments.
    long long number()
    {
        // Loops because white space or another comment may follow a comment.
        for (;;) {
            while (pos_ < size_ && std::isspace(bytes_[pos_])) ++pos_;
            if (pos_ < size_ && bytes_[pos_] == '#') {
                while (pos_ < size_ && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
                continue;
            }
            break;
        }
        if (pos_ >= size_ || !std::isdigit(bytes_[pos_]))
            throw CameraError(pos_ >= size_ ? "file is truncated" : "bad number");
        long long v = 0;
        while (pos_ < size_ && std::isdigit(bytes_[pos_])) {
            v = v * 10 + (bytes_[pos_++] - '0');
            // Tested after each digit, so v never grows enough to overflow, however long the run
            // of digits.
            if (v > 1'000'000'000) throw CameraError("number too large");
        }
        return v;
    }

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

void decode_pnm(const std::uint8_t* bytes, std::size_t size, PictureRows& out)
{
    PnmReader(bytes, size).read(out);
}
