// tools/artwork/artwork.cpp — the menu picture, its palette and the sprites. A grey desktop
// window in the manner of the early 1990s: a navy title bar with the quit box, bevelled
// boxes and buttons, etched group frames, black text in the 8 x 8 font.
#include "tools/artwork/artwork.h"

#include <string_view>

#include "gfx/sprites.h"

namespace art {
namespace {

// Palette indices by role. The greys come from the ramp at 0x11 to 0x4F, which is the grey
// ramp of the saved pictures (entry i: 255 - 4 (i - 16) up to 0x1A, 255 - 4 (i - 15) after).
constexpr std::uint8_t black = 0x00;
constexpr std::uint8_t error_screen = 0x01;  // behind the digitiser message
constexpr std::uint8_t title_blue = 0x02;
constexpr std::uint8_t surround = 0x03;  // round the live view
constexpr std::uint8_t amber = 0x04;
constexpr std::uint8_t alert_red = 0x05;  // title bars of the messages
constexpr std::uint8_t name_text = 0x07;  // typed names, on white
constexpr std::uint8_t box_blue = 0x08;
constexpr std::uint8_t box_red = 0x09;
constexpr std::uint8_t box_green = 0x0A;
constexpr std::uint8_t lcd = 0x0B;  // the counter's display
constexpr std::uint8_t white = 0x0F;
constexpr std::uint8_t light = 0x13;   // grey 243
constexpr std::uint8_t face = 0x1F;    // grey 191
constexpr std::uint8_t shadow = 0x2F;  // grey 127
constexpr std::uint8_t dark = 0x3F;    // grey 63
constexpr std::uint8_t ramp_first = 0x11, ramp_last = 0x4F;

std::uint8_t ramp_grey(int i)
{
    if (i == 16) return 255;
    if (i <= 26) return static_cast<std::uint8_t>(255 - 4 * (i - 16));
    if (i <= 77) return static_cast<std::uint8_t>(255 - 4 * (i - 15));
    return 0;
}

// Raised and sunken edges, two pixels deep, as buttons and wells have them.
void raised(Canvas& c, int x0, int y0, int x1, int y1)
{
    c.bevel(x0, y0, x1, y1, white, dark);
    c.bevel(x0 + 1, y0 + 1, x1 - 1, y1 - 1, light, shadow);
}
void sunken(Canvas& c, int x0, int y0, int x1, int y1)
{
    c.bevel(x0, y0, x1, y1, shadow, white);
    c.bevel(x0 + 1, y0 + 1, x1 - 1, y1 - 1, dark, light);
}
// A frame cut into the face, with its caption standing in the top edge.
void etched(Canvas& c, int x0, int y0, int x1, int y1, std::string_view caption)
{
    c.frame(x0, y0, x1 - 1, y1 - 1, shadow);
    c.frame(x0 + 1, y0 + 1, x1, y1, white);
    if (!caption.empty()) {
        const int tx = x0 + 8;
        c.fill(tx - 2, y0 - 3, tx + text_width(caption) + 2, y0 + 4, face);
        c.text(tx, y0 - 3, black, caption);
    }
}

// The quit box of a title bar, 12 x 9, at its top-left corner; pressed shows it pushed in.
void close_box(Canvas& c, int x, int y, bool pressed)
{
    c.fill(x, y, x + 11, y + 8, face);
    c.frame(x, y, x + 11, y + 8, black);
    const int d = pressed ? 1 : 0;
    if (pressed) {
        c.fill(x + 1, y + 1, x + 10, y + 7, shadow);
        c.bevel(x + 1, y + 1, x + 10, y + 7, dark, shadow);
    } else {
        c.bevel(x + 1, y + 1, x + 10, y + 7, white, shadow);
    }
    // The bar: a white slot with a black edge, as a control box shows it.
    c.frame(x + 3 + d, y + 3 + d, x + 8 + d, y + 5 + d, black);
    c.hline(x + 4 + d, x + 7 + d, y + 4 + d, white);
}

// A window of w x h with a title bar and a close box, as the messages and the name panel.
Canvas window(int w, int h, std::uint8_t bar, std::string_view title, bool with_close)
{
    Canvas c(w, h, face);
    c.frame(0, 0, w - 1, h - 1, black);
    c.bevel(1, 1, w - 2, h - 2, white, shadow);
    c.fill(2, 2, w - 3, 14, bar);
    c.hline(2, w - 3, 15, black);
    const int left = with_close ? 17 : 2;
    if (with_close) close_box(c, 3, 4, false);
    c.text(left + (w - 3 - left - text_width(title)) / 2, 5, white, title);
    return c;
}

// The sign of a message, 16 x 16: a disc in the alert colour with a white exclamation mark.
void alert_sign(Canvas& c, int x, int y, std::uint8_t colour)
{
    c.pattern(x, y,
              {
                  ".....######.....",
                  "...##########...",
                  "..############..",
                  ".##############.",
                  ".##############.",
                  "################",
                  "################",
                  "################",
                  "################",
                  "################",
                  "################",
                  ".##############.",
                  ".##############.",
                  "..############..",
                  "...##########...",
                  ".....######.....",
              },
              '#', colour);
    c.fill(x + 7, y + 3, x + 8, y + 9, white);
    c.fill(x + 7, y + 11, x + 8, y + 12, white);
}

// A mouse seen from above, 7 x 8, with its left or right button held down.
void mouse_icon(Canvas& c, int x, int y, bool left, std::uint8_t colour)
{
    if (left)
        c.pattern(x, y,
                  {".##.###", "###.#.#", "###.###", "#######", "#.....#", "#.....#", "#.....#",
                   ".#####."},
                  '#', colour);
    else
        c.pattern(x, y,
                  {"###.##.", "#.#.###", "###.###", "#######", "#.....#", "#.....#", "#.....#",
                   ".#####."},
                  '#', colour);
}

// A camera seen from the side, 22 x 14, beside the capture button.
void camera_icon(Canvas& c, int x, int y)
{
    c.fill(x + 3, y, x + 8, y + 2, black);  // viewfinder
    c.fill(x + 4, y + 1, x + 7, y + 2, shadow);
    c.fill(x, y + 2, x + 21, y + 13, black);  // body
    c.fill(x + 1, y + 3, x + 20, y + 12, dark);
    c.hline(x + 1, x + 20, y + 3, shadow);
    c.fill(x + 17, y + 5, x + 19, y + 6, amber);  // lamp
    // The lens: a light ring round blue glass with a glint.
    c.pattern(x + 5, y + 4,
              {
                  "...######...",
                  "..#......#..",
                  ".#........#.",
                  ".#........#.",
                  ".#........#.",
                  ".#........#.",
                  "..#......#..",
                  "...######...",
              },
              '#', light);
    c.fill(x + 8, y + 5, x + 13, y + 10, title_blue);
    c.fill(x + 7, y + 6, x + 14, y + 9, title_blue);
    c.hline(x + 9, x + 10, y + 6, white);
    c.set(x + 8, y + 7, white);
}

Canvas box_sprite(bool on)
{
    Canvas c(12, 12, white);
    sunken(c, 0, 0, 11, 11);
    if (on) {
        c.pattern(2, 2,
                  {
                      "......##",
                      ".....##.",
                      "##..###.",
                      "###.##..",
                      ".#####..",
                      "..###...",
                      "...#....",
                      "........",
                  },
                  '#', black);
    }
    return c;
}

Canvas name_panel()
{
    // Drawn at (129, 92); the save name's field is at (150, 118), 72 x 8, the prefix's at
    // (165, 118), 45 x 8; the close box at (133, 96) takes sprite 8 on a cancel.
    Canvas c = window(114, 62, title_blue, "File name", true);
    sunken(c, 19, 24, 94, 35);
    c.fill(21, 26, 92, 33, white);
    c.text(9, 41, black, "Enter = OK");
    c.text(9, 51, black, "Esc = Cancel");
    return c;
}

Canvas counter_panel()
{
    // Drawn at (32, 24) with the digits from (48, 46) and at (59, 90) with them from
    // (78, 112): both fall in the display, 44 x 14 at (12, 19).
    Canvas c(68, 36, face);
    c.frame(0, 0, 67, 35, black);
    raised(c, 1, 1, 66, 34);
    c.text(34 - text_width("Picture") / 2, 6, black, "Picture");
    sunken(c, 10, 17, 57, 32);
    c.fill(12, 19, 55, 30, lcd);
    return c;
}

Canvas capture_button(bool pressed)
{
    Canvas c(65, 21, face);
    c.frame(0, 0, 64, 20, black);
    if (pressed) {
        c.bevel(1, 1, 63, 19, shadow, face);
        c.bevel(2, 2, 62, 18, face, face);
    } else {
        raised(c, 1, 1, 63, 19);
    }
    const int d = pressed ? 1 : 0;
    c.text(5 + d, 7 + d, black, "Capture");
    return c;
}

Canvas pressed_close_box()
{
    // Drawn at (8, 3) over the quit box at (7, 3), and at (133, 96) over the name panel's:
    // the box but its left edge, pushed in.
    Canvas full(12, 9, face);
    close_box(full, 0, 0, true);
    Canvas c(11, 9, face);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) c.set(x, y, full.at(x + 1, y));
    return c;
}

Canvas message(int w, int h, std::string_view title, std::initializer_list<std::string_view> lines)
{
    Canvas c = window(w, h, alert_red, title, false);
    alert_sign(c, 8, 23, alert_red);
    int y = 23;
    for (const std::string_view line : lines) {
        c.text(32, y, black, line);
        y += 10;
    }
    return c;
}

// The filter prompts lie on the prompt box (25, 24) to (158, 72) filled in the filter's
// colour; their text starts at x 42 in all three, so the sprite drawn further left has
// transparent columns in front.
Canvas filter_prompt(int x, std::string_view filter)
{
    const int left = 42 - x;
    Canvas c(left + 112, 27, clear);
    c.text(left, 0, white, filter);
    mouse_icon(c, left, 10, true, white);
    c.text(left + 8, 10, white, "/Space: ready");
    mouse_icon(c, left, 19, false, white);
    c.text(left + 8, 19, white, "/Esc: cancel");
    return c;
}

Canvas never_drawn()
{
    return Canvas(1, 1, clear);
}

}  // namespace

