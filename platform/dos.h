// platform/dos.h — the DOS services the program calls (interrupt 21h).
#pragma once
#include <cstdint>

struct DosVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};
// AX as DOS leaves it: a handle, a count or a size when ok, an error code when failed.
struct DosResult {
    bool failed = false;
    std::uint16_t value = 0;
};

DosVersion dos_version();                       // function 30h
void dos_print(const char* text);               // function 09h: up to the "$"
[[noreturn]] void dos_exit(std::uint8_t code);  // function 4Ch
std::uint16_t dos_program_prefix();             // function 62h: the program's PSP segment
std::uint16_t program_image_end();              // first paragraph after the load image (and stack)
// function 4Ah: on refusal value is the error and *largest the biggest size possible.
DosResult dos_resize(std::uint16_t block, std::uint16_t paragraphs, std::uint16_t* largest);
std::uint16_t read_block_size(std::uint16_t block);  // word 3 of the block's memory control block

DosResult dos_create(const char* name, std::uint16_t attributes);  // 3Ch
DosResult dos_open(const char* name, std::uint8_t mode);           // 3Dh
DosResult dos_read(std::uint16_t handle, std::uint16_t seg, std::uint16_t off,
                   std::uint16_t count);  // 3Fh
DosResult dos_write(std::uint16_t handle, std::uint16_t seg, std::uint16_t off,
                    std::uint16_t count);  // 40h
// The same with the program's own variables (its data segment) as the buffer.
DosResult dos_read_data(std::uint16_t handle, void* destination, std::uint16_t count);
DosResult dos_write_data(std::uint16_t handle, const void* source, std::uint16_t count);
DosResult dos_seek(std::uint16_t handle, std::uint32_t position);  // 42h, from the start
DosResult dos_close(std::uint16_t handle);                         // 3Eh
