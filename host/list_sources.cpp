// host/list_sources.cpp — the --list-sources text.
#include "host/list_sources.h"

#include <algorithm>

#include "util/printable.h"

std::string list_sources_text(const std::vector<CaptureDevice>& devices)
{
    std::string out = "Capture devices (-s video:DEVICE, or the device alone):\n";
    if (devices.empty()) out += "  none found\n";
    // A device's path and the name its driver gives are shown with control bytes escaped.
    std::size_t width = 0;
    for (const auto& d : devices) width = std::max(width, printable(d.path).size());
    for (const auto& d : devices) {
        const std::string path = printable(d.path);
        out += "  " + path + std::string(width - path.size() + 2, ' ');
        out += d.name.empty() ? "(no name)" : printable(d.name);
        if (!d.accessible) out += "  (no permission: join the 'video' group)";
        out += "\n";
        // Its modes, for --camera-format and --camera-size.
        for (const auto& f : d.formats) {
            out += "      " + printable(f.name);
            if (!f.description.empty()) out += " (" + printable(f.description) + ")";
            out += ":";
            for (const auto& size : f.sizes) out += " " + printable(size);
            out += "\n";
        }
    }
    out += "Built in:\n"
           "  pattern          an animated test scene (the default)\n"
           "Other sources:\n"
           "  auto             the first capture device, else the pattern\n"
           "  image:FILE       a still picture: PGM/PPM, PNG, JPEG or BMP\n"
           "  y4m:FILE         a YUV4MPEG2 file, played at its frame rate\n"
           "  y4m:-            a YUV4MPEG2 stream on standard input\n"
           "  video:FILE       any video file ffmpeg reads (mp4, mkv, avi, mov, webm ...)\n"
           "  video:URL        a stream ffmpeg reads (rtsp://, http:// ...)\n"
           "  none             no camera: the digitiser does not answer\n"
           "A bare FILE, DEVICE, URL or - is taken by what it is.\n";
    return out;
}
