// The script language: commands, their machine times, and bad lines with their numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script.h"
#include "platform/machine/clock.h"
#include "platform/mouse.h"

namespace {

using Kind = ScriptEvent::Kind;

// Every event of the script, in the order the player takes them.
std::vector<ScriptEvent> events_of(const Script& s)
{
    std::vector<ScriptEvent> all;
    for (ScriptEvents events(s); !events.done();) all.push_back(events.next());
    return all;
}

TEST(Script, CommandsBecomeTimedEvents)
{
    Script s;
    std::string error;
    ASSERT_TRUE(parse_script("# a comment\n"
                             "wait 250ms\n"
                             "move 10 20   # trailing comment\n"
                             "click left 30 40\n"
                             "key esc 2\n"
                             "type Ab\n"
                             "filter red\n"
                             "screenshot out.png\n"
                             "press right\nwait 1.5s\nrelease right\n",
                             s, &error))
        << error;
    const std::vector<ScriptEvent> events = events_of(s);
    std::uint64_t t = clocks_from_ms(250);
    ASSERT_EQ(events.size(), 12u);
    EXPECT_EQ(events[0].kind, Kind::move);
    EXPECT_EQ(events[0].clock, t);
    EXPECT_EQ(events[1].kind, Kind::move);  // the click's move
    EXPECT_EQ(events[1].x, 30);
    EXPECT_EQ(events[2].kind, Kind::press);
    EXPECT_EQ(events[2].button, left_button);
    EXPECT_EQ(events[3].kind, Kind::release);
    EXPECT_EQ(events[3].clock - t, clocks_from_ms(50));
    t = events[2].clock + clocks_from_ms(50) * 2;
    EXPECT_EQ(events[4].kind, Kind::key);
    EXPECT_EQ(events[4].clock, t);
    EXPECT_EQ(events[4].key.scan_code, 0x01);
    EXPECT_EQ(events[5].clock - events[4].clock, clocks_from_ms(20) * 2);
    EXPECT_EQ(events[6].key.character, 'A') << "type uses Shift for capitals";
    EXPECT_EQ(events[6].key.scan_code, 0x1E);
    EXPECT_EQ(events[7].key.character, 'b');
    EXPECT_EQ(events[8].kind, Kind::filter);
    EXPECT_EQ(events[8].text, "red");
    EXPECT_EQ(events[9].kind, Kind::screenshot);
    EXPECT_EQ(events[10].kind, Kind::press);
    EXPECT_EQ(events[11].kind, Kind::release);
    EXPECT_EQ(events[11].clock - events[10].clock, clocks_from_ms(1500));
    EXPECT_EQ(s.end_clock, events[11].clock);
}

TEST(Script, KeysWithModifiers)
{
    struct Case {
        const char* line;
        std::uint8_t scan, character;
        bool dropped;
    };
    const Case cases[] = {
        {"key c", 0x2E, 'c', false},
        {"key shift+c", 0x2E, 'C', false},
        {"key alt+c", 0x2E, 0, false},
        {"key ctrl+c", 0x2E, 0x03, false},
        {"key up", 0x48, 0, false},
        {"key delete", 0x53, 0, false},
        {"key kp_plus", 0x4E, '+', false},
        {"key kp_minus", 0x4A, '-', false},
        {"key minus", 0x0C, '-', false},
        {"key equals", 0x0D, '=', false},
        {"key enter", 0x1C, 0x0D, false},
        {"key backspace", 0x0E, 0x08, false},
        {"key f1", 0x3B, 0, false},
        {"key alt+f1", 0x68, 0, false},
        {"key shift+f1", 0x54, 0, false},
        {"key ctrl+f1", 0x5E, 0, false},
        {"key shift+f10", 0x5D, 0, false},
        {"key ctrl+f10", 0x67, 0, false},
        {"key alt+f10", 0x71, 0, false},
        {"key f12", 0, 0, true},
        {"key ctrl+1", 0, 0, true},
        {"key kp_period", 0x53, '.', false},
        {"key shift+kp_period", 0x53, 0, false},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        ASSERT_TRUE(parse_script(c.line, s, &error)) << c.line << ": " << error;
        const std::vector<ScriptEvent> events = events_of(s);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].key_dropped, c.dropped) << c.line;
        if (c.dropped) continue;
        EXPECT_EQ(events[0].key.scan_code, c.scan) << c.line;
        EXPECT_EQ(events[0].key.character, c.character) << c.line;
    }
}

