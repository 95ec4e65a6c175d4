// pictures/name_field.cpp — the one-line name entry field, drawn straight onto the graphics
// screen with its own blinking block cursor. It reads only the keyboard and the tick count.
#include "pictures/name_field.h"

#include "gfx/font8x8.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/scene.h"
#include "platform/timer.h"
#include "support/sound_effects.h"

NameField name_field;

namespace {

constexpr std::uint16_t cell_pitch = 9;  // 8 pixels and one column between cells
constexpr std::uint16_t cell_size = 8;
constexpr std::uint16_t blink_ticks = 3;  // about 165 ms on the 18.2 Hz tick

struct FieldPlace {
    std::uint16_t x, y;
};
FieldPlace place;

std::uint16_t offset_of(std::uint16_t x, std::uint16_t y)
{
    return static_cast<std::uint16_t>(y * graphics_row_bytes + x);
}

void fill_area(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
               std::uint8_t colour)
{
    for (std::uint16_t row = 0; row < height; ++row)
        mem_fill(graphics_screen, offset_of(x, static_cast<std::uint16_t>(y + row)), colour, width);
}

std::uint16_t cell_x(std::uint16_t index)
{
    return static_cast<std::uint16_t>(place.x + cell_pitch * index);
}

void clear_cell(std::uint16_t index)
{
    fill_area(cell_x(index), place.y, cell_size, cell_size, name_field.field_colour);
}

// Rows 1 to 7 of the cell: the cursor never covers row 0.
void fill_cursor(std::uint16_t index, std::uint8_t colour)
{
    fill_area(cell_x(index), static_cast<std::uint16_t>(place.y + 1), cell_size, cell_size - 1,
              colour);
}

// The last character of a full field, rows 1 to 7, pixel by pixel: inverted, or every pixel
// not in the text colour put back to the field colour.
void blink_last_character(bool invert)
{
    const std::uint8_t text = name_field.text_colour;
    const std::uint8_t field = name_field.field_colour;
    const std::uint16_t x = cell_x(static_cast<std::uint16_t>(name_field.length - 1));
    for (std::uint16_t row = 1; row < cell_size; ++row) {
        const std::uint16_t at = offset_of(x, static_cast<std::uint16_t>(place.y + row));
        for (std::uint16_t col = 0; col < cell_size; ++col) {
            const auto pixel = static_cast<std::uint16_t>(at + col);
            const bool is_text = peek8(graphics_screen, pixel) == text;
            if (invert)
                poke8(graphics_screen, pixel, is_text ? field : text);
            else if (!is_text)
                poke8(graphics_screen, pixel, field);
        }
    }
}

// At or after next_blink_tick (16-bit compare), the next picture of the cursor. Near the top of
// the count t + 3 wraps, so the cursor changes at every pass until the count wraps too.
void cursor_change()
{
    const auto t = static_cast<std::uint16_t>(read_ticks());
    if (t < name_field.next_blink_tick) return;
    name_field.next_blink_tick = static_cast<std::uint16_t>(t + blink_ticks);
    const bool was_shown_next = name_field.blink_phase == 1;
    name_field.blink_phase = was_shown_next ? 0 : 1;
    if (name_field.length < name_field.max_length)
        fill_cursor(name_field.length,
                    was_shown_next ? name_field.text_colour : name_field.field_colour);
    else
        blink_last_character(!was_shown_next);
}

// The glyph's set bits in the text colour over a cell of the field colour. Code 0x80 has
// no glyph in the font: its cell stays blank.
void draw_character(std::uint16_t index, std::uint8_t code)
{
    clear_cell(index);
    if (code < 0x20 || code > 0x7F) return;
    const std::uint8_t* glyph = glyph_of(code);
    const std::uint16_t x = cell_x(index);
    for (std::uint16_t row = 0; row < cell_size; ++row) {
        const std::uint16_t at = offset_of(x, static_cast<std::uint16_t>(place.y + row));
        for (std::uint16_t col = 0; col < cell_size; ++col)
            if (glyph[row] & (0x80 >> col))
                poke8(graphics_screen, static_cast<std::uint16_t>(at + col),
                      name_field.text_colour);
    }
}

void add_character(std::uint8_t code)
{
    if (name_field.length == name_field.max_length) {
        field_full_tone();
        return;
    }
    name_field.text[name_field.length] = static_cast<char>(code);
    draw_character(name_field.length, code);
    ++name_field.length;
    if (name_field.length < name_field.max_length) clear_cell(name_field.length);
}

// The cursor's cell is cleared; the erased character's cell is left for the next cursor
// change to paint, or for the next character to replace.
void erase_character()
{
    if (name_field.length == 0) return;
    if (name_field.length < name_field.max_length) clear_cell(name_field.length);
    --name_field.length;
}

}  // namespace

// Modal: runs until Esc or Enter. The blink rhythm and the text buffer carry over from the
// previous call; only the first `length` bytes of the buffer count.
const char* edit_name(std::uint16_t x, std::uint16_t y, std::uint16_t max_length,
                      std::uint8_t text_colour, std::uint8_t field_colour)
{
    // Changed on purpose [buffer-bounds]: max_length is capped at the text buffer's 8 characters.
    if (max_length > sizeof name_field.text - 1) max_length = sizeof name_field.text - 1;
    name_field.text_colour = text_colour;
    name_field.field_colour = field_colour;
    name_field.max_length = max_length;
    name_field.length = 0;
    place = FieldPlace{x, y};
    show_scene(Scene::naming, max_length);
    fill_area(x, y, static_cast<std::uint16_t>(cell_pitch * max_length), cell_size, field_colour);

    for (;;) {
        poll_loop_top(name_field.next_blink_tick | name_field.blink_phase << 16 |
                      std::uint32_t{name_field.length} << 17);
        cursor_change();
        const auto key = key_poll();
        if (!key) continue;
        if (key->scan_code == scan_esc) return nullptr;
        if (key->scan_code == scan_enter) {
            if (name_field.length == 0) return nullptr;
            name_field.text[name_field.length] = 0;
            return name_field.text;
        }
        if (key->scan_code == scan_backspace || key->scan_code == scan_delete) {
            erase_character();
            continue;
        }
        std::uint8_t code = key->character;
        if (code < 0x20 || code > 0x80) continue;  // control codes, cursor and function keys
        if (code >= 0x40) code &= 0xDF;            // lower case and its neighbours to upper
        add_character(code);
    }
}
