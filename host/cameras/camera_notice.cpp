// host/cameras/camera_notice.cpp — a camera's notices and info lines, escaped.
#include "host/cameras/camera_notice.h"

#include <atomic>
#include <cstdio>

#include "util/printable.h"

namespace {
// Atomic, so one thread may switch it while another reads it. Lines held back while it is off are
// dropped, not kept.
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

void camera_notice(const std::string& line)
{
    std::fprintf(stderr, "frameget: %s\n", printable(line).c_str());
}
