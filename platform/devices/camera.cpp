// platform/devices/camera.cpp — choosing a camera by its source name, and the filter names.
#include "platform/devices/camera.h"

#include "platform/devices/camera_sources.h"
#include "platform/machine/printable.h"

// Changed on purpose: a reason quoting the input (a Y4M header) once reached the terminal raw.
CameraError::CameraError(const std::string& why) : std::runtime_error(printable(why)) {}

namespace {

bool starts_with(const std::string& s, const char* prefix, std::string& rest)
{
    const std::string p = prefix;
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

}  // namespace

std::unique_ptr<Camera> open_camera(const std::string& source)
{
    std::string rest;
    if (source == "pattern") return make_pattern_camera();
    if (starts_with(source, "image:", rest)) {
        if (rest.empty()) throw CameraError("image: needs a file name");
        return make_image_camera(rest);
    }
    if (starts_with(source, "y4m:", rest)) {
        if (rest.empty()) throw CameraError("y4m: needs a file name or -");
        return make_y4m_camera(rest);
    }
    throw CameraError("unknown source '" + source +
                      "' (pattern, image:FILE, y4m:FILE, y4m:- or none)");
}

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
    return "none";
}