Palette menu_palette()
{
    Palette p{};
    auto set = [&p](int i, int r, int g, int b) {
        p[3 * i] = static_cast<std::uint8_t>(r);
        p[3 * i + 1] = static_cast<std::uint8_t>(g);
        p[3 * i + 2] = static_cast<std::uint8_t>(b);
    };
    // Beyond the named roles, the colours of the saved pictures' palette, hue by hue.
    for (int i = 16; i <= 79; ++i) set(i, ramp_grey(i), ramp_grey(i), ramp_grey(i));
    for (int i = 80; i <= 207; ++i) {
        const int k = i < 144 ? i - 80 : i - 144;
        const int v = k == 0 ? 255 : k <= 61 ? 247 - 4 * (k - 1) : 0;
        if (i < 144)
            set(i, 255, v, v);
        else
            set(i, v, 255, v);
    }
    for (int i = 208; i <= 254; ++i) set(i, 0, 0, 0);
    set(255, 255, 255, 255);  // the pointer colour

    set(black, 0, 0, 0);
    set(error_screen, 100, 0, 0);
    set(title_blue, 0, 0, 128);
    set(surround, 32, 40, 56);
    set(amber, 252, 188, 0);
    set(alert_red, 160, 0, 0);
    set(6, 0, 84, 84);
    set(name_text, 0, 0, 128);
    set(box_blue, 0, 64, 200);
    set(box_red, 192, 0, 0);
    set(box_green, 0, 136, 0);
    set(lcd, 16, 32, 16);
    set(12, 128, 128, 128);
    set(13, 192, 192, 192);
    set(14, 252, 252, 84);
    set(white, 255, 255, 255);
    return p;
}

