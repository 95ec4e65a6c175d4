// host/window/window_frontend.h — the desktop front-end: the emulated screen in an SDL
// window, the host's pointer and keyboard as the PC's mouse and keyboard, the speaker on
// the sound device, and the host keys (taken here, never passed to the program):
//   F11 or Alt+Enter  fullscreen          F12  screenshot, a PNG in the current directory
//   F5 F6 F7 F8       filter wheel none, red, green, blue        F9  mute
// The machine must run in real time (MachineConfig::virtual_time false).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/frontend.h"

class Machine;

struct WindowOptions {
    int scale = 0;                // window size in multiples of 320 x 240; 0: fit the display
    bool smooth = false;          // integer pre-scale, then a light linear pass to the picture
    bool fullscreen = false;      // start in fullscreen
    bool fill = false;            // the largest 4:3 picture at any scale, sharp bilinear
    bool mute = false;            // start muted (F9 toggles)
    std::string filter = "none";  // the filter wheel at start, for the title
    std::string camera;           // what feeds the digitiser, for the title
    // Turns the digitiser's filter wheel: "none", "red", "green" or "blue".
    std::function<void(const std::string&)> turn_filter;
    // Called first on every platform call, e.g. a script player; may throw HostStop too.
    Frontend* inner = nullptr;
};

class WindowFrontend : public Frontend {
public:
    // After the program has ended by itself: presents its last screen and keeps the window
    // on it until a key, a click or the close button, for at most max_ms.
    virtual void show_last_screen(double max_ms) = 0;
    // After the program has ended: lets the last sound play out, closes the window.
    virtual void close() = 0;
    // Whether the user closed the window (the run then ended with HostStop{0}).
    virtual bool closed_by_user() const = 0;
};

// Whether a window can be opened here; if not, *why says why in a few words.
bool sdl_window_available(std::string* why);

// Opens the window (and the sound device, if there is one); nullptr with *error set when
// the window cannot be made.
std::unique_ptr<WindowFrontend>
make_sdl_window_frontend(Machine& machine, const WindowOptions& options, std::string* error);
