// host/render/shown_screen.cpp — comparing the screen with what was last presented.
#include "host/render/shown_screen.h"

#include <cstring>

#include "platform/machine/machine.h"

namespace {
// Keeps the screen memory, blink phase and generation numbers of the last presentation and
// compares the machine with them. changed() tries the cheap numbers first, then the bytes, then in
// text mode the blink phase. mark_shown() takes a new copy and clears the dirty flag, which until
// then forces a redraw.
const std::uint8_t* screen_memory(const Machine& m, std::size_t& size)
{
    const bool graphics = m.vga.mode() == 0x13;
    size = graphics ? 64000 : 4000;
    return m.memory.data() + (graphics ? 0xA0000 : 0xB8000);
}
}  // namespace

bool ShownScreen::changed(const Machine& m) const
{
    if (dirty_ || m.vga.generation() != vga_generation_ ||
        m.mouse.generation() != mouse_generation_ || m.vga.mode() != mode_)
        return true;
    std::size_t size = 0;
    const std::uint8_t* memory = screen_memory(m, size);
    // The size is compared first, because memcmp needs both blocks to hold size bytes.
    if (size != memory_.size() || std::memcmp(memory, memory_.data(), size) != 0) return true;
    if (m.vga.mode() != 0x13) {
        // A new blink phase matters only to a cursor on the screen or to blinking cells.
        const BlinkPhase b = blink_phase_at(m.now());
        if (b.cursor_visible != blink_.cursor_visible && m.vga.cursor_row() < 25 &&
            m.vga.cursor_column() < 80)
            return true;
        if (b.characters_visible != blink_.characters_visible)
            for (std::size_t i = 1; i < size; i += 2)
                if (memory[i] & 0x80) return true;
    }
    return false;
}

void ShownScreen::mark_shown(const Machine& m, BlinkPhase blink)
{
    mode_ = m.vga.mode();
    // The phase comes from the caller, so one that turned after the picture was drawn still counts
    // as a change.
    blink_ = blink;
    vga_generation_ = m.vga.generation();
    mouse_generation_ = m.mouse.generation();
    std::size_t size = 0;
    const std::uint8_t* memory = screen_memory(m, size);
    memory_.assign(memory, memory + size);
    dirty_ = false;
}
