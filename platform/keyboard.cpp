// platform/keyboard.cpp — the BIOS keyboard poll over the machine's buffer.
#include "platform/keyboard.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"

std::optional<Key> key_poll()
{
    Machine& m = current_machine();
    m.charge(CallKind::input_poll, cost::input_poll);
    if (auto k = m.keyboard.pop()) {
        // Bit 16 keeps a key apart from the 0 noted for none, even if both its bytes are 0; Esc
        // (0x01, 0x1B) gives 0x1011B.
        m.note_poll_result(0x10000u | k->scan_code << 8 | k->character);
        return Key{k->scan_code, k->character};
    }
    m.note_poll_result(0);
    return std::nullopt;
}
