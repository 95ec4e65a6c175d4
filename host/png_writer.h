// host/png_writer.h — RGB images to PNG files (libpng).
#pragma once
#include <string>

#include "host/render/rgb_image.h"

bool write_png(const std::string& path, const RgbImage& image, std::string* error = nullptr);
