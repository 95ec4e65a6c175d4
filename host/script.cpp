// host/script.cpp — the script language: wait, move, press, release, click, key, type,
// filter, screenshot. Taps and clicks take machine time as a person's would.
#include "host/script.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/pc_keys.h"
#include "platform/machine/clock.h"
#include "platform/machine/printable.h"
#include "platform/mouse.h"

namespace {

bool ends_with_png(const std::string& name)
{
    if (name.size() <= 4) return false;
    std::string ext = name.substr(name.size() - 4);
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

bool parse_duration(const std::string& word, std::uint64_t& clocks)
{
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

bool parse_int(const std::string& word, int min, int max, int& out)
{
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

bool parse_button(const std::string& word, std::uint16_t& button)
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
bool parse_position(const std::string& xs, const std::string& ys, int& x, int& y, std::string& why)
{
    auto integer = [](const std::string& w) {
        const std::size_t digits = w.size() > 1 && w[0] == '-' ? 1 : 0;
        return w.size() > digits && w.find_first_not_of("0123456789", digits) == std::string::npos;
    };
    if (!integer(xs) || !integer(ys)) {
        why = "takes X Y, whole numbers";
        return false;
    }
    int ax = 0, ay = 0;
    if (!parse_int(xs, 0, screen_x_max, ax) || !parse_int(ys, 0, screen_y_max, ay)) {
        why = xs + " " + ys + " is off the screen (" + screen_range + ")";
        return false;
    }
    x = ax;
    y = ay;
    return true;
}

// "alt+shift+c" -> the key c with Alt and Shift; the name left after the prefixes in rest.
bool parse_key_name(const std::string& word, const PcKey*& key, Modifiers& mods, std::string& rest)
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

std::uint64_t ScriptEvents::next_clock() const
{
    if (done()) return UINT64_MAX;
    const ScriptStep& s = script_.steps[step_];
    return s.first.clock + repeat_ * s.every;
}

ScriptEvent ScriptEvents::next()
{
    const ScriptStep& s = script_.steps[step_];
    ScriptEvent e = s.first;
    e.clock += repeat_ * s.every;
    if (++repeat_ == s.count) {
        ++step_;
        repeat_ = 0;
    }
    return e;
}

bool parse_script(const std::string& text, Script& out, std::string* error)
{
    out = Script{};
    std::uint64_t t = 0;
    std::istringstream lines(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + printable(why);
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
    while (std::getline(lines, line)) {
        if (t > max_script_clock) return fail("the script runs too long");
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string verb;
        if (!(words >> verb)) continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (verb == "wait") {
            std::uint64_t d = 0;
            if (args.size() != 1 || !parse_duration(args[0], d))
                return fail("wait takes a duration like 250ms or 2s");
            t += d;
        } else if (verb == "move") {
            int x = 0, y = 0;
            std::string why = "takes X Y";
            if (args.size() != 2 || !parse_position(args[0], args[1], x, y, why))
                return fail("move " + why);
            {
                ScriptEvent e = event(t, ScriptEvent::Kind::move);
                e.x = x;
                e.y = y;
                add(e);
            }
        } else if (verb == "press" || verb == "release") {
            std::uint16_t b = 0;
            if (args.size() != 1 || !parse_button(args[0], b))
                return fail(verb + " takes left, right or middle");
            ScriptEvent e =
                event(t, verb == "press" ? ScriptEvent::Kind::press : ScriptEvent::Kind::release);
            e.button = b;
            add(e);
        } else if (verb == "click") {
            std::uint16_t b = 0;
            if ((args.size() != 1 && args.size() != 3) || !parse_button(args[0], b) ||
                b == middle_button)
                return fail("click takes left or right, and optionally X Y");
            if (args.size() == 3) {
                int x = 0, y = 0;
                std::string why;
                if (!parse_position(args[1], args[2], x, y, why)) return fail("click " + why);
                {
                    ScriptEvent e = event(t, ScriptEvent::Kind::move);
                    e.x = x;
                    e.y = y;
                    add(e);
                }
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
            if (args.empty() || args.size() > 2)
                return fail("key takes a key name and optionally a count");
            if (!parse_key_name(args[0], key, mods, name))
                return fail("unknown key '" + name + "' (the keys: " + key_names + ")");
            if (args.size() == 2 && !parse_int(args[1], 1, 100000, count))
                return fail("key takes a key name and optionally a count from 1 to 100000");
            tap(*key, mods, static_cast<std::uint32_t>(count));
        } else if (verb == "type") {
            const auto start = line.find("type") + 4;
            std::string text_arg = line.substr(start);
            const auto first = text_arg.find_first_not_of(" \t");
            text_arg = first == std::string::npos ? "" : text_arg.substr(first);
            while (!text_arg.empty() &&
                   (text_arg.back() == ' ' || text_arg.back() == '\t' || text_arg.back() == '\r'))
                text_arg.pop_back();
            if (text_arg.empty()) return fail("type takes a text");
            for (char c : text_arg) {
                const auto k = key_for_character(c);
                if (!k) return fail(std::string("type cannot type '") + c + "'");
                Modifiers mods;
                mods.shift = k->second;
                tap(*k->first, mods, 1);
            }
        } else if (verb == "filter") {
            if (args.size() != 1 ||
                (args[0] != "none" && args[0] != "red" && args[0] != "green" && args[0] != "blue"))
                return fail("filter takes none, red, green or blue");
            ScriptEvent e = event(t, ScriptEvent::Kind::filter);
            e.text = args[0];
            add(e);
        } else if (verb == "screenshot") {
            if (args.size() != 1) return fail("screenshot takes a file name");
            // A screenshot is a PNG, so its name says so.
            if (!ends_with_png(args[0])) return fail("screenshot takes a file name ending in .png");
            ScriptEvent e = event(t, ScriptEvent::Kind::screenshot);
            e.text = args[0];
            add(e);
        } else {
            return fail("unknown command '" + verb + "'");
        }
    }
    if (t > max_script_clock) return fail("the script runs too long");
    out.end_clock = t;
    return true;
}

bool load_script(const std::string& path, Script& out, std::string* error)
{
    auto cannot = [&](int err) {
        if (error) *error = std::string("cannot read the script: ") + std::strerror(err);
        return false;
    };
    // "-" is standard input, read to its end.
    const bool from_stdin = path == "-";
    std::FILE* in = from_stdin ? stdin : std::fopen(path.c_str(), "rbe");
    if (!in) return cannot(errno);
    auto close_in = [&] {
        if (!from_stdin) std::fclose(in);
    };
    struct stat st {};
    if (::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
        close_in();
        return cannot(EISDIR);
    }
    // A script is text a person writes; an endless input (/dev/zero, a
    // stream that never ends) is refused at a bound instead of read until memory runs out.
    constexpr std::size_t max_script_bytes = 64u << 20;
    std::string all;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        all.append(buffer, n);
        if (all.size() > max_script_bytes) {
            close_in();
            if (error) *error = "cannot read the script: it is larger than 64 MiB";
            return false;
        }
    }
    const bool failed = std::ferror(in);
    const int err = errno;
    close_in();
    if (failed) return cannot(err);
    return parse_script(all, out, error);
}
