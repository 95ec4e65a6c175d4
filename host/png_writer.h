// host/png_writer.h — RGB images to PNG files: encoded by libpng (stb_image_write in the
// browser), written beside the final name and renamed into place when complete.
#pragma once
#include <string>
#include <vector>

#include "host/render/rgb_image.h"
#include "util/host_file.h"

// The image as PNG bytes; deterministic (no time chunk). One of the two encoders.
bool encode_png(const RgbImage& image, std::vector<unsigned char>& out);

// Writes the PNG to path; replace false leaves a name already taken as it is. On failure
// the name keeps what it had and *error (if given) is "path: reason".
bool write_png(const std::string& path, const RgbImage& image, std::string* error = nullptr,
               bool replace = true);
// The same into an output made beforehand (the run's own outputs are made at start-up).
bool write_png(OutputFile& out, const RgbImage& image, std::string* error = nullptr);
