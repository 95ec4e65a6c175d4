// host/pending.cpp — TEMPORARY, removed before release: a weak stand-in for the text-mode
// renderer another developer is building right now (a black 640 x 400 picture meanwhile).
#include "host/render/screen_image.h"

[[gnu::weak]] RgbImage render_text_mode(const Machine&, bool, bool)
{
    return RgbImage{640, 400, std::vector<std::uint8_t>(640 * 400 * 3)};
}
