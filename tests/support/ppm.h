// tests/support/ppm.h — binary PPM pictures (P6, maxval 255) as the netpbm tools, ImageMagick
// and ffmpeg write them: from a file or from the standard output of a command.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PpmImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3, row-major
};

// False unless the bytes are exactly one P6 picture of maxval 255.
bool parse_ppm(const std::vector<std::uint8_t>& bytes, PpmImage& out);
bool read_ppm_file(const std::filesystem::path& path, PpmImage& out);
// Runs the shell command and reads its standard output; false when it fails.
bool read_ppm_from_command(const std::string& command, PpmImage& out);