Canvas menu_picture()
{
    Canvas m(320, 200, face);
    m.frame(0, 0, 319, 199, black);
    m.bevel(1, 15, 318, 198, white, shadow);

    // Title bar with the quit box (x 7 to 18, y 3 to 11) and the program's name.
    m.fill(1, 1, 318, 13, title_blue);
    m.hline(1, 318, 14, black);
    close_box(m, 7, 3, false);
    m.text(160 - text_width("FRAMEGET", 1) / 2, 4, white, "FRAMEGET", 1);

    // The capture settings: the radio pair, then the two options, all in their off look.
    etched(m, 10, 41, 128, 121, "Capture");
    const Canvas off = box_sprite(false);
    const struct {
        ScreenPlace place;
        std::string_view label;
    } boxes[] = {{single_box_place, "Single"},
                 {sequence_box_place, "Sequence"},
                 {rgb_box_place, "RGB"},
                 {horizontal_box_place, "Horizontal"}};
    for (const auto& b : boxes) {
        m.blit(off, b.place.x, b.place.y);
        m.text(35, b.place.y + 2, black, b.label);
    }
    m.hline(15, 123, 83, shadow);
    m.hline(16, 124, 84, white);

    // Saving (box at x 178 to 189, y 51 to 62).
    etched(m, 168, 41, 310, 71, "File");
    m.blit(off, save_box_place.x, save_box_place.y);
    m.text(194, 53, black, "Save Picture");

    // The program's name, large, and a grey wedge of the live view's 63 greys.
    m.text(176, 94, shadow, "FRAMEGET", 0, 2);
    m.text(174, 92, title_blue, "FRAMEGET", 0, 2);
    m.text(239 - text_width("Still capture") / 2, 114, black, "Still capture");
    m.text(239 - text_width("for the digitiser") / 2, 124, black, "for the digitiser");
    sunken(m, 174, 141, 305, 154);
    for (int i = ramp_first; i <= ramp_last; ++i) {
        const int x = 176 + 2 * (i - ramp_first);
        m.fill(x, 143, x + 1, 152, static_cast<std::uint8_t>(i));
    }
    m.fill(302, 143, 303, 152, ramp_last);

    // The capture bar (x 37 to 101, y 133 to 153), with the key that does the same below.
    camera_icon(m, 10, 137);
    m.blit(capture_button(false), capture_bar_place.x, capture_bar_place.y);
    m.text(69 - text_width("Space") / 2, 158, shadow, "Space");

    // The help box (x 19 to 30, y 176 to 187).
    m.fill(19, 176, 30, 187, face);
    m.frame(19, 176, 30, 187, black);
    m.bevel(20, 177, 29, 186, white, shadow);
    m.text(21, 178, black, "?");

    m.text(305 - text_width("Esc: Quit"), 183, shadow, "Esc: Quit");
    return m;
}

