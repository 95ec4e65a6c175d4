// host/unattended.cpp — the --snap script, the dated -C folder and the camera mode checks.
#include "host/unattended.h"

#include <cstdlib>
#include <string_view>

#include "host/script.h"

namespace {

bool all_of(const std::string& s, std::string_view allowed)
{
    return s.find_first_not_of(allowed) == std::string::npos;
}

constexpr std::string_view digits = "0123456789";
constexpr std::string_view lower_alnum_underscore = "abcdefghijklmnopqrstuvwxyz0123456789_";

// The conversions a folder name may take: numbers and names of the date and time, none that
// spreads over spaces or lines (%c %x %X %r %n %t) or depends on the time zone's name.
constexpr std::string_view date_conversions = "aAbBdFgGHIjmMpRsSTuUVwWyYz";

}  // namespace

std::string snap_name_error(const std::string& name)
{
    if (name.empty() || name.size() > 8 ||
        !all_of(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"))
        return "--snap takes a name of 1 to 8 letters, digits, _ or - (saved as NAME.PCX)";
    return "";
}

std::string warm_up_error(const std::string& duration)
{
    Script ignored;
    if (duration.find_first_of(" \t\r\n#") != std::string::npos ||
        !parse_script("wait " + duration + "\n", ignored, nullptr))
        return "--warm-up takes a duration like 500ms or 2s";
    return "";
}

std::string snap_script(const std::string& name, const std::string& warm_up)
{
    // The menu is up within 300 ms; Space enters the live view, whose first entry captures;
    // Esc goes back to the menu, Save Picture takes the name. The Esc that quits waits in
    // the keyboard buffer while the picture is written (and a failure sounds its tones);
    // the last wait only ends a run whose program did not quit.
    return "wait " + warm_up + "\nwait 300ms\nkey space\nwait 1s\nkey esc\nwait 300ms\n" +
           "click left 183 56\nwait 200ms\ntype " + name +
           "\nkey enter\nwait 200ms\nkey esc\nwait 10s\n";
}

std::optional<std::string> expand_date(const std::string& text, const std::tm& when,
                                       std::string* why)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 1 == text.size()) {
            if (why) *why = "a % at the end (%% is a % itself)";
            return std::nullopt;
        }
        const char c = text[++i];
        if (c == '%') {
            out.push_back('%');
            continue;
        }
        if (date_conversions.find(c) == std::string_view::npos) {
            if (why)
                *why = std::string("%") + c +
                       " is not a date or time conversion frameget fills in (the ones it "
                       "does: %Y %m %d %H %M %S %j %F %T %R %y %a %A %b %B %p %u %w %U %W "
                       "%V %G %g %s %z, and %% for a %)";
            return std::nullopt;
        }
        const char format[3] = {'%', c, '\0'};
        char buffer[64];
        const std::size_t n = std::strftime(buffer, sizeof buffer, format, &when);
        out.append(buffer, n);
    }
    return out;
}

std::string camera_size_error(const std::string& size)
{
    const std::size_t x = size.find('x');
    const std::string w = size.substr(0, x), h = x == std::string::npos ? "" : size.substr(x + 1);
    auto dimension = [](const std::string& d) {
        return !d.empty() && d.size() <= 5 && all_of(d, digits) && std::atol(d.c_str()) > 0;
    };
    if (x == std::string::npos || !dimension(w) || !dimension(h))
        return "--camera-size takes WIDTHxHEIGHT in pixels, as in 640x480";
    return "";
}

std::string camera_format_error(const std::string& format)
{
    if (format.empty() || format.size() > 32 || !all_of(format, lower_alnum_underscore))
        return "--camera-format takes a name of a-z, 0-9 and _, as in mjpeg or yuyv422 "
               "(frameget --list-sources shows a device's formats)";
    return "";
}

std::string camera_rate_error(const std::string& rate)
{
    const std::size_t point = rate.find('.');
    const std::string whole = rate.substr(0, point);
    const std::string part = point == std::string::npos ? "" : rate.substr(point + 1);
    const bool form = !whole.empty() && whole.size() <= 4 && all_of(whole, digits) &&
                      all_of(part, digits) && part.size() <= 3 &&
                      (point == std::string::npos || !part.empty());
    const double value = form ? std::atof(rate.c_str()) : 0;
    if (!form || !(value > 0 && value <= 1000))
        return "--camera-rate takes frames a second, a number above 0 and up to 1000, as in 30 "
               "or 7.5";
    return "";
}
