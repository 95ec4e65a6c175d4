// platform/devices/camera.cpp — choosing a camera by its source name, and the filter names.
#include "platform/devices/camera.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/devices/camera_sources.h"
#include "platform/devices/capture_devices.h"
#include "platform/machine/printable.h"

// A reason may quote the input (a Y4M header): its control bytes are escaped.
CameraError::CameraError(const std::string& why) : std::runtime_error(printable(why)) {}

namespace {

// Leaves rest untouched on a mismatch; "y4m:clip.y4m" with "y4m:" sets it to "clip.y4m". A string
// shorter than the prefix compares unequal, so no length check is needed.
bool starts_with(const std::string& s, const char* prefix, std::string& rest)
{
    const std::string p = prefix;
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

// A file by its first bytes: a picture the image: camera reads, a YUV4MPEG2 stream, or
// (anything else) a video for ffmpeg.
const char* prefix_by_content(const std::string& path)
{
    // Nine bytes hold "YUV4MPEG2" exactly, the longest signature tested.
    char head[9] = {};
    std::size_t got = 0;
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, head, sizeof head);
        // A failed read or an empty file leaves got at 0; no signature then matches and the answer
        // is "video:".
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        ::close(fd);
    }
    // Built with its length, so zero bytes in the head stay and nothing past the bytes read is
    // compared.
    const std::string h(head, got);
    if (h.rfind("YUV4MPEG2", 0) == 0) return "y4m:";
    if (h.rfind("\x89PNG", 0) == 0 || h.rfind("\xff\xd8\xff", 0) == 0 || h.rfind("BM", 0) == 0)
        return "image:";
    // The Netpbm forms P1 to P6 need white space after the digit: "P6\n" is a picture, "P60" goes
    // on to "video:".
    if (got >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '6' &&
        (h[2] == ' ' || h[2] == '\n' || h[2] == '\r' || h[2] == '\t'))
        return "image:";
    return "video:";
}

}  // namespace

const char* source_forms()
{
    return "pattern, auto, image:FILE, y4m:FILE, y4m:-, video:DEVICE|FILE|URL, "
           "a bare FILE, DEVICE or URL, none";
}

// Returns an empty string when the form is acceptable. Only a prefix with nothing after it, or no
// source at all, is reported; whether the file or device exists is left to the opening.
std::string source_form_error(const std::string& source)
{
    struct Needs {
        const char* prefix;
        const char* what;
    };
    for (const Needs n : {Needs{"image:", "a picture file, as in image:photo.jpg"},
                          Needs{"y4m:", "a file name or -, as in y4m:clip.y4m"},
                          Needs{"video:", "a device, a video file or a URL, as in "
                                          "video:/dev/video0"}}) {
        if (source == n.prefix)
            return std::string(n.prefix) + " needs " + n.what + " (sources: " + source_forms() +
                   ")";
    }
    if (source.empty()) return std::string("an empty source (sources: ") + source_forms() + ")";
    return "";
}

// Turns what the user typed into a form open_camera takes. Prefixes and keywords are settled
// before the disk is looked at, so a file called "pattern" is reached as "./pattern" or
// "image:pattern". The second member stays empty unless a form was chosen here.
ResolvedSource resolve_source(const std::string& asked)
{
    for (const char* known : {"image:", "y4m:", "video:"})
        if (asked.rfind(known, 0) == 0) return {asked, ""};
    if (asked == "pattern" || asked == "none" || asked == "auto") return {asked, ""};
    if (asked == "-") return {"y4m:-", "y4m:- (a YUV4MPEG2 stream on standard input)"};
    auto taken = [&](const std::string& prefix) {
        return ResolvedSource{prefix + asked, prefix + asked};
    };
    // Must come before stat, which would report a URL as a missing file.
    if (asked.find("://") != std::string::npos) return taken("video:");
    struct stat st {};
    if (::stat(asked.c_str(), &st) != 0) {
        // Kept at once, since later library calls may change errno.
        const int e = errno;
        if (asked.rfind("/dev/video", 0) == 0)
            throw CameraError("no such capture device (frameget --list-sources shows them)");
        // A name with a folder or an extension is a missing file, told as the prefixed
        // forms tell it; a bare word may be a form mistyped.
        if (e == ENOENT && asked.find_first_of("/.") != std::string::npos)
            throw CameraError(std::strerror(e));
        if (e == ENOENT)
            throw UnknownSourceError(std::string("no file, device or URL of that name (sources: ") +
                                     source_forms() + ")");
        throw CameraError(std::strerror(e));
    }
    if (S_ISCHR(st.st_mode)) return taken("video:");
    // A FIFO is a stream someone writes; reading its first bytes here would wait for them.
    if (S_ISFIFO(st.st_mode)) return taken("y4m:");
    if (S_ISDIR(st.st_mode)) throw CameraError("a folder, not a picture or a video");
    return taken(prefix_by_content(asked));
}

