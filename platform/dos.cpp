// platform/dos.cpp — the DOS services over the machine: version, print, exit, the
// program's memory block and the file handles.
#include "platform/dos.h"

#include <string>
#include <vector>

#include "platform/machine/costs.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"

namespace {

// DOS prints through the BIOS teletype: in text mode onto the screen at the cursor.
void teletype(Machine& m, char c)
{
    m.dos_output.push_back(c);
    // Outside text mode 3 the character is only recorded in dos_output; neither video memory nor
    // the cursor is touched.
    if (m.vga.mode() != 0x03) return;
    std::uint8_t row = m.vga.cursor_row(), col = m.vga.cursor_column();
    if (c == '\r') {
        col = 0;
    } else if (c == '\n') {
        ++row;
    } else if (c == '\a') {
        return;
    } else if (c == '\b') {
        if (col > 0) --col;
    } else {
        // The cursor may stand outside the 80 by 25 screen; without this check the character would
        // land beyond the visible page.
        if (row < 25 && col < 80) {
            // Each cell is a character byte and an attribute byte, and only the first is written,
            // so the cell's colours stay. Row 2, column 5 is cell 165, at 0xB8000 + 330.
            const std::uint32_t cell = 0xB8000 + (row * 80u + col) * 2u;
            m.memory.at_linear(cell) = static_cast<std::uint8_t>(c);
        }
        if (++col == 80) {
            col = 0;
            ++row;
        }
    }
    if (row >= 25) {  // scroll the screen up a line
        std::uint8_t* text = m.memory.data() + 0xB8000;
        // The source lies one 160-byte row ahead, so ascending order reads each byte before it is
        // overwritten.
        for (int i = 0; i < 24 * 160; ++i) text[i] = text[i + 160];
        for (int i = 24 * 160; i < 25 * 160; i += 2) {
            text[i] = 0x20;
            text[i + 1] = 0x07;
        }
        row = 24;
    }
    m.vga.set_cursor(row, col);
}

DosResult result(std::uint16_t value, DosError error)
{
    // On failure the error code takes the place of the value, so a handle or count returned beside
    // an error is lost.
    if (error != DosError::none) return DosResult{true, static_cast<std::uint16_t>(error)};
    return DosResult{false, value};
}

}  // namespace

DosVersion dos_version()
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    return DosVersion{m.config().dos_major, m.config().dos_minor};
}

void dos_print(const char* text)
{
    Machine& m = current_machine();
    // Only '$' ends the text: a zero byte is printed like any other, and a string without '$'
    // would be read past its end.
    for (const char* p = text; *p != '$'; ++p) teletype(m, *p);
    m.charge(CallKind::dos, cost::dos_call);
}

void dos_exit(std::uint8_t code)
{
    // Leaves by exception, so the callers' destructors run as the stack unwinds to whoever catches
    // it.
    throw ProgramExit{code};
}

std::uint16_t dos_program_prefix()
{
    current_machine().charge(CallKind::dos, cost::dos_call);
    return current_machine().dos_memory.psp();
}

std::uint16_t program_image_end()
{
    return current_machine().dos_memory.image_end();
}

DosResult dos_resize(std::uint16_t block, std::uint16_t paragraphs, std::uint16_t* largest)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    std::uint16_t most = 0, error = 0;
    const bool ok = m.dos_memory.resize(block, paragraphs, most, error);
    // Filled in on success too; a caller that does not need it passes null.
    if (largest) *largest = most;
    return ok ? DosResult{false, 0} : DosResult{true, error};
}

std::uint16_t read_block_size(std::uint16_t block)
{
    return current_machine().dos_memory.block_size(block);
}

DosResult dos_create(const char* name, std::uint16_t attributes)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    DosError e{};
    const std::uint16_t h = m.files.create(name, attributes, e);
    return result(h, e);
}

DosResult dos_open(const char* name, std::uint8_t mode)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    DosError e{};
    const std::uint16_t h = m.files.open(name, mode, e);
    return result(h, e);
}

DosResult dos_read(std::uint16_t handle, std::uint16_t seg, std::uint16_t off, std::uint16_t count)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    // Read aside first: a failed read leaves memory as it was. The buffer is kept, as
    // clearing 64 KiB for every read costs more than the read.
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < count) buffer.resize(count);
    DosError e{};
    const std::uint16_t n = m.files.read(handle, buffer.data(), count, e);
    // Copies only what was read: with 100 bytes left in the file, a request for 512 changes 100
    // bytes of memory.
    mem_write(seg, off, buffer.data(), n);
    return result(n, e);
}

DosResult dos_write(std::uint16_t handle, std::uint16_t seg, std::uint16_t off, std::uint16_t count)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < count) buffer.resize(count);
    mem_read(seg, off, buffer.data(), count);
    DosError e{};
    const std::uint16_t n = m.files.write(handle, buffer.data(), count, e);
    return result(n, e);
}

DosResult dos_read_data(std::uint16_t handle, void* destination, std::uint16_t count)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    DosError e{};
    // Reads straight into the caller's memory, which must hold count bytes; unlike in dos_read, a
    // read that fails midway may leave some of them changed.
    const std::uint16_t n = m.files.read(handle, static_cast<std::uint8_t*>(destination), count, e);
    return result(n, e);
}

DosResult dos_write_data(std::uint16_t handle, const void* source, std::uint16_t count)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    DosError e{};
    // A full disk is no error here but a count below the one asked for, so callers must compare
    // the two.
    const std::uint16_t n =
        m.files.write(handle, static_cast<const std::uint8_t*>(source), count, e);
    return result(n, e);
}

DosResult dos_seek(std::uint16_t handle, std::uint32_t position)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    DosError e{};
    m.files.seek(handle, position, e);
    // Only the low 16 bits fit: seeking to 0x12345 returns 0x2345.
    return result(static_cast<std::uint16_t>(position), e);
}

DosResult dos_close(std::uint16_t handle)
{
    Machine& m = current_machine();
    m.charge(CallKind::dos, cost::dos_call);
    DosError e{};
    // An open handle is freed even when closing reports an error, so it must not be closed again.
    m.files.close(handle, e);
    return result(0, e);
}
