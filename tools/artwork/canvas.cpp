// tools/artwork/canvas.cpp — the drawing helpers of the artwork generator.
#include "tools/artwork/canvas.h"

#include "gfx/font8x8.h"

namespace art {

// Characters outside 0x20 to 0x7F draw nothing but still advance x, so the rest of the string
// keeps its columns. The high bit of a glyph row is its leftmost pixel, and pixels off the canvas
// are dropped by set().
void Canvas::text(int x, int y, std::uint8_t c, std::string_view s, int spacing, int scale)
{
    for (const char ch : s) {
        const auto code = static_cast<std::uint8_t>(ch);
        if (code >= 0x20 && code <= 0x7F) {
            const std::uint8_t* g = glyph_of(code);
            for (int row = 0; row < 8; ++row)
                for (int bit = 0; bit < 8; ++bit)
                    if (g[row] & (0x80 >> bit))
                        fill(x + bit * scale, y + row * scale, x + bit * scale + scale - 1,
                             y + row * scale + scale - 1, c);
        }
        x += (8 + spacing) * scale;
    }
}

// One call paints one colour; a picture in several colours takes a call per mark. Rows may differ
// in length.
void Canvas::pattern(int x, int y, std::initializer_list<std::string_view> rows, char mark,
                     std::uint8_t c)
{
    int dy = 0;
    for (const std::string_view row : rows) {
        for (int dx = 0; dx < static_cast<int>(row.size()); ++dx)
            if (row[dx] == mark) set(x + dx, y + dy, c);
        ++dy;
    }
}

void Canvas::blit(const Canvas& src, int x, int y)
{
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx)
            if (src.at(sx, sy) != clear) set(x + sx, y + sy, src.at(sx, sy));
}

// Leaves out the gap after the last character and that character's last column: three characters
// at spacing 0 give 23, or 46 at scale 2.
int text_width(std::string_view s, int spacing, int scale)
{
    const int n = static_cast<int>(s.size());
    return n == 0 ? 0 : (n * (8 + spacing) - spacing - 1) * scale;
}

}  // namespace art
