// host/script.cpp — the script language: wait, move, press, release, click, key, type,
// filter, screenshot. Taps and clicks take machine time as a person's would.
#include "host/script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/keyboard/pc_keys.h"
#include "platform/machine/clock.h"
#include "platform/mouse.h"
#include "util/printable.h"
#include "util/stop_request.h"

namespace {

bool ends_with_png(std::string_view name)
{
    if (name.size() <= 4) return false;
    std::string ext(name.substr(name.size() - 4));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

constexpr std::uint64_t tap_hold = clocks_from_ms(20), tap_gap = clocks_from_ms(20);
constexpr double max_wait_seconds = 1e6;  // about 11 days of machine time in one wait
constexpr std::uint64_t click_hold = clocks_from_ms(50), click_gap = clocks_from_ms(50);
// Past this the run's clock could overflow: about 490,000 years of machine time.
constexpr std::uint64_t max_script_clock = std::uint64_t{1} << 62;

ScriptEvent event(std::uint64_t clock, ScriptEvent::Kind kind)
{
    ScriptEvent e;
    e.clock = clock;
    e.kind = kind;
    return e;
}

bool parse_duration(std::string_view text, std::uint64_t& clocks)
{
    const std::string word(text);
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(word, &used);
    } catch (...) {
        return false;
    }
    const std::string unit = word.substr(used);
    double seconds = 0;
    if (unit == "ms")
        seconds = value / 1000.0;
    else if (unit == "s")
        seconds = value;
    else
        return false;
    // Not negative, not infinite or NaN, and short enough that the run's clock cannot overflow.
    if (!(seconds >= 0 && seconds <= max_wait_seconds)) return false;
    clocks = static_cast<std::uint64_t>(seconds * pit_input_hz + 0.5);
    return true;
}

// What a message says of the screen: positions are screen pixels of the 320 x 200 screen.
const char* const screen_range = "X from 0 to 319, Y from 0 to 199";
constexpr int screen_x_max = 319, screen_y_max = 199;
const char* const key_names = "esc enter space backspace delete up down left right kp_plus "
                              "kp_minus minus a..z 0..9 f1..f12, with alt+ shift+ ctrl+";

bool parse_int(std::string_view text, int min, int max, int& out)
{
    const std::string word(text);
    try {
        std::size_t used = 0;
        const int v = std::stoi(word, &used);
        if (used != word.size() || v < min || v > max) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

bool parse_button(std::string_view word, std::uint16_t& button)
{
    if (word == "left")
        button = left_button;
    else if (word == "right")
        button = right_button;
    else if (word == "middle")
        button = middle_button;
    else
        return false;
    return true;
}

// X and Y of a pointer position; an integer off the screen says the range.
bool parse_position(std::string_view xs, std::string_view ys, int& x, int& y, std::string& why)
{
    auto integer = [](std::string_view w) {
        const std::size_t digits = w.size() > 1 && w[0] == '-' ? 1 : 0;
        return w.size() > digits && w.find_first_not_of("0123456789", digits) == std::string::npos;
    };
    if (!integer(xs) || !integer(ys)) {
        why = "takes X Y, whole numbers";
        return false;
    }
    int ax = 0, ay = 0;
    if (!parse_int(xs, 0, screen_x_max, ax) || !parse_int(ys, 0, screen_y_max, ay)) {
        why = printable_excerpt(xs) + " " + printable_excerpt(ys) + " is off the screen (" +
              screen_range + ")";
        return false;
    }
    x = ax;
    y = ay;
    return true;
}

// "alt+shift+c" -> the key c with Alt and Shift; the name left after the prefixes in rest.
bool parse_key_name(std::string_view word, const PcKey*& key, Modifiers& mods, std::string& rest)
{
    rest = word;
    for (;;) {
        if (rest.rfind("alt+", 0) == 0) {
            mods.alt = true;
            rest = rest.substr(4);
        } else if (rest.rfind("shift+", 0) == 0) {
            mods.shift = true;
            rest = rest.substr(6);
        } else if (rest.rfind("ctrl+", 0) == 0) {
            mods.ctrl = true;
            rest = rest.substr(5);
        } else
            break;
    }
    key = find_pc_key(rest);
    return key != nullptr;
}

}  // namespace

namespace {

// The words of a line, split at white space as a stream would split them: how many, and the
// first few (no command takes more). Views into the line, nothing allocated, so that reading a
// script's thousands of lines costs little in any build.
struct Words {
    static constexpr std::size_t kept = 4;
    std::array<std::string_view, kept> first{};
    std::size_t count = 0;
    std::size_t args() const { return count == 0 ? 0 : count - 1; }
    std::string_view arg(std::size_t i) const { return first[i + 1]; }
};

Words words_of(std::string_view line)
{
    Words out;
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !space(line[i])) ++i;
        if (i > start) {
            if (out.count < Words::kept) out.first[out.count] = line.substr(start, i - start);
            ++out.count;
        }
    }
    return out;
}

// A word as a message quotes it: escaped, and cut when it is long.
std::string quote(std::string_view word)
{
    return printable_excerpt(word);
}

// What one line does from machine time t: its steps, or the characters a `type` line taps
// (one event each, from `typed_clock`). Moves t past them. False with the reason on a bad line.
struct LineEffect {
    std::vector<ScriptStep> steps;
    std::string_view typed;
    std::uint64_t typed_clock = 0;
};

bool read_line(std::string_view line, std::uint64_t& t, LineEffect& out, std::string& why)
{
    out.steps.clear();
    out.typed = {};
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    auto add = [&](ScriptEvent e, std::uint32_t count = 1, std::uint64_t every = 0) {
        out.steps.push_back(ScriptStep{std::move(e), count, every});
    };
    // `count` taps of a key are one step however many, so a script costs memory by its
    // text; the player makes each tap when machine time reaches it.
    auto tap = [&](const PcKey& key, Modifiers mods, std::uint32_t count) {
        ScriptEvent e;
        e.clock = t;
        e.kind = ScriptEvent::Kind::key;
        const auto bios = bios_key_for(key, mods, true);
        e.key_dropped = !bios;
        if (bios) e.key = *bios;
        add(e, count, tap_hold + tap_gap);
        t += count * (tap_hold + tap_gap);
    };
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    const Words words = words_of(line);
    if (words.count == 0) return true;
    const std::string_view verb = words.first[0];
    const std::size_t args = words.args();
    if (verb == "wait") {
        std::uint64_t d = 0;
        if (args != 1 || !parse_duration(words.arg(0), d))
            return fail("wait takes a duration like 250ms or 2s");
        t += d;
    } else if (verb == "move") {
        int x = 0, y = 0;
        std::string why_not = "takes X Y";
        if (args != 2 || !parse_position(words.arg(0), words.arg(1), x, y, why_not))
            return fail("move " + why_not);
        ScriptEvent e = event(t, ScriptEvent::Kind::move);
        e.x = x;
        e.y = y;
        add(e);
    } else if (verb == "press" || verb == "release") {
        std::uint16_t b = 0;
        if (args != 1 || !parse_button(words.arg(0), b))
            return fail(std::string(verb) + " takes left, right or middle");
        ScriptEvent e =
            event(t, verb == "press" ? ScriptEvent::Kind::press : ScriptEvent::Kind::release);
        e.button = b;
        add(e);
    } else if (verb == "click") {
        std::uint16_t b = 0;
        if ((args != 1 && args != 3) || !parse_button(words.arg(0), b) || b == middle_button)
            return fail("click takes left or right, and optionally X Y");
        if (args == 3) {
            int x = 0, y = 0;
            std::string why_not;
            if (!parse_position(words.arg(1), words.arg(2), x, y, why_not))
                return fail("click " + why_not);
            ScriptEvent e = event(t, ScriptEvent::Kind::move);
            e.x = x;
            e.y = y;
            add(e);
        }
        ScriptEvent p = event(t, ScriptEvent::Kind::press);
        p.button = b;
        add(p);
        ScriptEvent r = event(t + click_hold, ScriptEvent::Kind::release);
        r.button = b;
        add(r);
        t += click_hold + click_gap;
    } else if (verb == "key") {
        const PcKey* key = nullptr;
        Modifiers mods;
        int count = 1;
        std::string name;
        if (args == 0 || args > 2) return fail("key takes a key name and optionally a count");
        if (!parse_key_name(words.arg(0), key, mods, name))
            return fail("unknown key '" + quote(name) + "' (the keys: " + key_names + ")");
        if (args == 2 && !parse_int(words.arg(1), 1, 100000, count))
            return fail("key takes a key name and optionally a count from 1 to 100000");
        tap(*key, mods, static_cast<std::uint32_t>(count));
    } else if (verb == "type") {
        std::string_view text = line.substr(line.find("type") + 4);
        const auto first = text.find_first_not_of(" \t");
        text = first == std::string_view::npos ? std::string_view{} : text.substr(first);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        if (text.empty()) return fail("type takes a text");
        for (const char c : text)
            if (!key_for_character(c)) return fail("type cannot type '" + quote({&c, 1}) + "'");
        out.typed = text;
        out.typed_clock = t;
        t += text.size() * (tap_hold + tap_gap);
    } else if (verb == "filter") {
        const std::string_view colour = args == 1 ? words.arg(0) : std::string_view{};
        if (args != 1 ||
            (colour != "none" && colour != "red" && colour != "green" && colour != "blue"))
            return fail("filter takes none, red, green or blue");
        ScriptEvent e = event(t, ScriptEvent::Kind::filter);
        e.text = colour;
        add(e);
    } else if (verb == "screenshot") {
        if (args != 1) return fail("screenshot takes a file name");
        // A screenshot is a PNG, so its name says so.
        if (!ends_with_png(words.arg(0)))
            return fail("screenshot takes a file name ending in .png");
        ScriptEvent e = event(t, ScriptEvent::Kind::screenshot);
        e.text = words.arg(0);
        add(e);
    } else {
        return fail("unknown command '" + quote(verb) + "'");
    }
    return true;
}

// The line at `at` (without its newline), and where the next one starts.
std::string_view line_at(const std::string& text, std::size_t& at)
{
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    const std::string_view line(text.data() + at, end - at);
    at = end == text.size() ? end : end + 1;
    return line;
}

// A `type` line's character as the key event that taps it.
ScriptEvent typed_key(char c, std::uint64_t clock)
{
    const auto k = key_for_character(c);
    Modifiers mods;
    mods.shift = k->second;
    ScriptEvent e;
    e.clock = clock;
    e.kind = ScriptEvent::Kind::key;
    const auto bios = bios_key_for(*k->first, mods, true);
    e.key_dropped = !bios;
    if (bios) e.key = *bios;
    return e;
}

}  // namespace

