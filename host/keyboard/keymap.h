// host/keyboard/keymap.h — physical keys of the host keyboard to the keys of the PC table.
// Keys are named by their USB HID usage, which is what SDL's scancodes are, so that this
// mapping needs no SDL header and the tests can name keys as the hardware does.
#pragma once
#include "host/keyboard/pc_keys.h"

// The PC key at this physical position, or nullptr for keys the PC keyboard lacks and for
// the modifiers, which only change what other keys give.
const PcKey* pc_key_for_scancode(int usb_usage);

// Physical positions the front-end treats itself (USB HID usages).
namespace usb_key {
constexpr int enter = 40, f5 = 62, f6 = 63, f7 = 64, f8 = 65, f9 = 66, f11 = 68, f12 = 69;
constexpr int kp_enter = 88, left_alt = 226, right_alt = 230;
}  // namespace usb_key
