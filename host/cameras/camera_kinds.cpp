// host/cameras/camera_kinds.cpp — the table of camera kinds, and choosing a camera by its
// source name. A new kind is a file of its own and one row here.
#include "host/cameras/camera_kinds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/cameras/camera_sources.h"
#include "util/printable.h"

namespace {

// rest is written only on a match. A source equal to the prefix matches too, with an empty rest,
// so kind_of accepts a bare "image:" and open_camera has to turn it away first.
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
    char head[9] = {};
    std::size_t got = 0;
    // Non-blocking, so that opening something with no writer at its other end does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, head, sizeof head);
        // A failed open or read counts as zero bytes: no signature below matches, and the path
        // goes to video:, whose own checks report the error.
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
        ::close(fd);
    }
    // Built with its length, because a binary file may hold a NUL among its first bytes.
    const std::string h(head, got);
    if (h.rfind("YUV4MPEG2", 0) == 0) return "y4m:";
    if (h.rfind("\x89PNG", 0) == 0 || h.rfind("\xff\xd8\xff", 0) == 0 || h.rfind("BM", 0) == 0)
        return "image:";
    // The digit must be followed by white space: "P6" and a newline is a picture, while "P7" or a
    // text starting "Play" goes on to video:. The length test guards the indexes.
    if (got >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '6' &&
        (h[2] == ' ' || h[2] == '\n' || h[2] == '\r' || h[2] == '\t'))
        return "image:";
    return "video:";
}

std::unique_ptr<Camera> open_pattern(const std::string&)
{
    return make_pattern_camera();
}

std::unique_ptr<Camera> open_auto(const std::string&)
{
    return open_auto_camera(list_capture_devices());
}

// needs does two jobs: it is the wording of an error, and its being set is what makes name a
// prefix instead of a whole word.
bool is_prefix(const CameraKind& kind)
{
    return kind.needs != nullptr;
}

