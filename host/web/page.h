// host/web/page.h — what the page's JavaScript (frameget_library.js) gives the web host.
#pragma once
#include <cstdint>

extern "C" {
int fg_take_events(std::int32_t* out, int max_events);
void fg_wait(double ms);  // yields to the browser; returns after ms or at the next input event
double fg_now_ms();
void fg_present(const std::uint8_t* rgba, int width, int height, std::uint32_t border_rgb);
int fg_audio_rate();
void fg_audio_push(const std::int16_t* samples, int n, int first, int last);
int fg_camera_source(int* picture_generation);
int fg_camera_size(int* width, int* height);
int fg_camera_read(std::uint8_t* rgba, int width, int height);
void fg_picture_unreadable(const char* why);
void fg_files_closed();
void fg_menu_ready();  // the first input poll
void fg_program_ended(int status);
void fg_key_names(char* out, int max_bytes);
// The screen now asks this of the user (a Scene, its detail); the page names it, and opens
// or lets go of the camera. Returns 1 when the camera is being opened for it.
int fg_scene(int scene, int detail);
int fg_camera_ready();             // 1 once an opening camera gives frames, or has failed
void fg_filter_shown(int filter);  // the wheel has been turned: 0 none, 1 red, 2 green, 3 blue
}

// The page's input events, four numbers each: kind, then as the kind says.
namespace page_event {
constexpr int key_down = 1;        // PC key index, modifiers, typed character (0: as the US table)
constexpr int key_up = 2;          // PC key index
constexpr int pointer = 3;         // x, y in screen pixels
constexpr int button_down = 4;     // button bit (1 left, 2 right, 4 middle), x, y
constexpr int button_up = 5;       // button bit, x, y
constexpr int filter = 6;          // 0 none, 1 red, 2 green, 3 blue
constexpr int blur = 7;            // the page lost the keyboard: let go of everything
constexpr int auto_filter = 8;     // 1: the wheel follows the colour prompts, 0: by hand only
constexpr int camera_opening = 9;  // the page is opening the camera again: grabs wait for it
constexpr int typed_nothing = -1;  // a key_down's character: the key types no character
constexpr int mods_shift = 1, mods_ctrl = 2, mods_alt = 4, mods_num_lock = 8;
}  // namespace page_event

namespace camera_source {
constexpr int pattern = 0, webcam = 1, picture = 2;
}
