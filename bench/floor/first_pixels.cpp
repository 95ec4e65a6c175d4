// bench/floor/first_pixels.cpp — how long a windowed program takes to show its first picture:
// starts the command and watches the X display for its window, then samples the window's rows
// over and over until they have stayed the same for a while, and grabs it whole. Prints the
// milliseconds from the start to the window mapped and to the first sample of the picture it
// settled on, and writes that picture as a PPM file, so the caller can check it is the
// picture it expected.
//
//   frameget_first_pixels [--ppm FILE] [--settle-ms N] [--limit-ms N] -- COMMAND [ARG]...
//
// The program is found by the _NET_WM_PID of a top-level window (SDL sets it). Ends the
// program with SIGTERM. Exit status 0 with the figures, 1 when no window or no steady
// picture came within the limit, 64 on a bad command line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A grab of a window being mapped or unmapped fails with BadMatch; that is only a miss.
int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

unsigned long window_pid(Display* d, Window w, Atom pid_atom)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && items == 1)
            pid = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return pid;
}

// The viewable top-level window of this process, or None.
Window find_window(Display* d, pid_t pid, Atom pid_atom)
{
    Window root = DefaultRootWindow(d), parent = None, *children = nullptr, found = None;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return None;
    for (unsigned i = count; i-- > 0 && found == None;) {
        XWindowAttributes a;
        if (window_pid(d, children[i], pid_atom) == static_cast<unsigned long>(pid) &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// One grab as the server gave it; turned into RGB only for the file at the end.
struct Grab {
    int width = 0, height = 0, bytes_per_line = 0, bits_per_pixel = 0;
    unsigned long red_mask = 0, green_mask = 0, blue_mask = 0;
    std::vector<char> data;
};

bool grab(Display* d, Window w, Grab& out)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return false;
    out.width = a.width;
    out.height = a.height;
    out.bytes_per_line = image->bytes_per_line;
    out.bits_per_pixel = image->bits_per_pixel;
    out.red_mask = image->red_mask;
    out.green_mask = image->green_mask;
    out.blue_mask = image->blue_mask;
    out.data.assign(image->data,
                    image->data + static_cast<std::size_t>(image->bytes_per_line) * a.height);
    XDestroyImage(image);
    return true;
}

// Sixteen rows spread over the window, top to bottom, as one sample of what it shows: cheap
// enough to take every half millisecond without holding up the X server (a whole grab of a
// large window is megabytes), and a picture sent from top to bottom is complete only when
// its last row has changed too.
constexpr int sampled_rows = 16;

bool grab_rows(Display* d, Window w, std::vector<char>& out)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.height < 1) return false;
    out.clear();
    for (int k = 0; k < sampled_rows; ++k) {
        const int y = k * (a.height - 1) / (sampled_rows - 1);
        XImage* row = XGetImage(d, w, 0, y, a.width, 1, AllPlanes, ZPixmap);
        if (!row) return false;
        out.insert(out.end(), row->data, row->data + row->bytes_per_line);
        XDestroyImage(row);
    }
    return true;
}

std::uint8_t channel(std::uint32_t px, unsigned long mask)
{
    return mask ? static_cast<std::uint8_t>((px & mask) >> __builtin_ctzl(mask)) : 0;
}

bool write_ppm(const std::string& path, const Grab& g)
{
    if (g.bits_per_pixel != 32) return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(g.width) * g.height * 3);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            std::uint32_t px;
            std::memcpy(&px, g.data.data() + static_cast<std::size_t>(y) * g.bytes_per_line + x * 4,
                        4);
            rgb.push_back(channel(px, g.red_mask));
            rgb.push_back(channel(px, g.green_mask));
            rgb.push_back(channel(px, g.blue_mask));
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fprintf(f, "P6\n%d %d\n255\n", g.width, g.height) > 0 &&
                    std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: frameget_first_pixels [--ppm FILE] [--settle-ms N] [--limit-ms N] -- "
                 "COMMAND [ARG]...\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string ppm;
    double settle_ms = 1000, limit_ms = 10000;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--ppm") == 0)
            ppm = argv[++i];
        else if (std::strcmp(argv[i], "--settle-ms") == 0)
            settle_ms = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--limit-ms") == 0)
            limit_ms = std::atof(argv[++i]);
        else
            return usage();
    }
    if (i + 1 >= argc) return usage();
    char** command = argv + i + 1;

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "frameget_first_pixels: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        execvp(command[0], command);
        _exit(127);
    }

    int status = 1;
    double mapped_ms = -1, steady_since_ms = -1;
    Window w = None;
    std::vector<char> last, now;
    while (ms_since(t0) < limit_ms) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "frameget_first_pixels: %s ended before its picture settled\n",
                         command[0]);
            return 1;
        }
        if (w == None) {
            w = find_window(d, pid, pid_atom);
            if (w != None) mapped_ms = ms_since(t0);
        }
        if (w != None) {
            const double t = ms_since(t0);
            if (grab_rows(d, w, now)) {
                if (steady_since_ms < 0 || now != last) {
                    std::swap(now, last);
                    steady_since_ms = t;
                } else if (t - steady_since_ms >= settle_ms) {
                    status = 0;
                    break;
                }
            }
        }
        usleep(500);
    }
    // The settled picture, whole, while the window is still there.
    Grab settled;
    if (status == 0 && !ppm.empty() && !grab(d, w, settled)) status = 1;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (status != 0) {
        std::fprintf(stderr, "frameget_first_pixels: no steady picture within %.0f ms\n", limit_ms);
        return 1;
    }
    if (!ppm.empty()) {
        if (!write_ppm(ppm, settled)) {
            std::fprintf(stderr, "frameget_first_pixels: cannot write %s\n", ppm.c_str());
            return 1;
        }
    }
    std::printf("%.2f %.2f\n", mapped_ms, steady_since_ms);
    XCloseDisplay(d);
    return 0;
}
