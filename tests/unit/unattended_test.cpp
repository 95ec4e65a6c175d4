// The parsers of unattended runs: --snap's name and warm-up, the dated -C folder, the camera
// mode checks, and how the command line combines them.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <string>
#include <vector>

#include "host/list_sources.h"
#include "host/options.h"
#include "host/script.h"
#include "host/unattended.h"

namespace {

// The checks return a reason as text, so an empty result means the value was accepted. ok is true
// for the rows where that is expected.
struct CheckCase {
    std::string value;
    bool ok;
};

// Takes the check as a plain function pointer, so one loop serves every kind of value. EXPECT
// rather than ASSERT lets the remaining rows run after a mismatch, and the quotes keep an empty
// value visible in the message.
void expect_checks(const char* what, std::string (*check)(const std::string&),
                   const std::vector<CheckCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(check(c.value).empty(), c.ok) << what << " '" << c.value << "'";
}

// Builds what main would receive: the program's name first, then the arguments, then a null
// pointer that argc does not count. args is taken by value, so inserting the name leaves the
// caller's table alone.
std::optional<Options> parse(std::vector<std::string> args, std::string* error)
{
    args.insert(args.begin(), "frameget");
    std::vector<char*> argv;
    // These pointers refer into the strings of args, so nothing may be added to args from here on;
    // that is why the program's name goes in first.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_options(static_cast<int>(args.size()), argv.data(), error);
}

}  // namespace

TEST(UnattendedChecks, EachValueIsTakenOnlyInItsStrictForm)
{
    // The limit is eight characters: ABCDEFGH passes and ABCDEFGHI does not. The accented letter
    // is two bytes in UTF-8, both outside ASCII.
    expect_checks("snap name", snap_name_error,
                  {{"sunset", true},
                   {"A", true},
                   {"shot_1-2", true},
                   {"ABCDEFGH", true},
                   {"", false},
                   {"ABCDEFGHI", false},
                   {"a.pcx", false},
                   {"a b", false},
                   {"../x", false},
                   {"caf\xc3\xa9", false},
                   {"x;rm", false}});
    // The warm-up is handed to snap_script as text, so a value carrying a line break and a second
    // command, or a comment, must not pass as a duration.
    expect_checks("warm-up", warm_up_error,
                  {{"1s", true},
                   {"250ms", true},
                   {"0s", true},
                   {"1.5s", true},
                   {"", false},
                   {"1", false},
                   {"-1s", false},
                   {"1s\nkey esc", false},
                   {"1s # x", false},
                   {"2h", false}});
    // Each side may have up to five digits, so 99999 is taken and 100000 is not; zero is refused
    // however well formed.
    expect_checks("camera size", camera_size_error,
                  {{"640x480", true},
                   {"1x1", true},
                   {"99999x99999", true},
                   {"640X480", false},
                   {"640x", false},
                   {"x480", false},
                   {"0x480", false},
                   {"640x480x2", false},
                   {"-640x480", false},
                   {"640 x480", false},
                   {"100000x1", false},
                   {"", false}});
    expect_checks("camera format", camera_format_error,
                  {{"mjpeg", true},
                   {"yuyv422", true},
                   {"yuv420p", true},
                   {"h_264", true},
                   {"MJPEG", false},
                   {"mj-peg", false},
                   {"", false},
                   {"a b", false},
                   {"x;y", false},
                   {std::string(33, 'a'), false}});
    // Both form and value count: 0.0 is well formed but refused for being zero, while 0.001 and
    // 1000 pass and 1001 is too high. A decimal point needs digits on both sides.
    expect_checks("camera rate", camera_rate_error,
                  {{"30", true},
                   {"7.5", true},
                   {"1000", true},
                   {"0.001", true},
                   {"0", false},
                   {"0.0", false},
                   {"1001", false},
                   {"30.", false},
                   {".5", false},
                   {"1e3", false},
                   {"-30", false},
                   {"30fps", false},
                   {"", false}});
}

