// app/text_screens.cpp — the crunched text screens (help and closing), their renderer, and
// the help flow that leaves the menu for text mode and comes back.
#include "app/text_screens.h"

#include "app/app_state.h"
#include "gfx/draw.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/scene.h"
#include "platform/video.h"
#include "support/sound_effects.h"

namespace {

constexpr std::uint16_t screen_cells = 80 * 25;
constexpr std::uint16_t row_cells = 80;

// Codes below 0x20: 0x00-0x0F foreground, 0x10-0x17 background, 0x18 new line,
// 0x19 n: n + 1 blanks, 0x1A n c: n + 1 copies of c, 0x1B blink, 0x1C-0x1F nothing.
constexpr std::uint8_t code_new_line = 0x18;
constexpr std::uint8_t code_blanks = 0x19;
constexpr std::uint8_t code_run = 0x1A;
constexpr std::uint8_t code_blink = 0x1B;

// The help text on light grey inside a dark grey frame. Each row is drawn from column 0
// and ends with a new line; blank stretches are runs. Black (0x00) marks the texts, dark
// grey (0x08) the frame and the explanations of the capture-mode keys.
// clang-format off
constexpr char help_codes[] =
    "\x8F\x02"  // 655 bytes of codes
    "\x08\x17"
    /*  0 */ "\xFE\x1A\x4D\xDC\xFE\x18"
    /*  1 */ "\xDE\x19\x4D\xDD\x18"
    /*  2 */ "\xDE\x19\x05\x00" "Single capture toggle: Single video capture mode."
             "\x19\x16\x08\xDD\x18"
    /*  3 */ "\xDE\x19\x05\x00" "Sequence capture toggle: Multiple capture mode."
             "\x19\x18\x08\xDD\x18"
    /*  4 */ "\xDE\x19\x4D\xDD\x18"
    /*  5 */ "\xDE\x19\x05\x04" "R" "\x02" "G" "\x01" "B" "\x00"
             ": Red, Green, and Blue color filter capture mode." "\x19\x13\x08\xDD\x18"
    /*  6 */ "\xDE\x19\x4D\xDD\x18"
    /*  7 */ "\xDE\x19\x05\x00" "Horizontal: Flips capture sideways." "\x19\x24\x08\xDD\x18"
    /*  8 */ "\xDE\x19\x4D\xDD\x18"
    /*  9 */ "\xDE\x19\x05\x00" "Save Picture: Save current capture from buffer memory."
             "\x19\x11\x08\xDD\x18"
    /* 10 */ "\xDE\x19\x05\x0C" "Warning: Automatically overwrites files with duplicate names."
             "\x19\x0A\x08\xDD\x18"
    /* 11 */ "\xDE\x19\x4D\xDD\x18"
    /* 12 */ "\xDE\x19\x4D\xDD\x18"
    /* 13 */ "\xDE\x19\x05\x00" "Capture bar: Activate capture mode." "\x19\x24\x08\xDD\x18"
    /* 14 */ "\xDE\x19\x4D\xDD\x18"
    /* 15 */ "\xDE\x19\x05" "Key features available in capture mode:" "\x19\x20\xDD\x18"
    /* 16 */ "\xDE\x19\x4D\xDD\x18"
    /* 17 */ "\xDE\x19\x06\x00\x1A\x00\x1E\x19\x45\x08\xDD\x18"
    /* 18 */ "\xDE\x19\x05\x00\x1A\x00\x11" " " "\x1A\x00\x10\x19\x01\x08"
             "Arrow keys move screen around." "\x19\x24\xDD\x18"
    /* 19 */ "\xDE\x19\x06\x00\x1A\x00\x1F\x19\x45\x08\xDD\x18"
    /* 20 */ "\xDE\x19\x4D\xDD\x18"
    /* 21 */ "\xDE\x19\x05\x00" "+" "\x19\x01\x08" "Boost screen brightness." "\x19\x2C\xDD\x18"
    /* 22 */ "\xDE\x19\x05\x00" "-" "\x19\x01\x08" "Subtract brightness boost." "\x19\x2A\xDD\x18"
    /* 23 */ "\xDE\x19\x4D\xDD\x18"
    /* 24 */ "\xFE\x1A\x4D\xDF\xFE\x18";
static_assert(sizeof help_codes - 1 == 2 + 655);

// The program's name on a blue band, and a goodbye. Rows 23 and 24 stay empty: the
// system's prompt is printed there once the program has ended.
// Changed on purpose [closing-screen]: the closing screen is our own.
constexpr char closing_codes[] =
    "\x74\x00"  // 116 bytes of codes
    /*  0 */ "\x18"
    /*  1 */ "\x19\x01\x01\x1A\x33\xDC\x18"
    /*  2 */ "\x19\x01\x11\x0F\x19\x01" "FRAMEGET" "\x0B\x19\x02"
             "still capture for the video digitiser"
             "\x19\x01\x18"
    /*  3 */ "\x10\x01\x19\x01\x1A\x33\xDF\x18"
    /*  4 */ "\x18"
    /*  5 */ "\x19\x01\x07" "Thank you for using FRAMEGET. Goodbye!" "\x18";
static_assert(sizeof closing_codes - 1 == 2 + 116);
// clang-format on

const std::uint8_t* bytes_of(const char* codes)
{
    return reinterpret_cast<const std::uint8_t*>(codes);
}

}  // namespace

