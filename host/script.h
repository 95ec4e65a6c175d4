// host/script.h — input scripts: one command a line, turned into timed input events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/keyboard_bios.h"

struct ScriptEvent {
    enum class Kind { move, press, release, key, filter, screenshot };
    std::uint64_t clock = 0;  // machine time, timer clocks after the start of the run
    Kind kind = Kind::move;
    int x = 0, y = 0;          // move
    std::uint16_t button = 0;  // press, release
    BiosKey key{};             // key: what the BIOS buffers
    bool key_dropped = false;  // the combination makes no key (a tap the BIOS ignores)
    std::string text;          // filter name, screenshot path
};

// One event as written, and its repeats: `count` events in all, `every` clocks apart. A
// repeated tap stays one step, so a script costs memory in proportion to its text.
struct ScriptStep {
    ScriptEvent first;
    std::uint32_t count = 1;
    std::uint64_t every = 0;
};

struct Script {
    std::vector<ScriptStep> steps;  // in time order
    std::uint64_t end_clock = 0;    // when the last line has taken effect
};

// A script's events in time order, each repeat made only when it is reached.
class ScriptEvents {
public:
    explicit ScriptEvents(Script script) : script_(std::move(script)) {}
    bool done() const { return step_ == script_.steps.size(); }
    // The clock of the next event; UINT64_MAX when there is none.
    std::uint64_t next_clock() const;
    // The next event, with its clock; only when not done().
    ScriptEvent next();
    std::uint64_t end_clock() const { return script_.end_clock; }

private:
    Script script_;
    std::size_t step_ = 0;
    std::uint32_t repeat_ = 0;
};

// Parses the script text; on a bad line returns false with "line N: reason". A UTF-8 byte
// order mark at the start is skipped.
bool parse_script(const std::string& text, Script& out, std::string* error);
// load_script reads the file at path, or standard input for "-".
bool load_script(const std::string& path, Script& out, std::string* error);
