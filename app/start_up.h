// app/start_up.h — the program's entry, its work buffers and the fatal exit of a start that
// cannot go on.
#pragma once
#include <cstdint>

#include "app/app_state.h"

// The two data files, opened by bare name.
constexpr char menu_file_name[] = "FRAMEGET.MNU";
constexpr char sprite_file_name[] = "FRAMEGET.GLB";

constexpr std::uint16_t work_paragraphs = 24200;

// The work buffers in the order start-up allocates them; each that receives a frame holds
// 65,536 bytes.
struct BufferPlan {
    std::uint16_t AppState::*field;
    std::uint32_t bytes;
};
constexpr BufferPlan work_buffers[] = {
    {&AppState::compose_buf, 65536}, {&AppState::encode_buf, 65536}, {&AppState::frame_buf, 65536},
    {&AppState::stage_buf, 65535},   {&AppState::menu_buf, 64000},
};

[[noreturn]] void start_up();
// Reserves work_paragraphs for the arena and allocates work_buffers in it; false when
// either does not fit.
bool allocate_work_buffers();
[[noreturn]] void fatal_exit(const char* message, std::uint8_t exit_code);

// The fatal messages, as dos_print takes them.
extern const char memory_message[];
extern const char menu_file_message[];
extern const char sprite_file_message[];
