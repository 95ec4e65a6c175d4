// platform/mouse.cpp — the mouse driver operations over the machine.
#include "platform/mouse.h"

#include "platform/machine/costs.h"
#include "platform/machine/machine.h"

// Each call fetches the current machine, passes the request to its mouse object and charges the
// machine for it. The setters charge a BIOS call after acting, while the state read charges an
// input poll first and also reports what it saw.
void mouse_reset()
{
    Machine& m = current_machine();
    m.mouse.reset();
    m.charge(CallKind::other, cost::bios_call);
}

void mouse_show()
{
    Machine& m = current_machine();
    m.mouse.show();
    m.charge(CallKind::other, cost::bios_call);
}

void mouse_hide()
{
    Machine& m = current_machine();
    m.mouse.hide();
    m.charge(CallKind::other, cost::bios_call);
}

MouseState mouse_state()
{
    Machine& m = current_machine();
    m.charge(CallKind::input_poll, cost::input_poll);
    m.mouse.note_state_read();
    const MouseState state{m.mouse.buttons(), m.mouse.x(), m.mouse.y()};
    // Buttons fill bits 0 to 15, x bits 16 to 31 and y bits 32 to 47, so differing states give
    // differing values. Widening to 64 bits comes before the shifts because y moved up by 32 would
    // not fit an int.
    m.note_poll_result(std::uint64_t{state.buttons} | std::uint64_t{state.x} << 16 |
                       std::uint64_t{state.y} << 32);
    return state;
}

void mouse_set_x_range(std::uint16_t min, std::uint16_t max)
{
    Machine& m = current_machine();
    m.mouse.set_x_range(min, max);
    m.charge(CallKind::other, cost::bios_call);
}

void mouse_set_y_range(std::uint16_t min, std::uint16_t max)
{
    Machine& m = current_machine();
    m.mouse.set_y_range(min, max);
    m.charge(CallKind::other, cost::bios_call);
}

void mouse_set_cursor(std::uint16_t hot_x, std::uint16_t hot_y, const std::uint16_t masks[32])
{
    Machine& m = current_machine();
    m.mouse.set_cursor(hot_x, hot_y, masks);
    m.charge(CallKind::other, cost::bios_call);
}
