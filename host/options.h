// host/options.h — the command line of frameget.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct Options {
    std::string source = "pattern";  // a form resolve_source takes, or none
    std::string filter = "none";     // none | red | green | blue
    bool auto_filter = false;        // the wheel follows the colour prompts
    std::string data_dir;            // empty: the default data folder
    std::string directory;           // -C: the program's current directory (empty: this one)
    std::string on_save;             // a shell command run after each saved picture, path in $1
    std::optional<std::uint16_t> free_memory;
    bool headless = false;
    std::string clock;  // headless: real | virtual; empty: real for a live camera, else virtual
    std::string script;
    std::string record_audio;
    std::string screenshot_at_exit;
    int scale = 0;  // 0: fit the window
    bool smooth = false;
    bool fullscreen = false;
    bool fill = false;  // fullscreen at any scale, sharp bilinear
    bool mute = false;
    bool verbose = false;  // a line per saved picture, the camera, the folders in use
    bool quiet = false;    // errors only: no banner at quit
    bool help = false;
    bool version = false;
    bool list_sources = false;
    std::string snap;                    // --snap NAME: one picture as NAME.PCX, then quit
    std::optional<std::string> warm_up;  // --warm-up: before the snap (default by camera)
    std::string camera_size, camera_format, camera_rate;  // the mode a device is asked for
};

// Exit statuses of the host itself; the program's own codes pass through.
constexpr int exit_bad_usage = 64;
constexpr int exit_no_input = 66;
constexpr int exit_no_display = 69;
constexpr int exit_cannot_create = 73;  // a folder or output file named on the command line
constexpr int exit_script_ran_out = 75;

// Parses argv; on a bad option returns nothing and sets *error to a one-line reason.
std::optional<Options> parse_options(int argc, char** argv, std::string* error);
const char* usage_text();
std::string default_data_dir(const char* argv0);
