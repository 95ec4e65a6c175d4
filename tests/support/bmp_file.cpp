// tests/support/bmp_file.cpp — hand-written BMP files.
#include "support/bmp_file.h"

std::vector<std::uint8_t> bmp_2x2(std::int32_t height, const std::vector<std::uint8_t>& rows)
{
    std::vector<std::uint8_t> b{'B', 'M'};
    auto le = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(54 + 16, 4);  // file size
    le(0, 4);
    le(54, 4);  // where the pixels start
    le(40, 4);  // info header size
    le(2, 4);
    le(static_cast<std::uint32_t>(height), 4);
    le(1, 2);   // planes
    le(24, 2);  // bits a pixel
    for (int i = 0; i < 6; ++i) le(0, 4);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}
