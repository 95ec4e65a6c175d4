// host/web/typed_key.h — a key of the PC table as a keyboard layout types it: the physical
// position gives the scan code (and Ctrl and Alt keep the US table's meaning), while the
// character is the one the host's layout typed there, when that is printable ASCII.
#pragma once
#include "host/pc_keys.h"

// typed: what the host's layout made of the press (0 when it made nothing ASCII); keypad
// and grey keys keep the table's characters, since they follow Num Lock, not the layout.
PcKey key_with_typed_character(const PcKey& key, char typed);
