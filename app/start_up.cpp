// app/start_up.cpp — the program's entry: memory, work buffers, graphics mode, mouse and
// resources, then the menu; and the fatal exit of a start that cannot go on.
#include "app/start_up.h"

#include "app/app_state.h"
#include "app/menu.h"
#include "gfx/draw.h"
#include "gfx/resources.h"
#include "platform/dos.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "support/arena.h"
#include "support/timing.h"

// Brings the program up in a fixed order. The memory is claimed before the graphics mode is set,
// and the loaders run after both, as the menu picture needs its buffer in app. A failed step ends
// in fatal_exit.
const char memory_message[] = "\r\n** Not enough memory to run, requires 425K free. **\r\n$";
const char menu_file_message[] = "\r\n** File FRAMEGET.MNU not found! **\r\n$";
const char sprite_file_message[] = "\r\n** File FRAMEGET.GLB not found! **\r\n$";

void fatal_exit(const char* message, std::uint8_t exit_code)
{
    set_video_mode(0x03);
    dos_print(message);
    dos_exit(exit_code);
}

// With 16-byte paragraphs the five buffers need 4 x 4,096 + 4,000 = 20,384 of the 24,200, before
// any overhead of the arena.
bool allocate_work_buffers()
{
    if (arena_reserve(work_paragraphs, 0) != work_paragraphs) return false;
    for (const BufferPlan& b : work_buffers) {
        const auto block = arena_alloc(b.bytes);
        if (!block) return false;
        app.*b.field = *block;
    }
    return true;
}

void start_up()
{
    program_block = dos_program_prefix();
    const DosVersion version = dos_version();
    // DOS 1 has no version call and reports major 0, hence the 1.
    dos_major_version = version.major == 0 ? 1 : version.major;

    if (!allocate_work_buffers()) fatal_exit(memory_message, 36);

    seed_random();
    set_video_mode(0x13);
    mouse_reset();
    mouse_set_x_range(1, 312);
    mouse_set_y_range(1, 195);

    if (!load_menu_picture(menu_file_name, app.menu_buf, 1)) fatal_exit(menu_file_message, 1);
    // Setting mode 0x13 again after the help resets the palette, so restore_palette needs this
    // copy.
    save_palette();
    const std::uint8_t code = load_sprite_library(sprite_file_name, 0, 13, app.sprite_table);
    if (code != 0) fatal_exit(sprite_file_message, code);

    menu_entry();
}