ScriptEvents::ScriptEvents(Script script)
    : script_(std::move(script)), line_clock_(script_.start_clock)
{
    load();
}

void ScriptEvents::load()
{
    have_step_ = false;
    typed_ = {};
    if (!script_.text) return;
    const std::string& text = *script_.text;
    LineEffect effect;
    effect.steps.swap(spare_steps_);  // the room of the steps before, to fill again
    std::string why;
    while (at_ < text.size()) {
        // The text was checked whole, so every line reads.
        if (!read_line(line_at(text, at_), line_clock_, effect, why)) return;
        if (!effect.steps.empty()) {
            steps_.swap(effect.steps);
            spare_steps_.swap(effect.steps);
            step_ = 0;
            repeat_ = 0;
            have_step_ = true;
            return;
        }
        if (!effect.typed.empty()) {
            typed_ = effect.typed;
            typed_clock_ = effect.typed_clock;
            return;
        }
    }
}

std::uint64_t ScriptEvents::next_clock() const
{
    if (have_step_) {
        const ScriptStep& s = steps_[step_];
        return s.first.clock + repeat_ * s.every;
    }
    if (!typed_.empty()) return typed_clock_;
    return UINT64_MAX;
}

ScriptEvent ScriptEvents::next()
{
    if (!have_step_) {
        ScriptEvent e = typed_key(typed_.front(), typed_clock_);
        typed_.remove_prefix(1);
        typed_clock_ += tap_hold + tap_gap;
        if (typed_.empty()) load();
        return e;
    }
    const ScriptStep& s = steps_[step_];
    ScriptEvent e = s.first;
    e.clock += repeat_ * s.every;
    if (++repeat_ == s.count) {
        repeat_ = 0;
        if (++step_ == steps_.size()) load();
    }
    return e;
}

