// bench/x_probe.cpp — the X calls looked up by name in libX11 and libXtst.
#include "x_probe.h"

#include <X11/Xlib.h>  // types only: the functions are looked up at run time
#include <dlfcn.h>

// Drives an X server through function pointers fetched with dlopen and dlsym, held here beside the
// display connection. The constructor opens the display only after every lookup has succeeded, so
// a non-null dpy also means that each pointer can be called. ready() reports exactly that, and
// tap, move_pointer and row rely on it without checking, so callers must ask it first.
struct XProbe::Calls {
    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    int (*flush)(Display*) = nullptr;
    KeyCode (*keycode)(Display*, KeySym) = nullptr;
    XImage* (*get_image)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long,
                         int) = nullptr;
    int (*key)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
    Display* dpy = nullptr;
};

namespace {
template <typename F> void look_up(F& f, void* lib, const char* name)
{
    // F comes from the field passed in, so that field's declared signature must match the
    // library's function. A missing name gives null, which the constructor tests for.
    f = reinterpret_cast<F>(::dlsym(lib, name));
}
}  // namespace

XProbe::XProbe(const std::string& display) : x_(std::make_unique<Calls>())
{
    Calls& c = *x_;
    c.x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    c.xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (!c.x11 || !c.xtst) return;
    look_up(c.open, c.x11, "XOpenDisplay");
    look_up(c.close, c.x11, "XCloseDisplay");
    look_up(c.flush, c.x11, "XFlush");
    look_up(c.keycode, c.x11, "XKeysymToKeycode");
    look_up(c.get_image, c.x11, "XGetImage");
    look_up(c.key, c.xtst, "XTestFakeKeyEvent");
    look_up(c.motion, c.xtst, "XTestFakeMotionEvent");
    if (!c.open || !c.close || !c.flush || !c.keycode || !c.get_image || !c.key || !c.motion)
        return;
    c.dpy = c.open(display.c_str());
}

XProbe::~XProbe()
{
    if (x_->dpy) x_->close(x_->dpy);
}

bool XProbe::ready() const
{
    return x_->dpy != nullptr;
}

void XProbe::tap(unsigned long keysym)
{
    const KeyCode code = x_->keycode(x_->dpy, keysym);
    x_->key(x_->dpy, code, 1, 0);
    x_->key(x_->dpy, code, 0, 0);
    // Xlib buffers requests; without the flush the key events could wait in this process.
    x_->flush(x_->dpy);
}

void XProbe::move_pointer(int x, int y)
{
    // Screen -1 means the one the pointer is on.
    x_->motion(x_->dpy, -1, x, y, 0);
    x_->flush(x_->dpy);
}

std::vector<std::uint8_t> XProbe::row(unsigned long window, int x, int y, int w)
{
    XImage* image =
        x_->get_image(x_->dpy, window, x, y, static_cast<unsigned>(w), 1, AllPlanes, ZPixmap);
    if (!image) return {};
    // Copies the whole scan line, padding included: 100 pixels at 32 bits each give 400 bytes, not
    // 100.
    std::vector<std::uint8_t> bytes(image->data, image->data + image->bytes_per_line);
    // Calls the image's own function pointer, so no further library symbol is needed; the bytes
    // are copied before this frees them.
    image->f.destroy_image(image);
    return bytes;
}