TEST(Script, EveryDocumentedKeyNameTypesAKey)
{
    std::vector<std::string> names = {"esc",  "enter", "space", "backspace", "delete",   "up",
                                      "down", "left",  "right", "kp_plus",   "kp_minus", "minus"};
    for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (int f = 1; f <= 12; ++f) names.push_back("f" + std::to_string(f));
    for (const std::string& name : names) {
        for (const char* prefix : {"", "alt+", "shift+", "ctrl+"}) {
            const std::string line = "key " + std::string(prefix) + name;
            Script s;
            std::string error;
            ASSERT_TRUE(parse_script(line, s, &error)) << line << ": " << error;
            const std::vector<ScriptEvent> events = events_of(s);
            ASSERT_EQ(events.size(), 1u) << line;
        }
        Script plain;
        ASSERT_TRUE(parse_script("key " + name, plain, nullptr));
        // F11 and F12 exist only for the enhanced BIOS functions; the rest reach the buffer.
        EXPECT_EQ(events_of(plain)[0].key_dropped, name == "f11" || name == "f12") << name;
    }
}

TEST(Script, BadLinesNameTheirNumber)
{
    const char* bad[] = {"wait", "wait 10", "wait -5ms", "move 1", "move a b", "press up",
                         "click middle", "key", "key nosuchkey", "key esc zero", "type",
                         "filter purple", "screenshot", "jump 3", "click left 1",
                         // durations that are no number of clocks: not finite, or past any run
                         "wait infs", "wait nanms", "wait 1e300s", "wait 1e18ms",
                         // more words than the command takes, however many
                         "wait 1s 2s", "move 1 2 3", "press left right", "click left 1 2 3",
                         "click left 1 2 3 4 5 6 7 8", "key esc 2 3", "filter red green",
                         "screenshot a.png b.png"};
    for (const char* line : bad) {
        Script s;
        std::string error;
        const std::string text = std::string("wait 1ms\n\n") + line + "\n";
        EXPECT_FALSE(parse_script(text, s, &error)) << line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << line << " -> " << error;
    }
}

// A bad line says what was wrong and what would work.
TEST(Script, BadLinesSayTheRangeOrTheNameThatWasWrong)
{
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"move 320 0", "move 320 0 is off the screen (X from 0 to 319, Y from 0 to 199)"},
        {"move 0 200", "move 0 200 is off the screen (X from 0 to 319, Y from 0 to 199)"},
        {"move -1 5", "move -1 5 is off the screen"},
        {"move 99999999999 5", "is off the screen"},
        {"click left 10 400", "click 10 400 is off the screen (X from 0 to 319, Y from 0 to 199)"},
        {"move 1.5 2", "move takes X Y, whole numbers"},
        {"key enterr", "unknown key 'enterr' (the keys: esc enter space"},
        {"key shift+alt+enterr 3", "unknown key 'enterr'"},
        {"key esc 0", "a count from 1 to 100000"},
        {"screenshot shot.txt", "screenshot takes a file name ending in .png"},
        {"screenshot shot.png.gz", "ending in .png"},
        {"screenshot .png", "ending in .png"},
    };
    for (const auto& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(parse_script(c.line, s, &error)) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
    }
    // The corners of the screen are on it.
    Script s;
    EXPECT_TRUE(parse_script("move 0 0\nmove 319 199\nclick right 319 199\n", s, nullptr));
    EXPECT_TRUE(
        parse_script("screenshot a.png\nscreenshot B.PNG\nscreenshot d/c.Png\n", s, nullptr));
    // Words are split at any run of white space, before and after too.
    EXPECT_TRUE(parse_script("  click\tleft  10 \t 20  \n\tkey\tesc   2\t\n", s, nullptr));
    EXPECT_EQ(s.event_count, 3u + 2u);
}

