// tests/support/screenshot.cpp — PNG screenshots through libpng's simplified reader.
#include "screenshot.h"

#include <png.h>

// Decodes PNG files into rows of three-byte pixels and counts the pixels in which two pictures
// differ. A failed read yields an empty picture, which the whole-picture comparison turns into -1.
// The region comparison does no bounds checks, so its callers must keep both rectangles inside
// their pictures.
Shot read_shot(const std::filesystem::path& path)
{
    Shot s;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return s;
    // Set between the two libpng calls: the first fills in the dimensions, the second converts to
    // this format. The buffer size depends on both.
    image.format = PNG_FORMAT_RGB;
    s.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, s.rgb.data(), 0, nullptr)) {
        s.rgb.clear();
        return s;
    }
    s.width = static_cast<int>(image.width);
    s.height = static_cast<int>(image.height);
    return s;
}

int region_diff(const Shot& a, int ax, int ay, const Shot& b, int bx, int by, int w, int h)
{
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += a.at(ax + x, ay + y) != b.at(bx + x, by + y);
    return n;
}

int whole_diff(const Shot& a, const Shot& b)
{
    // Two unreadable shots have equal sizes, 0 by 0, and without the last test would count as
    // identical.
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1;
    return region_diff(a, 0, 0, b, 0, 0, a.width, a.height);
}