std::vector<Canvas> sprites()
{
    // In SpriteTable order; the comments name the entries of gfx/sprites.h.
    std::vector<Canvas> s;
    s.push_back(box_sprite(false));              // sprite_box_off
    s.push_back(box_sprite(true));               // sprite_box_on
    s.push_back(never_drawn());                  // 2
    s.push_back(name_panel());                   // sprite_name_panel
    s.push_back(counter_panel());                // sprite_counter
    s.push_back(never_drawn());                  // 5
    s.push_back(capture_button(true));           // sprite_capture_pressed
    s.push_back(message(136, 58, "Save failed",  // sprite_save_failed
                        {"The picture", "could not be", "written."}));
    s.push_back(pressed_close_box());                                  // sprite_close_pressed
    s.push_back(filter_prompt(red_prompt_place.x, "RED filter"));      // sprite_red_prompt
    s.push_back(filter_prompt(green_prompt_place.x, "GREEN filter"));  // sprite_green_prompt
    s.push_back(filter_prompt(blue_prompt_place.x, "BLUE filter"));    // sprite_blue_prompt
    s.push_back(message(166, 58, "Digitiser",                          // sprite_digitiser_message
                        {"The digitiser", "does not answer.", "Check its cable."}));
    return s;
}

Canvas app_icon(int size)
{
    // A print of a grey wedge, as a capture gives it, behind the menu's camera; on a
    // transparent ground. Drawn for 24 or 32 pixels a side.
    Canvas c(size, size, clear);
    const int cx = size == 24 ? 0 : 1, cy = size - 15;
    const int x0 = size / 4 + 1, x1 = size - 2, y0 = 1, y1 = cy + 4;
    c.fill(x0, y0, x1, y1, white);
    c.frame(x0, y0, x1, y1, dark);
    c.vline(x1 + 1, y0 + 1, y1 + 1, shadow);
    c.hline(x0 + 1, x1 + 1, y1 + 1, shadow);
    const int px0 = x0 + 2, px1 = x1 - 2, py0 = y0 + 2, py1 = y1 - 2;
    for (int x = px0; x <= px1; ++x) {
        const int level = ramp_first + (x - px0) * (ramp_last - ramp_first) / (px1 - px0);
        c.vline(x, py0, py1, static_cast<std::uint8_t>(level));
    }
    camera_icon(c, cx, cy);
    return c;
}

bool stored_packed(int table_entry)
{
    switch (table_entry) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 8:
        return false;
    default:
        return true;
    }
}

}  // namespace art