const CrunchedScreen help_screen = {bytes_of(help_codes)};
const CrunchedScreen closing_screen = {bytes_of(closing_codes)};

// Writes cells from the top-left cell on, starting black on black. A new line goes to the
// row below the row where the current line began, so a line longer than 80 cells runs on
// into the next row. A code whose operands lie past the count, or a cell past row 24,
// ends the drawing: nothing is written outside the text screen.
// Changed on purpose [crunched-render]: the PC's renderer ran on into memory past the count or
// row 24.
void render_crunched(const CrunchedScreen& screen)
{
    const std::uint8_t* code = screen.bytes + 2;
    std::uint16_t left = static_cast<std::uint16_t>(screen.bytes[0] | screen.bytes[1] << 8);
    std::uint16_t cell = 0;
    std::uint16_t line_start = 0;
    std::uint8_t attribute = 0;
    while (left > 0) {
        const std::uint8_t b = code[0];
        std::uint16_t used = 1;
        std::uint16_t cells = 0;
        std::uint8_t character = b;
        if (b <= 0x0F) {
            attribute = static_cast<std::uint8_t>((attribute & 0xF0) | b);
        } else if (b <= 0x17) {
            attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (b - 0x10) << 4);
        } else if (b == code_new_line) {
            if (line_start < screen_cells)
                line_start = static_cast<std::uint16_t>(line_start + row_cells);
            cell = line_start;
        } else if (b == code_blanks) {
            if (left < 2) return;
            used = 2;
            cells = static_cast<std::uint16_t>(code[1] + 1);
            character = ' ';
        } else if (b == code_run) {
            if (left < 3) return;
            used = 3;
            cells = static_cast<std::uint16_t>(code[1] + 1);
            character = code[2];
        } else if (b == code_blink) {
            attribute ^= 0x80;
        } else if (b >= 0x20) {
            cells = 1;
        }
        for (; cells > 0; --cells, ++cell) {
            if (cell >= screen_cells) return;
            poke8(text_screen, static_cast<std::uint16_t>(2 * cell), character);
            poke8(text_screen, static_cast<std::uint16_t>(2 * cell + 1), attribute);
        }
        code += used;
        left = static_cast<std::uint16_t>(left - used);
    }
}

// The help stays until the button that opened it is released and a button is pressed
// again, or until a key with a scan code is pressed. Keys are read only while no button
// is down; a key that leaves is used up.
void show_help()
{
    click_tone();
    mouse_hide();
    app.click_latch = 1;
    set_video_mode(0x03);
    set_border_colour(1);
    render_crunched(help_screen);
    show_scene(Scene::help);
    set_text_cursor(26, 39);
    for (;;) {
        poll_loop_top(app.click_latch);
        const MouseState m = mouse_state();
        if (m.buttons & (left_button | right_button | middle_button)) {
            if (app.click_latch == 0) break;
            continue;
        }
        app.click_latch = 0;
        const auto key = key_poll();
        if (key && key->scan_code != 0) break;
    }
    noise_burst();
    set_video_mode(0x13);
    restore_palette();
    app.click_latch = 1;
}
