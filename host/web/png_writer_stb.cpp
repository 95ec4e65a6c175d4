// host/web/png_writer_stb.cpp — the PNG encoder of the WebAssembly build, stb_image_write,
// where libpng is not at hand. Same pixels as the libpng encoder.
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

bool encode_png(const RgbImage& image, std::vector<unsigned char>& out)
{
    out.clear();
    return stbi_write_png_to_func(append, &out, image.width, image.height, 3, image.rgb.data(),
                                  image.width * 3) != 0;
}
