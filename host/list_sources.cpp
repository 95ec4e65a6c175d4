// host/list_sources.cpp — the --list-sources text.
#include "host/list_sources.h"

#include <algorithm>

#include "host/cameras/camera_kinds.h"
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
    // The other sources, from the table of camera kinds: the built-in ones first.
    for (const bool built_in : {true, false}) {
        out += built_in ? "Built in:\n" : "Other sources:\n";
        for (const CameraKind& kind : camera_kinds()) {
            if (kind.built_in != built_in) continue;
            for (const ListedSource& l : kind.listed) {
                const std::string form = l.form;
                out += "  " + form + std::string(form.size() < 17 ? 17 - form.size() : 1, ' ') +
                       l.what + "\n";
            }
        }
    }
    out += "  none             no camera: the digitiser does not answer\n"
           "A bare FILE, DEVICE, URL or - is taken by what it is.\n";
    return out;
}
