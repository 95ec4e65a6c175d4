// The script language: commands, their machine times, and bad lines with their numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script.h"
#include "platform/machine/clock.h"
#include "platform/mouse.h"

namespace {

using Kind = ScriptEvent::Kind;

TEST(ScriptTest, CommandsBecomeTimedEvents)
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
    std::uint64_t t = clocks_from_ms(250);
    ASSERT_EQ(s.events.size(), 12u);
    EXPECT_EQ(s.events[0].kind, Kind::move);
    EXPECT_EQ(s.events[0].clock, t);
    EXPECT_EQ(s.events[1].kind, Kind::move);  // the click's move
    EXPECT_EQ(s.events[1].x, 30);
    EXPECT_EQ(s.events[2].kind, Kind::press);
    EXPECT_EQ(s.events[2].button, left_button);
    EXPECT_EQ(s.events[3].kind, Kind::release);
    EXPECT_EQ(s.events[3].clock - t, clocks_from_ms(50));
    t = s.events[2].clock + clocks_from_ms(50) * 2;
    EXPECT_EQ(s.events[4].kind, Kind::key);
    EXPECT_EQ(s.events[4].clock, t);
    EXPECT_EQ(s.events[4].key.scan_code, 0x01);
    EXPECT_EQ(s.events[5].clock - s.events[4].clock, clocks_from_ms(20) * 2);
    EXPECT_EQ(s.events[6].key.character, 'A') << "type uses Shift for capitals";
    EXPECT_EQ(s.events[6].key.scan_code, 0x1E);
    EXPECT_EQ(s.events[7].key.character, 'b');
    EXPECT_EQ(s.events[8].kind, Kind::filter);
    EXPECT_EQ(s.events[8].text, "red");
    EXPECT_EQ(s.events[9].kind, Kind::screenshot);
    EXPECT_EQ(s.events[10].kind, Kind::press);
    EXPECT_EQ(s.events[11].kind, Kind::release);
    EXPECT_EQ(s.events[11].clock - s.events[10].clock, clocks_from_ms(1500));
    EXPECT_EQ(s.end_clock, s.events[11].clock);
}

TEST(ScriptTest, KeysWithModifiers)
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
        ASSERT_EQ(s.events.size(), 1u);
        EXPECT_EQ(s.events[0].key_dropped, c.dropped) << c.line;
        if (c.dropped) continue;
        EXPECT_EQ(s.events[0].key.scan_code, c.scan) << c.line;
        EXPECT_EQ(s.events[0].key.character, c.character) << c.line;
    }
}

TEST(ScriptTest, EveryDocumentedKeyNameTypesAKey)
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
            ASSERT_EQ(s.events.size(), 1u) << line;
        }
        Script plain;
        ASSERT_TRUE(parse_script("key " + name, plain, nullptr));
        // F11 and F12 exist only for the enhanced BIOS functions; the rest reach the buffer.
        EXPECT_EQ(plain.events[0].key_dropped, name == "f11" || name == "f12") << name;
    }
}

TEST(ScriptTest, BadLinesNameTheirNumber)
{
    const char* bad[] = {"wait", "wait 10", "wait -5ms", "move 1", "move a b", "press up",
                         "click middle", "key", "key nosuchkey", "key esc zero", "type",
                         "filter purple", "screenshot", "jump 3", "click left 1",
                         // durations that are no number of clocks: not finite, or past any run
                         "wait infs", "wait nanms", "wait 1e300s", "wait 1e18ms"};
    for (const char* line : bad) {
        Script s;
        std::string error;
        const std::string text = std::string("wait 1ms\n\n") + line + "\n";
        EXPECT_FALSE(parse_script(text, s, &error)) << line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << line << " -> " << error;
    }
}

// A bad line says what was wrong and what would work.
TEST(ScriptTest, BadLinesSayTheRangeOrTheNameThatWasWrong)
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
}

}  // namespace
