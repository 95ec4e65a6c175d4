// Text from an input shown on a terminal: control bytes and broken UTF-8 become \xHH.
#include <gtest/gtest.h>

#include <string>

#include "host/list_sources.h"
#include "util/printable.h"

namespace {

TEST(Printable, EscapesControlBytesAndBrokenUtf8Only)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text, with \\ and 'quotes'", "plain text, with \\ and 'quotes'"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n\x7f", "tab\\x09here\\x0d\\x0a\\x7f"},
        {"\x9b"
         "2J",
         "\\x9b2J"},  // a C1 control as one byte
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // ... and written in UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},
        {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"end \xe2\x82", "end \\xe2\\x82"},            // cut short at the end
        {"\xe2\x82 x", "\\xe2\\x82 x"},                // cut short before a space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.in), c.out);
        EXPECT_EQ(printable(printable(c.in)), c.out) << "applied twice";
    }
}

// A capture device's name comes from its driver, its path from the system: both are inputs.
TEST(Printable, ListedSourcesShowDeviceNamesEscaped)
{
    const std::string listed = list_sources_text({{"/dev/video0", "Cam\x1b]0;owned\x07", true},
                                                  {"/dev/vid\x1b"
                                                   "0",
                                                   "", true}});
    EXPECT_NE(listed.find("Cam\\x1b]0;owned\\x07"), std::string::npos) << listed;
    EXPECT_NE(listed.find("/dev/vid\\x1b0"), std::string::npos) << listed;
    EXPECT_EQ(listed.find('\x1b'), std::string::npos);
    EXPECT_EQ(listed.find('\x07'), std::string::npos);
}

}  // namespace

// A long input is cut after about 200 bytes, never inside a character, with its length; a
// short one is only escaped.
TEST(Printable, AnExcerptCutsLongInputsBetweenCharacters)
{
    struct Case {
        std::string in, out;
    };
    const std::string a199(199, 'a');
    const Case cases[] = {
        {"short\x1b", "short\\x1b"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "... (201 bytes)"},
        // "é" is two bytes: cut at 200 it would be split, so it goes whole to the rest.
        {a199 + "\xC3\xA9" + "zz", a199 + "... (203 bytes)"},
        {std::string(300, '\x07'),
         [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "\\x07";
             return s + "... (300 bytes)";
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(printable_excerpt(c.in), c.out) << c.in.size();
}
