// host/window_part.h — the window front-end as a part of its own (frameget-window.so),
// loaded only when a window is wanted, so that a headless run never loads SDL.
#pragma once
#include <memory>
#include <string>

#include "host/window/window_frontend.h"

// What the window part offers; the program takes it only from one of its own version.
struct WindowPartEntry {
    const char* version;
    bool (*available)(std::string* why);
    std::unique_ptr<WindowFrontend> (*open)(Machine& machine, const WindowOptions& options,
                                            std::string* error);
};

// The name of the entry in the window part.
constexpr const char* window_part_entry_name = "frameget_window_part";

// Loads the window part, then: whether a window can be opened here; if not, *why says why in a
// few words (a missing or unloadable part too).
bool window_available(std::string* why);

// Opens the window through the window part window_available loaded; nullptr with *error set when
// the window cannot be made.
std::unique_ptr<WindowFrontend> make_window_frontend(Machine& machine, const WindowOptions& options,
                                                     std::string* error);
