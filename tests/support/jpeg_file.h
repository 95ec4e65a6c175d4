// tests/support/jpeg_file.h — JPEG files made through libjpeg, for the still-picture tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct JpegFileOptions {
    bool progressive = false;
    std::size_t comment_bytes = 0;  // of comment segments, written after the file's header
};

// A JPEG of w x h with `components` bytes a pixel (1: grey, 3: RGB); row_of(y, row) fills row
// y, top down.
std::vector<std::uint8_t> jpeg_file(int w, int h, int components,
                                    const std::function<void(int y, std::uint8_t* row)>& row_of,
                                    const JpegFileOptions& options = {});
