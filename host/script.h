// host/script.h — input scripts: one command a line, turned into timed input events.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

// One event as written, and its repeats: `count` events in all, `every` clocks apart.
struct ScriptStep {
    ScriptEvent first;
    std::uint32_t count = 1;
    std::uint64_t every = 0;
};

// A checked script. Its events are not kept: they are made from its text as they are played,
// so a script costs little more than its text, however many events its lines make.
struct Script {
    std::shared_ptr<const std::string> text;  // without a byte order mark
    std::uint64_t start_clock = 0;            // the machine time at which its first line starts
    std::uint64_t end_clock = 0;              // when the last line has taken effect, from the start
    std::uint64_t event_count = 0;            // the events its lines make, repeats counted
};

// A script's events in time order, each made from its line only when it is reached.
class ScriptEvents {
public:
    explicit ScriptEvents(Script script);
    bool done() const { return !have_step_ && typed_.empty(); }
    // The clock of the next event; UINT64_MAX when there is none.
    std::uint64_t next_clock() const;
    // The next event, with its clock; only when not done().
    ScriptEvent next();
    std::uint64_t end_clock() const { return script_.start_clock + script_.end_clock; }

private:
    void load();  // the steps of the next line that makes events, or done()

    Script script_;
    std::size_t at_ = 0;                   // where the next line starts in the text
    std::uint64_t line_clock_ = 0;         // when that line starts
    std::vector<ScriptStep> steps_;        // the current line's steps (a `type` line's are typed_)
    std::vector<ScriptStep> spare_steps_;  // the steps before, kept for their room
    std::size_t step_ = 0;
    std::uint32_t repeat_ = 0;
    bool have_step_ = false;
    std::string_view typed_;  // the rest of a `type` line's characters, one tap each
    std::uint64_t typed_clock_ = 0;
};

// Checks the script text whole, so that a bad line is told before the run: on a bad line
// returns false with "line N: reason". A UTF-8 byte order mark at the start is skipped.
bool parse_script(std::string text, Script& out, std::string* error);
// load_script reads the file at path, or standard input for "-".
bool load_script(const std::string& path, Script& out, std::string* error);
