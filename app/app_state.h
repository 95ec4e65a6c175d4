// app/app_state.h — the program-wide variables.
#pragma once
#include <cstdint>

struct AppState {
    std::uint16_t compose_buf = 0;        // composed PCX picture; green plane; loaders' scratch
    std::uint16_t encode_buf = 0;         // PCX codes; blue plane
    std::uint16_t menu_buf = 0;           // the decoded menu picture
    std::uint16_t frame_buf = 0;          // the current frame; red plane
    std::uint16_t stage_buf = 0;          // TGA staging
    std::uint16_t capture_mode = 0;       // 0 single, 1 sequence
    std::uint16_t rgb_mode = 0;           // 1: colour-filter mode
    std::uint16_t rotate_mode = 0;        // 1: "Horizontal", the quarter-turned layout
    std::uint16_t click_latch = 0;        // a press or key acted on, button not yet seen up
    std::uint16_t frame_ready = 0;        // 1 once the live view has acquired a frame
    std::uint16_t sprite_table[20] = {};  // SpriteTable: paragraphs of sprites 0 to 19
    std::uint16_t seq_counter = 0;        // number of the next sequence picture
    std::uint16_t boost = 1;              // brightness boost, 1 to 32
    std::uint16_t view_row = 8;           // first frame row shown, 0 to 56
    std::uint16_t view_x = 33;            // screen column of the frame's left edge, 0 to 64
    std::uint16_t out_handle = 0;         // DOS handle of the picture being written
    char seq_prefix[6] = {};              // sequence name prefix, up to 5 characters
};

extern AppState app;
extern std::uint8_t saved_palette[768];
extern std::uint8_t dos_major_version;  // recorded at start-up; the file services consult it