bool parse_script(std::string text, Script& out, std::string* error)
{
    out = Script{};
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::uint64_t t = 0, events = 0;
    std::size_t at = 0;
    int number = 0;
    LineEffect effect;
    std::string why;
    auto fail = [&](const std::string& reason) {
        if (error) *error = "line " + std::to_string(number) + ": " + printable(reason);
        return false;
    };
    while (at < text.size()) {
        if (t > max_script_clock) return fail("the script runs too long");
        ++number;
        if (!read_line(line_at(text, at), t, effect, why)) return fail(why);
        for (const ScriptStep& step : effect.steps) events += step.count;
        events += effect.typed.size();
    }
    if (t > max_script_clock) return fail("the script runs too long");
    out.text = std::make_shared<const std::string>(std::move(text));
    out.end_clock = t;
    out.event_count = events;
    return true;
}

bool load_script(const std::string& path, Script& out, std::string* error)
{
    auto cannot = [&](const std::string& why) {
        if (error) *error = "cannot read the script: " + why;
        return false;
    };
    // Opened without blocking, so that a FIFO nobody writes to yet is waited for below, where
    // the wait is bounded and a stop signal ends it.
    // "-" is standard input, read to its end (and left open).
    const bool from_stdin = path == "-";
    const int fd =
        from_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return cannot(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd != STDIN_FILENO) ::close(fd);
        }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return cannot(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return cannot(std::strerror(EISDIR));
    // A script is text a person writes; an endless input (/dev/zero, a
    // stream that never ends) is refused at a bound instead of read until memory runs out.
    constexpr std::size_t max_script_bytes = 64u << 20;
    std::string all;
    if (S_ISREG(st.st_mode))
        all.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(std::uint64_t(st.st_size), max_script_bytes) + 1));
    char buffer[65536];
    // A stream that gives nothing for this long has stalled (as a live camera's does).
    constexpr auto stall = std::chrono::seconds(15);
    auto until = std::chrono::steady_clock::now() + stall;
    const bool regular = S_ISREG(st.st_mode);  // always ready: read without waiting
    for (;;) {
        if (stop_requested()) return cannot("stopped");
        pollfd p = {fd, POLLIN, 0};
        const int r = regular ? 1 : ::poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) return cannot(std::strerror(errno));
        if (r <= 0) {
            if (std::chrono::steady_clock::now() >= until)
                return cannot("nothing came for " + std::to_string(stall.count()) + " s");
            continue;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return cannot(std::strerror(errno));
        if (n == 0) break;
        if (all.size() + std::size_t(n) > max_script_bytes)
            return cannot("it is larger than 64 MiB");
        // Grown in steps, never past the bound, so that reading costs at most twice the text.
        if (all.capacity() < all.size() + std::size_t(n))
            all.reserve(std::min(max_script_bytes, 2 * (all.size() + std::size_t(n))));
        all.append(buffer, std::size_t(n));
        until = std::chrono::steady_clock::now() + stall;
    }
    return parse_script(std::move(all), out, error);
}
