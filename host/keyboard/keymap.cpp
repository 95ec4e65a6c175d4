// host/keyboard/keymap.cpp — USB HID usages (SDL scancodes) to the US PC key table.
#include "host/keyboard/keymap.h"

#include <SDL_scancode.h>

#include <array>

namespace {

// Translates SDL scancodes into entries of the PC key table, matching the two by key name. Letters
// are computed from their position in the alphabet, and the other keys come from the list below.
// Both lookup tables are built on first use and kept, so later calls are plain array reads.
struct Entry {
    int usage;
    const char* name;
};

// The order is free, since the lookup is indexed by usage. Several usages may share a name, as the
// two backslash entries do, but a usage listed twice would keep only its last name.
constexpr Entry entries[] = {
    {SDL_SCANCODE_ESCAPE, "esc"},
    {SDL_SCANCODE_1, "1"},
    {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"},
    {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"},
    {SDL_SCANCODE_7, "7"},
    {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"},
    {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"},
    {SDL_SCANCODE_BACKSPACE, "backspace"},
    {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_LEFTBRACKET, "left_bracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "right_bracket"},
    {SDL_SCANCODE_RETURN, "enter"},
    {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
    {SDL_SCANCODE_GRAVE, "grave"},
    {SDL_SCANCODE_BACKSLASH, "backslash"},
    {SDL_SCANCODE_NONUSHASH, "backslash"},
    {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_SPACE, "space"},
    {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"},
    {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"},
    {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"},
    {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_F11, "f11"},
    {SDL_SCANCODE_F12, "f12"},
    {SDL_SCANCODE_KP_MULTIPLY, "kp_star"},
    {SDL_SCANCODE_KP_7, "kp_7"},
    {SDL_SCANCODE_KP_8, "kp_8"},
    {SDL_SCANCODE_KP_9, "kp_9"},
    {SDL_SCANCODE_KP_MINUS, "kp_minus"},
    {SDL_SCANCODE_KP_4, "kp_4"},
    {SDL_SCANCODE_KP_5, "kp_5"},
    {SDL_SCANCODE_KP_6, "kp_6"},
    {SDL_SCANCODE_KP_PLUS, "kp_plus"},
    {SDL_SCANCODE_KP_1, "kp_1"},
    {SDL_SCANCODE_KP_2, "kp_2"},
    {SDL_SCANCODE_KP_3, "kp_3"},
    {SDL_SCANCODE_KP_0, "kp_0"},
    {SDL_SCANCODE_KP_PERIOD, "kp_period"},
    {SDL_SCANCODE_KP_ENTER, "kp_enter"},
    {SDL_SCANCODE_KP_DIVIDE, "kp_slash"},
    {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_PAGEUP, "page_up"},
    {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_DOWN, "down"},
    {SDL_SCANCODE_PAGEDOWN, "page_down"},
    {SDL_SCANCODE_INSERT, "insert"},
    {SDL_SCANCODE_DELETE, "delete"},
};

// Letters a..z are consecutive usages.
const PcKey* letter(int usage)
{
    static const std::array<const PcKey*, 26> table = [] {
        std::array<const PcKey*, 26> t{};
        for (int i = 0; i < 26; ++i) t[i] = find_pc_key(std::string(1, static_cast<char>('a' + i)));
        return t;
    }();
    // No range check here: the caller must pass a usage from A to Z. SDL numbers A as 4, so D,
    // which is 7, reads slot 3.
    return table[usage - SDL_SCANCODE_A];
}

// The usb_key constants must equal SDL's numbers, since both stand for the same usages; a mismatch
// stops the build.
static_assert(SDL_SCANCODE_RETURN == usb_key::enter && SDL_SCANCODE_F5 == usb_key::f5 &&
              SDL_SCANCODE_F8 == usb_key::f8 && SDL_SCANCODE_F9 == usb_key::f9 &&
              SDL_SCANCODE_F11 == usb_key::f11 && SDL_SCANCODE_F12 == usb_key::f12 &&
              SDL_SCANCODE_KP_ENTER == usb_key::kp_enter &&
              SDL_SCANCODE_LALT == usb_key::left_alt && SDL_SCANCODE_RALT == usb_key::right_alt);

}  // namespace

// Gives the PC key for a usage, or null for one that is out of range or has no entry, such as the
// Shift keys; callers must expect null.
const PcKey* pc_key_for_scancode(int usage)
{
    if (usage >= SDL_SCANCODE_A && usage <= SDL_SCANCODE_Z) return letter(usage);
    static const auto table = [] {
        // Starts out all null, so usages absent from the list stay null.
        std::array<const PcKey*, SDL_NUM_SCANCODES> t{};
        for (const Entry& e : entries) t[e.usage] = find_pc_key(e.name);
        return t;
    }();
    // Must come before the array read, since a negative or too large usage would index outside the
    // table.
    if (usage < 0 || usage >= SDL_NUM_SCANCODES) return nullptr;
    return table[usage];
}
