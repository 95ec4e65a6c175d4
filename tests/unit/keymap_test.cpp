// Host keys to what the BIOS buffers: the physical keys the program tells apart, with
// Shift, Ctrl and Alt and Num Lock, and typematic repeat into the 15-key buffer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/keyboard/keymap.h"
#include "host/keyboard/typematic.h"

namespace {

// USB HID usages (SDL scancodes) of the physical keys.
constexpr int hid_c = 6, hid_r = 21, hid_enter = 40, hid_esc = 41, hid_backspace = 42,
              hid_space = 44, hid_minus = 45, hid_equals = 46, hid_delete = 76, hid_right = 79,
              hid_left = 80, hid_down = 81, hid_up = 82, hid_kp_minus = 86, hid_kp_plus = 87,
              hid_kp_4 = 92, hid_kp_6 = 94, hid_kp_8 = 96, hid_kp_5 = 93, hid_kp_2 = 90,
              hid_kp_period = 99, hid_left_shift = 225, hid_left_alt = 226, hid_caps = 57;

using Want = std::optional<BiosKey>;
constexpr Want none = std::nullopt;
constexpr Want key(std::uint8_t scan, std::uint8_t character)
{
    return BiosKey{scan, character};
}

std::string show(const Want& w)
{
    if (!w) return "no key";
    char s[32];
    std::snprintf(s, sizeof s, "%02X/%02X", w->scan_code, w->character);
    return s;
}

Want typed(int usage, Modifiers mods, bool num_lock)
{
    const PcKey* k = pc_key_for_scancode(usage);
    if (!k) return std::nullopt;
    return bios_key_for(*k, mods, num_lock);
}

}  // namespace

TEST(Keymap, KeysTheProgramTellsApartWithEveryModifier)
{
    struct Case {
        const char* what;
        int usage;
        bool num_lock;
        Want plain, shift, ctrl, alt;
    };
    const Case cases[] = {
        {"Esc", hid_esc, false, key(0x01, 0x1B), key(0x01, 0x1B), key(0x01, 0x1B), key(0x01, 0)},
        {"Space", hid_space, false, key(0x39, ' '), key(0x39, ' '), key(0x39, ' '), key(0x39, 0)},
        {"C", hid_c, false, key(0x2E, 'c'), key(0x2E, 'C'), key(0x2E, 0x03), key(0x2E, 0)},
        {"R", hid_r, false, key(0x13, 'r'), key(0x13, 'R'), key(0x13, 0x12), key(0x13, 0)},
        {"Enter", hid_enter, false, key(0x1C, 0x0D), key(0x1C, 0x0D), key(0x1C, 0x0A),
         key(0x1C, 0)},
        {"Backspace", hid_backspace, false, key(0x0E, 0x08), key(0x0E, 0x08), key(0x0E, 0x7F),
         key(0x0E, 0)},
        // The grey Delete is the same with or without Num Lock.
        {"Delete", hid_delete, false, key(0x53, 0), key(0x53, 0), key(0x53, 0), key(0x53, 0)},
        {"Delete, Num Lock", hid_delete, true, key(0x53, 0), key(0x53, 0), key(0x53, 0),
         key(0x53, 0)},
        // The keypad's Del: Delete without Num Lock, the point with it; Shift swaps them.
        {"keypad Del", hid_kp_period, false, key(0x53, 0), key(0x53, '.'), none, none},
        {"keypad Del, Num Lock", hid_kp_period, true, key(0x53, '.'), key(0x53, 0), none, none},
        {"up", hid_up, false, key(0x48, 0), key(0x48, 0), key(0x48, 0), key(0x48, 0)},
        {"down", hid_down, false, key(0x50, 0), key(0x50, 0), key(0x50, 0), key(0x50, 0)},
        {"left", hid_left, false, key(0x4B, 0), key(0x4B, 0), key(0x4B, 0), key(0x4B, 0)},
        {"right", hid_right, true, key(0x4D, 0), key(0x4D, 0), key(0x4D, 0), key(0x4D, 0)},
        // The keypad arrows give the same scan codes; with Num Lock they type digits.
        {"keypad 8", hid_kp_8, false, key(0x48, 0), key(0x48, '8'), none, none},
        {"keypad 8, Num Lock", hid_kp_8, true, key(0x48, '8'), key(0x48, 0), none, none},
        {"keypad 2", hid_kp_2, false, key(0x50, 0), key(0x50, '2'), none, none},
        {"keypad 4", hid_kp_4, false, key(0x4B, 0), key(0x4B, '4'), none, none},
        {"keypad 6", hid_kp_6, false, key(0x4D, 0), key(0x4D, '6'), none, none},
        {"keypad minus", hid_kp_minus, false, key(0x4A, '-'), key(0x4A, '-'), none, key(0x4A, 0)},
        {"keypad plus", hid_kp_plus, true, key(0x4E, '+'), key(0x4E, '+'), none, key(0x4E, 0)},
        {"minus", hid_minus, false, key(0x0C, '-'), key(0x0C, '_'), key(0x0C, 0x1F), key(0x82, 0)},
        {"equals", hid_equals, false, key(0x0D, '='), key(0x0D, '+'), none, key(0x83, 0)},
    };
    for (const Case& c : cases) {
        const Want got[] = {typed(c.usage, {}, c.num_lock), typed(c.usage, {true}, c.num_lock),
                            typed(c.usage, {false, true}, c.num_lock),
                            typed(c.usage, {false, false, true}, c.num_lock)};
        const Want want[] = {c.plain, c.shift, c.ctrl, c.alt};
        const char* mods[] = {"plain", "Shift", "Ctrl", "Alt"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(show(got[i]), show(want[i])) << c.what << " " << mods[i];
    }
}

TEST(Keymap, ModifiersAndKeysThePcLacksTypeNothing)
{
    for (int usage : {hid_left_shift, hid_left_alt, hid_caps, 0, 1000})
        EXPECT_EQ(pc_key_for_scancode(usage), nullptr) << usage;
    // Every letter is where a US keyboard has it.
    for (int i = 0; i < 26; ++i) {
        const PcKey* k = pc_key_for_scancode(4 + i);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->name, std::string(1, static_cast<char>('a' + i)));
    }
}

