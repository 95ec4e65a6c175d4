// app/pointers.h — the four mouse pointer images and the operations that select them.
#pragma once
#include <cstdint>

// 16 words of screen mask, then 16 of cursor mask; bit 15 the leftmost pixel; hot spot (1, 1).
struct PointerShape {
    std::uint16_t masks[32];
};
extern const PointerShape menu_pointer;
extern const PointerShape single_pointer;
extern const PointerShape sequence_pointer;
extern const PointerShape busy_pointer;
void set_pointer_shape(const PointerShape& shape);
void set_mode_pointer();  // the single or the sequence pointer, as capture_mode says