// Takes only the explicit forms: a bare file name, and "none" too, ends in the throw at the
// bottom, so bare names go through resolve_source first.
std::unique_ptr<Camera> open_camera(const std::string& source)
{
    std::string rest;
    if (source == "pattern") return make_pattern_camera();
    // Checked before the prefixes, so that no camera is made with an empty path.
    const std::string form = source_form_error(source);
    if (!form.empty()) throw CameraError(form);
    if (starts_with(source, "image:", rest)) return make_image_camera(rest);
    if (starts_with(source, "y4m:", rest)) return make_y4m_camera(rest);
    if (starts_with(source, "video:", rest)) return make_video_camera(rest);
    if (source == "auto") return open_auto_camera(list_capture_devices());
    throw CameraError("unknown source '" + printable_excerpt(source) +
                      "' (sources: " + source_forms() + ")");
}

// Tries the devices in list order and keeps the first that opens. A CameraError moves on to the
// next one; other exceptions pass to the caller. taken may be null, and is left empty when the
// pattern is used.
std::unique_ptr<Camera> open_auto_camera(const std::vector<CaptureDevice>& devices,
                                         std::string* taken)
{
    if (taken) taken->clear();
    for (const auto& d : devices) {
        const std::string source = "video:" + d.path;
        try {
            auto cam = make_video_camera(d.path);
            camera_info("camera: " + source + (d.name.empty() ? "" : " (" + d.name + ")"));
            if (taken) *taken = d.path + (d.name.empty() ? "" : " (" + d.name + ")");
            return cam;
        } catch (const CameraError& e) {
            // A notice, not an info line, so it appears even when info lines are switched off.
            camera_notice("camera: passing over " + source + ": " + e.what());
        }
    }
    // A device that cannot be opened does not stop "auto" (the desktop entry's source).
    camera_info(devices.empty() ? "camera: no capture device found: the built-in pattern"
                                : "camera: the built-in pattern");
    return make_pattern_camera();
}

namespace {
// Atomic, so one thread may switch it while another is printing.
std::atomic<bool> info_lines{true};
}  // namespace

void set_camera_info_lines(bool on)
{
    info_lines = on;
}

void camera_info(const std::string& line)
{
    if (info_lines) camera_notice(line);
}

// Escapes control bytes, because a line may quote a device name or an error text.
void camera_notice(const std::string& line)
{
    std::fprintf(stderr, "frameget: %s\n", printable(line).c_str());
}

// Compares with filter_name, so the spellings live in one place; a new filter has to join this
// list as well as that switch. The match is case-sensitive, and out keeps its value when nothing
// matches.
bool parse_filter(const std::string& name, Filter& out)
{
    for (const Filter f : {Filter::none, Filter::red, Filter::green, Filter::blue}) {
        if (name == filter_name(f)) {
            out = f;
            return true;
        }
    }
    return false;
}

const char* filter_name(Filter filter)
{
    switch (filter) {
    case Filter::none:
        return "none";
    case Filter::red:
        return "red";
    case Filter::green:
        return "green";
    case Filter::blue:
        return "blue";
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new filter lacks its case.
    return "none";
}
