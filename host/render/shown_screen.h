// host/render/shown_screen.h — what a front-end last presented, so that it presents again
// only when something the user would see has changed: the mode, the DAC or border, the
// pointer, the screen's memory, or (in text mode) a blink phase that shows.
#pragma once
#include <cstdint>
#include <vector>

#include "host/render/text_mode.h"

class Machine;

class ShownScreen {
public:
    // Whether the machine's screen now differs from the last one marked shown.
    bool changed(const Machine& m) const;
    // The screen as it is now, in this blink phase, has just been presented.
    void mark_shown(const Machine& m, BlinkPhase blink);
    // The presented picture was lost (a resize, a lost render target): present again.
    void invalidate() { dirty_ = true; }

private:
    std::uint64_t vga_generation_ = 0, mouse_generation_ = 0;
    std::uint8_t mode_ = 0xFF;
    BlinkPhase blink_;
    std::vector<std::uint8_t> memory_;
    bool dirty_ = true;
};
