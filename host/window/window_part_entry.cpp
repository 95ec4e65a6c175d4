// host/window/window_part_entry.cpp — the entry the program looks up in the window part.
#include "host/window/window_frontend.h"
#include "host/window_part.h"

extern "C" const WindowPartEntry frameget_window_part = {FRAMEGET_VERSION, &sdl_window_available,
                                                         &make_sdl_window_frontend};
