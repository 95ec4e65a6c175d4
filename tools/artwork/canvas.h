// tools/artwork/canvas.h — an 8-bit indexed picture and the few drawing helpers the artwork
// is made with: rectangles, bevels, lines and 8 x 8 text from the program's own font.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace art {

constexpr std::uint8_t clear = 0xFF;  // transparent in a sprite

struct Canvas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    Canvas(int w, int h, std::uint8_t fill) : width(w), height(h), pixels(w * h, fill) {}

    void set(int x, int y, std::uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * width + x] = c;
    }
    std::uint8_t at(int x, int y) const { return pixels[y * width + x]; }

    void fill(int x0, int y0, int x1, int y1, std::uint8_t c)  // inclusive corners
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void hline(int x0, int x1, int y, std::uint8_t c) { fill(x0, y, x1, y, c); }
    void vline(int x, int y0, int y1, std::uint8_t c) { fill(x, y0, x, y1, c); }
    void frame(int x0, int y0, int x1, int y1, std::uint8_t c)
    {
        hline(x0, x1, y0, c);
        hline(x0, x1, y1, c);
        vline(x0, y0, y1, c);
        vline(x1, y0, y1, c);
    }
    // A one-pixel bevel: light on the top and left, dark on the bottom and right.
    void bevel(int x0, int y0, int x1, int y1, std::uint8_t light, std::uint8_t dark)
    {
        hline(x0, x1 - 1, y0, light);
        vline(x0, y0, y1 - 1, light);
        hline(x0, x1, y1, dark);
        vline(x1, y0, y1, dark);
    }
    // Text in the 8 x 8 font at a pitch of 8 + spacing; scale 2 doubles every pixel.
    void text(int x, int y, std::uint8_t c, std::string_view s, int spacing = 0, int scale = 1);
    // A picture given as rows of characters; '.' leaves the canvas, others map through key.
    void pattern(int x, int y, std::initializer_list<std::string_view> rows, char mark,
                 std::uint8_t c);
    void blit(const Canvas& src, int x, int y);  // 0xFF pixels of src leave the canvas
};

int text_width(std::string_view s, int spacing = 0, int scale = 1);

}  // namespace art
