// tests/fuzz/fuzz_script_parser.cpp — any bytes as a script: it parses, or fails naming a
// line; and its events, made lazily, are those of a reference that parses each line on its
// own and shifts its events by the time the lines before it took: the same events in the
// same order at the same clocks, never going back in time, and the same end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/script.h"

namespace {

constexpr std::uint64_t events_compared = 20'000;  // past these, only the counts are
constexpr std::uint64_t clock_limit = std::uint64_t{1} << 62;

bool same(const ScriptEvent& a, const ScriptEvent& b)
{
    return a.clock == b.clock && a.kind == b.kind && a.x == b.x && a.y == b.y &&
           a.button == b.button && a.key.scan_code == b.key.scan_code &&
           a.key.character == b.key.character && a.key_dropped == b.key_dropped && a.text == b.text;
}

// The lines as the parser reads them: split at each newline, no empty line after the last.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Script whole;
    std::string error;
    const bool parsed = parse_script(text, whole, &error);
    if (!parsed && error.rfind("line ", 0) != 0) std::abort();

    // The reference: each line alone. A byte order mark is skipped only at the very start,
    // so a later line that begins with one keeps it behind a space.
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<std::string> lines = lines_of(text.rfind(bom, 0) == 0 ? text.substr(3) : text);
    std::vector<Script> parts(lines.size());
    std::uint64_t offset = 0;
    std::size_t failed_at = lines.size();
    std::string part_error;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(bom, 0) == 0) lines[i] = " " + lines[i];
        if (!parse_script(std::move(lines[i]), parts[i], &part_error)) {
            failed_at = i;
            break;
        }
        parts[i].start_clock = offset;
        offset += parts[i].end_clock;
        if (offset > clock_limit) return 0;  // the whole script is refused for its length
    }
    if (!parsed) {
        if (error.find("the script runs too long") != std::string::npos) return 0;
        // The same line fails, for the same reason.
        const std::string want = "line " + std::to_string(failed_at + 1) + ": ";
        if (failed_at == lines.size() || error.rfind(want, 0) != 0 ||
            error.substr(want.size()) != part_error.substr(part_error.find(": ") + 2))
            std::abort();
        return 0;
    }
    if (failed_at != lines.size() || whole.end_clock != offset) std::abort();

    std::uint64_t expected = 0;
    for (const Script& p : parts) expected += p.event_count;
    if (whole.event_count != expected) std::abort();

    ScriptEvents events(whole);
    std::uint64_t compared = 0, last_clock = 0;
    for (const Script& p : parts) {
        for (ScriptEvents ref(p); !ref.done() && compared < events_compared; ++compared) {
            if (events.done()) std::abort();
            const std::uint64_t next = events.next_clock();
            const ScriptEvent e = events.next();
            if (next != e.clock || e.clock < last_clock || e.clock > whole.end_clock ||
                !same(e, ref.next()))
                std::abort();
            last_clock = e.clock;
        }
    }
    if (compared < events_compared && !events.done()) std::abort();
    return 0;
}
