// tests/support/loaded_artwork.cpp — loading data/FRAMEGET.MNU and data/FRAMEGET.GLB through
// the program's own loaders.
#include "support/loaded_artwork.h"

#include <filesystem>

#include "app/app_state.h"
#include "gfx/resources.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/test_machine.h"

// Copies both files into a temporary machine's folder, runs the loaders on them by bare name, then
// copies the results out of emulated memory into a structure that outlives the machine. The work
// buffers must exist first, as the menu is loaded into one.
LoadedArtwork load_artwork()
{
    const std::filesystem::path data_dir = FRAMEGET_DATA_DIR;
    LoadedArtwork a;
    TestMachine m;
    m.allocate_work_buffers();
    std::filesystem::copy_file(data_dir / "FRAMEGET.MNU", m.dir() / "FRAMEGET.MNU");
    std::filesystem::copy_file(data_dir / "FRAMEGET.GLB", m.dir() / "FRAMEGET.GLB");
    a.loaded_menu = load_menu_picture("FRAMEGET.MNU", app.menu_buf, 1);
    // Moving the segment on every 16 bytes keeps the offset below 16: pixel 1,000 is at menu_buf +
    // 62, offset 8.
    for (std::uint32_t i = 0; i < 64000; ++i)
        a.menu[i] = peek8(static_cast<std::uint16_t>(app.menu_buf + (i >> 4)),
                          static_cast<std::uint16_t>(i & 15));
    for (int e = 0; e < 256; ++e) a.dac[e] = m->vga.dac()[e];
    a.free_before = peek16(arena.rover, 14) & 0x7FFF;
    a.sprite_code = load_sprite_library("FRAMEGET.GLB", 0, 13, app.sprite_table);
    a.free_after = peek16(arena.rover, 14) & 0x7FFF;
    // After a failed load no table entry is followed, and the sprites stay empty.
    for (int k = 0; k < 13 && a.sprite_code == 0; ++k) {
        const std::uint16_t seg = app.sprite_table[k];
        LoadedSprite& s = a.sprites[k];
        s.w = peek16(seg, 0);
        s.h = peek16(seg, 2);
        // Pixels follow the 4 size bytes, so pixel 12 is at seg + 1, offset 0.
        for (int i = 0; i < s.w * s.h; ++i)
            s.px.push_back(peek8(static_cast<std::uint16_t>(seg + ((4 + i) >> 4)),
                                 static_cast<std::uint16_t>((4 + i) & 15)));
    }
    return a;
}
