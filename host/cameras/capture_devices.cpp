// host/cameras/capture_devices.cpp — reading the video4linux class and asking each node.
#include "host/cameras/capture_devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

// The first line of a small sysfs file, trimmed; empty when it cannot be read.
std::string first_line(const std::filesystem::path& file)
{
    std::string line;
    // One fgets takes at most 255 bytes, so a longer line is cut here and again at 200 below.
    if (std::FILE* in = std::fopen(file.c_str(), "re")) {
        char buf[256];
        if (std::fgets(buf, sizeof buf, in)) line = buf;
        std::fclose(in);
    }
    if (const auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
    if (line.size() > 200) line.resize(200);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // Control bytes and DEL go, wherever they stand in the line; bytes from 0x80 up stay, so UTF-8
    // names keep their accented letters.
    std::string clean;
    for (const char c : line)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean.push_back(c);
    return clean;
}

// The number in "videoN", or -1.
long node_number(const std::string& entry)
{
    // At most seven digits pass, so n stays at or below 9,999,999 and cannot overflow even a
    // 32-bit long; "video" alone has no number and is refused.
    if (entry.rfind("video", 0) != 0 || entry.size() == 5 || entry.size() > 12) return -1;
    long n = 0;
    for (std::size_t i = 5; i < entry.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(entry[i]))) return -1;
        n = n * 10 + (entry[i] - '0');
    }
    return n;
}

// Whether an openable node says it captures video; a node that cannot be asked counts.
bool captures_video(const std::string& node, bool& accessible)
{
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a permission error marks the node as closed to this user. Another failure, such as
        // EBUSY, leaves it accessible, and in both cases true keeps it in the list.
        accessible = errno != EACCES && errno != EPERM;
        return true;
    }
    v4l2_capability caps{};
    const bool asked = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    // Saved at once, since close() may overwrite errno before it is tested.
    const int why = errno;
    ::close(fd);
    if (!asked) return why != ENOTTY;  // ENOTTY: not a video4linux node at all
    // capabilities covers the whole device, device_caps this node alone; without the second, a
    // metadata node could pass because its sibling captures.
    const std::uint32_t c =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (c & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

}  // namespace

std::vector<CaptureDevice> list_capture_devices(const std::string& sys_root,
                                                const std::string& dev_root)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<long, CaptureDevice>> found;
    std::error_code ec;
    // The error_code forms keep a missing class directory from throwing: the list is then empty.
    // An error part way ends the walk with what was found so far.
    for (fs::directory_iterator it(sys_root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const long n = node_number(entry);
        if (n < 0) continue;
        // A node without a readable index gives an empty string and is kept; only a stated index
        // other than 0 is skipped.
        const std::string index = first_line(it->path() / "index");
        if (!index.empty() && index != "0") continue;
        CaptureDevice d;
        d.path = (fs::path(dev_root) / entry).string();
        d.name = first_line(it->path() / "name");
        if (!captures_video(d.path, d.accessible)) continue;
        found.emplace_back(n, d);
    }
    // Directory order is unspecified, and sorting by name would put video10 before video2, so the
    // number is the key.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CaptureDevice> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

std::string pixel_format_name(std::uint32_t fourcc)
{
    struct Known {
        std::uint32_t fourcc;
        const char* name;
    };
    static const Known known[] = {
        {V4L2_PIX_FMT_MJPEG, "mjpeg"},    {V4L2_PIX_FMT_JPEG, "mjpeg"},
        {V4L2_PIX_FMT_YUYV, "yuyv422"},   {V4L2_PIX_FMT_UYVY, "uyvy422"},
        {V4L2_PIX_FMT_YUV420, "yuv420p"}, {V4L2_PIX_FMT_NV12, "nv12"},
        {V4L2_PIX_FMT_GREY, "gray"},      {V4L2_PIX_FMT_RGB24, "rgb24"},
        {V4L2_PIX_FMT_BGR24, "bgr24"},    {V4L2_PIX_FMT_H264, "h264"},
        {V4L2_PIX_FMT_YVU420, "yuv420p"}, {V4L2_PIX_FMT_NV21, "nv21"},
    };
    for (const Known& k : known)
        if (k.fourcc == fourcc) return k.name;
    // The code holds its first letter in the lowest byte. For an unlisted one such as
    // V4L2_PIX_FMT_Y16, the bytes Y, 1, 6 and space give "y16": the space fails isalnum and is
    // dropped.
    std::string letters;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>((fourcc >> (8 * i)) & 0xff);
        if (std::isalnum(c)) letters.push_back(static_cast<char>(std::tolower(c)));
    }
    return letters.empty() ? "?" : letters;
}

std::vector<DeviceFormat> device_formats(const std::string& path)
{
    std::vector<DeviceFormat> out;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return out;
    // A driver that lists without end is cut short: no camera has this many.
    constexpr std::uint32_t most = 64;
    for (std::uint32_t i = 0; i < most; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The first index past the last format fails, which is the list's normal end; a node that
        // cannot enumerate leaves it empty.
        if (::ioctl(fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
        DeviceFormat f;
        f.name = pixel_format_name(desc.pixelformat);
        for (const unsigned char c : desc.description) {
            if (!c) break;
            if (c >= 0x20 && c < 0x7f) f.description.push_back(static_cast<char>(c));
        }
        for (std::uint32_t j = 0; j < most; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (::ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                f.sizes.push_back(std::to_string(size.discrete.width) + "x" +
                                  std::to_string(size.discrete.height));
                continue;
            }
            // A stepwise or continuous driver describes its sizes in one entry, at index 0, so the
            // range is written once and the loop stops.
            f.sizes.push_back("from " + std::to_string(size.stepwise.min_width) + "x" +
                              std::to_string(size.stepwise.min_height) + " to " +
                              std::to_string(size.stepwise.max_width) + "x" +
                              std::to_string(size.stepwise.max_height));
            break;
        }
        out.push_back(std::move(f));
    }
    ::close(fd);
    return out;
}

namespace {
std::mutex mode_mutex;
DeviceMode asked_mode;
}  // namespace

void set_device_mode(const DeviceMode& mode)
{
    const std::lock_guard lock(mode_mutex);
    asked_mode = mode;
}

DeviceMode device_mode()
{
    // The returned copy is made before the lock is released, so a caller never sees the strings
    // half written by set_device_mode.
    const std::lock_guard lock(mode_mutex);
    return asked_mode;
}
