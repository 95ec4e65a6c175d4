// host/web/png_writer_stb.cpp — RGB images to PNG files through stb_image_write, for the
// WebAssembly build, where libpng is not at hand. Same pixels as the libpng writer.
#include <cstdio>
#include <memory>
#include <vector>

#include "host/png_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {
void append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool write_png(const std::string& path, const RgbImage& image, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 3, image.rgb.data(),
                                image.width * 3))
        return fail("cannot encode the picture");
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return fail("cannot create the file");
    if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size())
        return fail("write error");
    if (std::fclose(file.release()) != 0) return fail("write error");
    return true;
}