TEST(KeyboardLayout, ScanCodesByPositionCharactersFromTheLayoutWhereAscii)
{
    // A table standing in for German and French layouts: the key at each US position, what
    // the layout typed there (0: nothing, as for Ctrl and dead keys), and what the BIOS
    // buffers. Every backend (SDL's text input, the browser's KeyboardEvent.key) goes
    // through key_with_typed_character.
    struct Case {
        const char* layout;
        const char* position;  // the US key's name in the PC table
        Modifiers mods;
        std::uint32_t typed;
        Want want;
    };
    const Modifiers plain{}, shift{true, false, false}, ctrl{false, true, false},
        alt{false, false, true};
    const Case cases[] = {
        {"de", "y", plain, 'z', key(0x15, 'z')},
        {"de", "z", plain, 'y', key(0x2C, 'y')},
        {"de", "z", shift, 'Y', key(0x2C, 'Y')},
        {"de", "slash", plain, '-', key(0x35, '-')},
        {"de", "2", shift, '"', key(0x03, '"')},
        {"de", "minus", plain, 0xDF, key(0x0C, '-')},      // sharp s: the US key's '-'
        {"de", "semicolon", plain, 0xF6, key(0x27, ';')},  // o umlaut: the US key's ';'
        {"de", "y", ctrl, 0, key(0x15, 0x19)},             // Ctrl keeps the US meaning
        {"de", "y", alt, 0, key(0x15, 0)},
        {"fr", "q", plain, 'a', key(0x10, 'a')},
        {"fr", "a", plain, 'q', key(0x1E, 'q')},
        {"fr", "w", plain, 'z', key(0x11, 'z')},
        {"fr", "semicolon", plain, 'm', key(0x27, 'm')},
        {"fr", "m", plain, ',', key(0x32, ',')},
        {"fr", "1", plain, '&', key(0x02, '&')},
        {"fr", "2", plain, 0xE9, key(0x03, '2')},  // e acute: the US key's '2'
        {"fr", "2", shift, '2', key(0x03, '2')},
        {"fr", "left_bracket", plain, 0, key(0x1A, '[')},  // a dead key types nothing yet
        // Control characters and DEL are no typed character; keypad and grey keys follow
        // Num Lock and the table, whatever the layout says.
        {"any", "a", plain, 0x7F, key(0x1E, 'a')},
        {"any", "a", plain, 0x09, key(0x1E, 'a')},
        {"any", "kp_period", plain, ',', key(0x53, 0)},
        {"any", "kp_plus", plain, '+', key(0x4E, '+')},
        {"any", "up", plain, 'x', key(0x48, 0)},
        {"any", "enter", plain, '\r', key(0x1C, 0x0D)},
        {"any", "space", plain, ' ', key(0x39, ' ')},
    };
    for (const Case& c : cases) {
        const PcKey* k = find_pc_key(c.position);
        ASSERT_NE(k, nullptr) << c.position;
        const Want got = bios_key_for(key_with_typed_character(*k, c.typed), c.mods, false);
        EXPECT_EQ(show(got), show(c.want)) << c.layout << " " << c.position << " typed " << c.typed;
    }
}

