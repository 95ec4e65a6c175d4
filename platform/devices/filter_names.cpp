// platform/devices/filter_names.cpp — the names of the filter wheel's positions.
#include "platform/devices/camera.h"

// Maps filter names to values and back; parsing compares against filter_name's own spellings, so
// the two cannot disagree, matches case exactly, and leaves out untouched on failure.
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
    // Reached only by a value outside the four cases above, which is then named as none.
    return "none";
}