namespace art {
namespace {

// A stand-in for a captured frame on the live view: 256 columns from x 33, in the greys
// the view shows (0x11 lightest to 0x4F darkest), on the surround.
Canvas live_view()
{
    Canvas c(320, 200, surround);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 150, dy = y - 95;
            int level = 20 + (y * 30) / 200;  // a lit wall, darker towards the floor
            if (dx * dx + dy * dy < 55 * 55) level = 10 + (dx + dy + 110) / 8;  // a ball
            if (y > 160) level = 45 + ((x / 16 + y / 8) % 2) * 10;              // a tiled floor
            if (x < 40 && y < 150) level = 8 + y / 5;                           // a door post
            c.set(33 + x, y,
                  static_cast<std::uint8_t>(ramp_first + (level < 0    ? 0
                                                          : level > 62 ? 62
                                                                       : level)));
        }
    return c;
}

void blit_at(Canvas& c, const Canvas& sprite, ScreenPlace place)
{
    c.blit(sprite, place.x, place.y);
}

void draw_number(Canvas& c, int x, int y, std::string_view digits)
{
    c.text(x, y, white, digits, 1);
}

}  // namespace

Canvas contact_sheet()
{
    const std::vector<Canvas> s = sprites();
    const Canvas menu = menu_picture();
    std::vector<Canvas> screens;

    // The menu as it first shows: single selected.
    Canvas a = menu;
    blit_at(a, s[sprite_box_off], sequence_box_place);
    blit_at(a, s[sprite_box_on], single_box_place);
    screens.push_back(a);

    // Sequence, both options on, the capture bar pressed, the quit box pressed.
    Canvas b = menu;
    blit_at(b, s[sprite_box_off], single_box_place);
    blit_at(b, s[sprite_box_on], sequence_box_place);
    blit_at(b, s[sprite_box_on], rgb_box_place);
    blit_at(b, s[sprite_box_on], horizontal_box_place);
    blit_at(b, s[sprite_capture_pressed], capture_bar_place);
    blit_at(b, s[sprite_close_pressed], quit_close_place);
    screens.push_back(b);

    // Saving: the name panel with a typed name and the cursor in the next cell.
    Canvas d = a;
    blit_at(d, s[sprite_box_on], save_box_place);
    blit_at(d, s[sprite_name_panel], name_panel_place);
    d.fill(150, 118, 221, 125, white);
    d.text(150, 118, name_text, "CAT", 1);
    d.fill(177, 119, 184, 125, name_text);
    screens.push_back(d);

    // The sequence prefix, cancelled.
    Canvas e = b;
    blit_at(e, s[sprite_box_on], save_box_place);
    blit_at(e, s[sprite_name_panel], name_panel_place);
    e.fill(165, 118, 209, 125, white);
    e.text(165, 118, name_text, "SHOT", 1);
    blit_at(e, s[sprite_close_pressed], name_close_place);
    screens.push_back(e);

    // A plain sequence: the counter over the live view.
    Canvas f = live_view();
    blit_at(f, s[sprite_counter], plain_counter_place);
    draw_number(f, 58, 46, "42");
    screens.push_back(f);

    // The same with a picture that could not be written, and the counter at 1000.
    Canvas g = live_view();
    blit_at(g, s[sprite_counter], plain_counter_place);
    draw_number(g, 48, 46, "1000");
    blit_at(g, s[sprite_save_failed], save_failed_place);
    screens.push_back(g);

    // The colour passes, the colour sequence's counter on the first.
    const struct {
        std::uint8_t colour;
        int sprite;
        ScreenPlace place;
    } passes[] = {{box_red, sprite_red_prompt, red_prompt_place},
                  {box_green, sprite_green_prompt, green_prompt_place},
                  {box_blue, sprite_blue_prompt, blue_prompt_place}};
    bool first = true;
    for (const auto& p : passes) {
        Canvas h = live_view();
        if (first) {
            blit_at(h, s[sprite_counter], colour_counter_place);
            draw_number(h, 78, 112, "999");
        }
        first = false;
        h.fill(25, 24, 158, 72, p.colour);
        blit_at(h, s[p.sprite], p.place);
        screens.push_back(h);
    }

    // The digitiser does not answer.
    Canvas k(320, 200, error_screen);
    blit_at(k, s[sprite_digitiser_message], digitiser_message_place);
    screens.push_back(k);

    // Three columns with a gap of 4 in the menu border's grey.
    const int columns = 3, gap = 4;
    const int rows = (static_cast<int>(screens.size()) + columns - 1) / columns;
    Canvas sheet(columns * 320 + (columns + 1) * gap, rows * 200 + (rows + 1) * gap,
                 menu_border_colour);
    for (int i = 0; i < static_cast<int>(screens.size()); ++i)
        sheet.blit(screens[i], gap + (i % columns) * (320 + gap),
                   gap + (i / columns) * (200 + gap));
    return sheet;
}

}  // namespace art
