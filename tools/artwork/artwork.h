// tools/artwork/artwork.h — the artwork that comes with the program, drawn by code: the
// menu picture with its palette and the 13 sprites of the library, plus a contact sheet.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/artwork/canvas.h"

namespace art {

using Palette = std::array<std::uint8_t, 768>;  // 8-bit red, green, blue per entry

Palette menu_palette();
Canvas menu_picture();
std::vector<Canvas> sprites();  // SpriteTable entries 0 to 12, library entries 1 to 13
// Whether a sprite is stored packed (run-length) or raw in the library; both kinds occur.
bool stored_packed(int table_entry);
// The application icon, size x size (24 or 32), 0xFF transparent, in the menu palette.
Canvas app_icon(int size);
// Every screen the sprites appear on, each at its places, in one picture.
Canvas contact_sheet();

}  // namespace art
