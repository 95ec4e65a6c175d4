// platform/machine/mouse_driver.h — the mouse driver's state: position in screen pixels,
// buttons, the show counter, the ranges, the pointer masks and hot spot. The pointer is never
// written into video memory; a front-end composites it when it presents.
#pragma once
#include <array>
#include <cstdint>

class MouseDriver {
public:
    MouseDriver() { reset(); }
    void reset();
    void show()
    {
        if (show_counter_ < 0) ++show_counter_;
        ++generation_;
    }
    void hide()
    {
        --show_counter_;
        ++generation_;
    }
    bool visible() const { return show_counter_ == 0; }
    int show_counter() const { return show_counter_; }

    void set_x_range(std::uint16_t min, std::uint16_t max);
    void set_y_range(std::uint16_t min, std::uint16_t max);
    void set_cursor(std::uint16_t hot_x, std::uint16_t hot_y, const std::uint16_t masks[32]);

    // The host moves the pointer (clamped to the ranges) and presses buttons.
    void move_to(int x, int y);
    void set_buttons(std::uint16_t buttons) { buttons_ = buttons; }
    void press(std::uint16_t button) { buttons_ |= button; }
    void release(std::uint16_t button) { buttons_ &= static_cast<std::uint16_t>(~button); }

    std::uint16_t buttons() const { return buttons_; }
    std::uint16_t x() const { return x_; }
    std::uint16_t y() const { return y_; }
    const std::array<std::uint16_t, 32>& masks() const { return masks_; }
    std::uint16_t hot_x() const { return hot_x_; }
    std::uint16_t hot_y() const { return hot_y_; }
    std::uint16_t x_min() const { return x_min_; }
    std::uint16_t x_max() const { return x_max_; }
    std::uint16_t y_min() const { return y_min_; }
    std::uint16_t y_max() const { return y_max_; }
    std::uint64_t generation() const { return generation_; }
    // The program's reads of the state so far: a front-end holds a press it made until one
    // has seen it.
    std::uint64_t state_reads() const { return state_reads_; }
    void note_state_read() { ++state_reads_; }

private:
    void clamp();
    int show_counter_ = -1;
    std::uint16_t x_ = 0, y_ = 0, buttons_ = 0;
    std::uint16_t x_min_ = 0, x_max_ = 319, y_min_ = 0, y_max_ = 199;
    std::array<std::uint16_t, 32> masks_{};
    std::uint16_t hot_x_ = 0, hot_y_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t state_reads_ = 0;
};