TEST(UnattendedDates, ConversionsAreFilledInAndOthersRefused)
{
    // std::tm counts years from 1900 and both months and days of the year from 0, so 5 January has
    // tm_yday 4, and %j prints it as 005.
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    when.tm_yday = 4;
    when.tm_wday = 1;
    struct Case {
        const char* text;
        const char* want;  // nullptr: refused
    };
    // The text is read from left to right, so in "%%Y" the first two characters become a literal %
    // and the Y stays a plain letter. Conversions that strftime knows, such as %c, %n and %Z, are
    // refused just like the unknown %Q.
    const Case cases[] = {
        {"shots", "shots"}, {"shots/%Y-%m-%d_%H%M%S", "shots/2026-01-05_070809"},
        {"%j", "005"},      {"%F %T", "2026-01-05 07:08:09"},
        {"100%%", "100%"},  {"%%Y", "%Y"},
        {"a%", nullptr},    {"%Q", nullptr},
        {"%c", nullptr},    {"%n", nullptr},
        {"%EY", nullptr},   {"%Z", nullptr},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto got = expand_date(c.text, when, &why);
        if (c.want) {
            // An unexpected refusal puts its reason into the compared string, so the failure
            // message shows why.
            EXPECT_EQ(got.value_or("(refused: " + why + ")"), c.want) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text << " gave " << got.value_or("");
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
}

// The generated script is the script language's own: it parses, waits the warm-up first, and
// types the name given.
TEST(UnattendedSnap, TheScriptParsesAndItsWarmUpComesFirst)
{
    Script quick, slow;
    std::string error;
    ASSERT_TRUE(parse_script(snap_script("sunset", "0s"), quick, &error)) << error;
    ASSERT_TRUE(parse_script(snap_script("sunset", "5s"), slow, &error)) << error;
    ASSERT_GT(quick.event_count, 0u);
    // The timer runs at 1,193,182 clocks a second, so five seconds are 5,965,910 clocks. Comparing
    // two scripts that differ only in warm-up leaves the length of the rest out of the result.
    EXPECT_EQ(slow.end_clock - quick.end_clock, 5 * 1'193'182u);
    ScriptEvents quick_events(quick), slow_events(slow);
    ASSERT_FALSE(quick_events.done());
    ASSERT_FALSE(slow_events.done());
    // The first event must move by the same five seconds. With the wait placed after it, the end
    // clocks would still differ correctly but the first events would coincide.
    EXPECT_EQ(slow_events.next_clock() - quick_events.next_clock(), 5 * 1'193'182u);
}

TEST(UnattendedOptions, CombinationsThatCannotWorkAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        const char* refused;  // part of the reason; nullptr: accepted
    };
    // Standard input can serve only one reader, so a script read from "-" rules out a camera on
    // "-" or "y4m:-", yet is accepted with --headless.
    const Case cases[] = {
        {{"--snap", "sunset"}, nullptr},
        {{"--snap=sunset", "--headless"}, nullptr},
        {{"--snap=sunset", "--warm-up=3s", "-s", "auto"}, nullptr},
        {{"--snap=sunset", "--script=x.txt"}, "do not go together"},
        {{"--snap=sunset", "-s", "none"}, "needs a camera"},
        {{"--warm-up=1s"}, "goes with --snap"},
        {{"--snap=sun.pcx"}, "1 to 8 letters"},
        {{"--headless"}, "needs --script or --snap"},
        {{"--script=-", "-s", "-"}, "standard input"},
        {{"--script=-", "-s", "y4m:-"}, "standard input"},
        {{"--script=-", "--headless"}, nullptr},
        {{"-C", "%Y/%Q"}, "%Q is not a date or time conversion"},
        {{"--camera-size=640x480", "--camera-format=mjpeg", "--camera-rate=30"}, nullptr},
        {{"--camera-format=MJPEG"}, "a-z, 0-9 and _"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto o = parse(c.args, &error);
        // The label holds at most the first two arguments, enough to tell the rows apart in a
        // message.
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        if (!c.refused) {
            EXPECT_TRUE(o) << what << ": " << error;
        } else {
            EXPECT_FALSE(o) << what;
            EXPECT_NE(error.find(c.refused), std::string::npos) << what << ": " << error;
        }
    }
    std::string error;
    // "%%%Y" is a literal % followed by the year. The year comes from the current date, so only
    // its first two digits and the total length are checked; rfind with position 0 matches at the
    // start alone.
    const auto dated = parse({"-C", "shots/%%%Y"}, &error);
    ASSERT_TRUE(dated) << error;
    EXPECT_EQ(dated->directory.rfind("shots/%20", 0), 0u) << dated->directory;
    EXPECT_EQ(dated->directory.size(), std::string("shots/%2026").size());
}

TEST(UnattendedDevices, ModesAreNamedAsFfmpegNamesThemAndListed)
{
    EXPECT_EQ(pixel_format_name(V4L2_PIX_FMT_MJPEG), "mjpeg");
    EXPECT_EQ(pixel_format_name(V4L2_PIX_FMT_YUYV), "yuyv422");
    // A code with no ffmpeg name of its own here comes out as its four characters in lower case.
    EXPECT_EQ(pixel_format_name(v4l2_fourcc('A', 'B', '1', '2')), "ab12");
    CaptureDevice cam{"/dev/video0", "Cam", true, {}};
    // The description holds a raw escape byte. The listing must print it as the four visible
    // characters \x1b, so that a device's text cannot steer the terminal.
    cam.formats = {{"mjpeg", "Motion-JPEG", {"1280x720", "640x480"}},
                   {"yuyv422", "YUYV 4:2:2\x1b", {"from 16x16 to 1920x1080"}}};
    const std::string listed = list_sources_text({cam});
    EXPECT_NE(listed.find("  /dev/video0  Cam\n"
                          "      mjpeg (Motion-JPEG): 1280x720 640x480\n"
                          "      yuyv422 (YUYV 4:2:2\\x1b): from 16x16 to 1920x1080\n"),
              std::string::npos)
        << listed;
}
