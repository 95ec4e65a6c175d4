// host/web/typed_key.cpp — the layout's character on the PC key at its position.
#include "host/web/typed_key.h"

PcKey key_with_typed_character(const PcKey& key, char typed)
{
    PcKey k = key;
    const bool printable = typed >= 0x20 && typed < 0x7F;
    // Only keys that type a character in the US table take the layout's.
    if (!printable || k.keypad || k.grey || k.normal < 0x20 || k.normal >= 0x7F) return k;
    k.normal = k.shifted = static_cast<std::uint8_t>(typed);
    return k;
}