TEST(Typematic, OneKeyAtOnceThenRepeatsAfterHalfASecond)
{
    KeyboardBuffer buffer;
    KeyboardFeeder feeder(buffer);
    const PcKey& right = *find_pc_key("right");
    feeder.key_down(right, {}, false, 1000.0);
    EXPECT_EQ(buffer.size(), 1u);
    feeder.tick({}, false, 1499.0);
    EXPECT_EQ(buffer.size(), 1u) << "no repeat before 500 ms";
    feeder.tick({}, false, 1500.0);
    EXPECT_EQ(buffer.size(), 2u);
    // About 10.9 a second from then on: 1 second later, 10 more.
    feeder.tick({}, false, 2500.0);
    EXPECT_EQ(buffer.size(), 12u);
    feeder.key_up(right);
    feeder.tick({}, false, 4000.0);
    EXPECT_EQ(buffer.size(), 12u) << "no repeat after release";
    while (auto k = buffer.pop()) EXPECT_EQ(k->scan_code, 0x4D);
}

TEST(Typematic, TheLastKeyPressedRepeatsWithTheModifiersHeldNow)
{
    KeyboardBuffer buffer;
    KeyboardFeeder feeder(buffer);
    const PcKey& c = *find_pc_key("c");
    const PcKey& r = *find_pc_key("r");
    feeder.key_down(c, {}, false, 0.0);
    feeder.key_down(r, {}, false, 300.0);
    feeder.tick({}, false, 700.0);  // c would have repeated at 500; r not yet
    feeder.key_up(c);               // letting go of c does not stop r
    feeder.tick({true}, false, 800.0);
    ASSERT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer.pop()->character, 'c');
    EXPECT_EQ(buffer.pop()->character, 'r');
    EXPECT_EQ(buffer.pop()->character, 'R');
}

TEST(Typematic, AFullBufferDropsKeys)
{
    KeyboardBuffer buffer;
    KeyboardFeeder feeder(buffer);
    const PcKey& space = *find_pc_key("space");
    feeder.key_down(space, {}, false, 0.0);
    feeder.tick({}, false, 5000.0);  // far more repeats than fit
    EXPECT_EQ(buffer.size(), KeyboardBuffer::capacity);
    EXPECT_GT(feeder.dropped(), 0u);
    // Once the program reads keys, repeats fit again.
    buffer.pop();
    feeder.tick({}, false, 5000.0 + KeyboardFeeder::repeat_period_ms);
    EXPECT_EQ(buffer.size(), KeyboardBuffer::capacity);
}

TEST(Typematic, AltWithKeypadDigitsGivesTheCodeWithScanCodeZero)
{
    KeyboardBuffer buffer;
    KeyboardFeeder feeder(buffer);
    const Modifiers alt{false, false, true};
    feeder.key_down(*pc_key_for_scancode(hid_kp_6), alt, true, 0.0);
    feeder.key_down(*pc_key_for_scancode(hid_kp_5), alt, true, 10.0);
    feeder.tick(alt, true, 2000.0);
    EXPECT_EQ(buffer.size(), 0u) << "nothing until Alt is let go";
    feeder.alt_released();
    ASSERT_EQ(buffer.size(), 1u);
    const BiosKey k = *buffer.pop();
    EXPECT_EQ(k.scan_code, 0);
    EXPECT_EQ(k.character, 65);
    // Alt alone, or Alt with other keys, builds no code.
    feeder.alt_released();
    EXPECT_EQ(buffer.size(), 0u);
}
