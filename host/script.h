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

struct Script {
    std::vector<ScriptEvent> events;  // in time order
    std::uint64_t end_clock = 0;      // when the last line has taken effect
};

// Parses the script text; on a bad line returns false with "line N: reason".
bool parse_script(const std::string& text, Script& out, std::string* error);
bool load_script(const std::string& path, Script& out, std::string* error);