// A repeated key is made only when it is reached: 2,500 lines of 100,000 taps (a 32 KB file
// that once took gigabytes) are counted, not kept, and the taps come out in order, one every
// 40 ms, line after line.
TEST(Script, RepeatsCostOneStepAndAreMadeWhenReached)
{
    std::string text;
    for (int i = 0; i < 2500; ++i) text += "key a 100000\n";
    text += "key b\n";
    Script s;
    std::string error;
    ASSERT_TRUE(parse_script(text, s, &error)) << error;
    EXPECT_EQ(s.event_count, 2500ull * 100000 + 1);
    const std::uint64_t tap = clocks_from_ms(20) * 2;  // held 20 ms, 20 ms before the next
    EXPECT_EQ(s.end_clock, (2500ull * 100000 + 1) * tap);

    ScriptEvents events(s);
    for (std::uint64_t i = 0; i < 200005; ++i) {
        ASSERT_EQ(events.next_clock(), i * tap) << i;
        const ScriptEvent e = events.next();
        ASSERT_EQ(e.clock, i * tap) << i;
        ASSERT_EQ(e.key.character, 'a') << i;
    }

    Script last;
    ASSERT_TRUE(parse_script("key a 3\nkey b\n", last, &error));
    ScriptEvents few(last);
    std::string keys;
    while (!few.done()) keys += static_cast<char>(few.next().key.character);
    EXPECT_EQ(keys, "aaab");
    EXPECT_EQ(few.next_clock(), UINT64_MAX);
}

// Waits add up to no clock the run cannot reach: a script whose total would pass 2^62
// clocks is a bad line, not a wrapped clock.
TEST(Script, AScriptThatRunsPastAnyClockIsABadLine)
{
    std::string text;
    const int lines = 3'900'000;  // 1e6 s each: past 2^62 clocks at line 3,875,000 or so
    text.reserve(lines * 10);
    for (int i = 0; i < lines; ++i) text += "wait 1e6s\n";
    Script s;
    std::string error;
    EXPECT_FALSE(parse_script(text, s, &error));
    EXPECT_NE(error.find("the script runs too long"), std::string::npos) << error;
}

TEST(Script, AByteOrderMarkAtTheStartIsSkipped)
{
    Script s;
    std::string error;
    ASSERT_TRUE(parse_script("\xEF\xBB\xBFkey esc\r\nwait 1ms\r\n", s, &error)) << error;
    const std::vector<ScriptEvent> events = events_of(s);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.scan_code, 0x01);
    // Anywhere else it is text like any other: not a command.
    EXPECT_FALSE(parse_script("key esc\n\xEF\xBB\xBFkey esc\n", s, &error));
    EXPECT_EQ(error.rfind("line 2: unknown command", 0), 0u) << error;
}

// What a bad line quotes from the script reaches the terminal with its control bytes
// escaped, a NUL included.
TEST(Script, BadLinesQuoteTheirTextWithControlBytesEscaped)
{
    struct Case {
        std::string line, message;
    };
    const Case cases[] = {
        {"jump\x1b]0;owned\x07", "line 1: unknown command 'jump\\x1b]0;owned\\x07'"},
        {std::string("ju\0mp", 5), "line 1: unknown command 'ju\\x00mp'"},
        {"type ab\x1b[2J", "line 1: type cannot type '\\x1b'"},
        {"\x9b"
         "2J",
         "line 1: unknown command '\\x9b2J'"},
        {"caf\xc3\xa9", "line 1: unknown command 'caf\xc3\xa9'"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(parse_script(c.line, s, &error));
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