// The kind a source names, or nullptr; *argument is what follows a prefix.
const CameraKind* kind_of(const std::string& source, std::string* argument = nullptr)
{
    // A whole name must match exactly, so "pattern2" is no kind, while a prefix takes whatever
    // follows it. *argument is left alone when nothing matches.
    for (const CameraKind& kind : camera_kinds()) {
        std::string rest;
        if (is_prefix(kind) ? starts_with(source, kind.name, rest) : source == kind.name) {
            if (argument) *argument = rest;
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace

const std::vector<CameraKind>& camera_kinds()
{
    // Built once and never changed afterwards, so the row pointers kind_of returns stay good. The
    // first row is the one the help marks as the default, and a row with a null needs is matched
    // whole.
    static const std::vector<CameraKind> kinds = {
        {"pattern",
         {"pattern"},
         {{"pattern", "an animated test scene (the default)"}},
         nullptr,
         true,
         open_pattern},
        {"auto",
         {"auto"},
         {{"auto", "the first capture device, else the pattern"}},
         nullptr,
         false,
         open_auto},
        {"image:",
         {"image:FILE"},
         {{"image:FILE", "a still picture: PGM/PPM, PNG, JPEG or BMP"}},
         "a picture file, as in image:photo.jpg",
         false,
         make_image_camera},
        {"y4m:",
         {"y4m:FILE", "y4m:-"},
         {{"y4m:FILE", "a YUV4MPEG2 file, played at its frame rate"},
          {"y4m:-", "a YUV4MPEG2 stream on standard input"}},
         "a file name or -, as in y4m:clip.y4m",
         false,
         make_y4m_camera},
        {"video:",
         {"video:DEVICE|FILE|URL"},
         {{"video:FILE", "any video file ffmpeg reads (mp4, mkv, avi, mov, webm ...)"},
          {"video:URL", "a stream ffmpeg reads (rtsp://, http:// ...)"}},
         "a device, a video file or a URL, as in video:/dev/video0",
         false,
         make_video_camera},
    };
    return kinds;
}

const char* source_forms()
{
    // Static, so that the pointer returned stays valid for the rest of the run.
    static const std::string forms = [] {
        std::string out;
        for (const CameraKind& kind : camera_kinds())
            for (const char* form : kind.forms) out += std::string(form) + ", ";
        return out + "a bare FILE, DEVICE or URL, none";
    }();
    return forms.c_str();
}

std::string source_forms_help(std::size_t first_column, std::size_t indent, std::size_t width)
{
    std::vector<std::string> words;
    for (const CameraKind& kind : camera_kinds()) {
        for (const char* form : kind.forms) {
            std::string word = form;
            // Comparing addresses works because camera_kinds() returns the same vector at every
            // call.
            if (&kind == &camera_kinds().front()) word += " (default)";
            words.push_back(word);
        }
    }
    words.push_back("a bare FILE or DEVICE");
    words.push_back("none");
    // Greedy: a line breaks after the " |" that would take the next form past `width`.
    std::string out;
    std::size_t column = first_column;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string piece = words[i] + (i + 1 < words.size() ? " |" : "");
        // The 1 is the space before the piece. With width 80 and column 70, "y4m:FILE |" is 10
        // long and 70 + 1 + 10 = 81, so it starts a new line. The first piece is never moved, and
        // a piece wider than the line still gets written whole.
        if (i > 0 && column + 1 + piece.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (i > 0) {
            out += ' ';
            ++column;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

std::string source_form_error(const std::string& source)
{
    // Only a prefix with nothing after it is wrong here: "image:" gives "image: needs a picture
    // file, ...". An unknown word passes, since resolve_source may yet find a file of that name.
    for (const CameraKind& kind : camera_kinds()) {
        if (is_prefix(kind) && source == kind.name)
            return std::string(kind.name) + " needs " + kind.needs +
                   " (sources: " + source_forms() + ")";
    }
    if (source.empty()) return std::string("an empty source (sources: ") + source_forms() + ")";
    return "";
}

ResolvedSource resolve_source(const std::string& asked)
{
    // Known forms win over files: a file called pattern is reached as ./pattern. chosen stays
    // empty, since the user named the form.
    if (kind_of(asked) || asked == "none") return {asked, ""};
    if (asked == "-") return {"y4m:-", "y4m:- (a YUV4MPEG2 stream on standard input)"};
    auto taken = [&](const std::string& prefix) {
        return ResolvedSource{prefix + asked, prefix + asked};
    };
    // Tested before stat, which would look for a URL as a path and report it missing.
    if (asked.find("://") != std::string::npos) return taken("video:");
    struct stat st {};
    if (::stat(asked.c_str(), &st) != 0) {
        // Kept at once, before a later call can change errno.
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
    // Decided by type, so that a device is never read for its first bytes.
    if (S_ISCHR(st.st_mode)) return taken("video:");
    // A FIFO is a stream someone writes; reading its first bytes here would wait for them.
    if (S_ISFIFO(st.st_mode)) return taken("y4m:");
    if (S_ISDIR(st.st_mode)) throw CameraError("a folder, not a picture or a video");
    // For example, photo.jpg holding JPEG data becomes "image:photo.jpg"; the extension plays no
    // part.
    return taken(prefix_by_content(asked));
}

std::unique_ptr<Camera> open_camera(const std::string& source)
{
    // Must come before kind_of, which would match a bare prefix and open it with an empty
    // argument. "none" is no row of the table and ends in the throw below, so callers handle it
    // before this.
    const std::string form = source_form_error(source);
    if (!form.empty()) throw CameraError(form);
    std::string argument;
    if (const CameraKind* kind = kind_of(source, &argument)) return kind->open(argument);
    throw CameraError("unknown source '" + printable_excerpt(source) +
                      "' (sources: " + source_forms() + ")");
}

std::unique_ptr<Camera> open_auto_camera(const std::vector<CaptureDevice>& devices,
                                         std::string* taken)
{
    // Cleared first, so that falling back to the pattern leaves it empty.
    if (taken) taken->clear();
    for (const auto& d : devices) {
        const std::string source = "video:" + d.path;
        try {
            auto cam = make_video_camera(d.path);
            camera_info("camera: " + source + (d.name.empty() ? "" : " (" + d.name + ")"));
            if (taken) *taken = d.path + (d.name.empty() ? "" : " (" + d.name + ")");
            return cam;
        } catch (const CameraError& e) {
            // Only a CameraError moves on to the next device; any other exception leaves the
            // function.
            camera_notice("camera: passing over " + source + ": " + e.what());
        }
    }
    // A device that cannot be opened does not stop "auto" (the desktop entry's source).
    camera_info(devices.empty() ? "camera: no capture device found: the built-in pattern"
                                : "camera: the built-in pattern");
    return make_pattern_camera();
}

bool is_character_device(const std::string& path)
{
    // stat follows symbolic links, so a link to a device counts as one; a path that cannot be
    // looked at gives false.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
