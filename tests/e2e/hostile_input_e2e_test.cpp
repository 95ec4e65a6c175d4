// Hostile inputs at the command line: what frameget says about a bad script or camera
// reaches the terminal with control bytes escaped; a script may start with a byte order mark.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_frameget.h"

namespace {

void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every case's message is one line whose bytes are all printable; the escaped text shows.
TEST(HostileInputE2E, MessagesQuotingAnInputEscapeItsControlBytes)
{
    ScratchDir dir;
    write_bytes(dir / "title.y4m", "YUV4MPEG2 W\x1b]0;owned\x07 H2 F25:1\n");
    write_bytes(dir / "nul.y4m", std::string("YUV4MPEG2 W4 H4 C4\0"
                                             "20\n",
                                             23));
    write_bytes(dir / "esc.txt", "wait 1ms\nkey \x1b[2J\n");
    write_bytes(dir / "ok.txt", "wait 1ms\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string shown;  // a part of the message, as it must appear
    };
    const std::vector<Case> cases = {
        {{"--source=y4m:title.y4m"}, 66, "bad frame size W\\x1b]0;owned\\x07"},
        {{"--source=y4m:nul.y4m"}, 66, "unsupported colour space C4\\x0020"},
        {{"--source=image:no\x1b[2Jfile.png"}, 66, "image:no\\x1b[2Jfile.png"},
        {{"--script=esc.txt"}, 64, "unknown key '\\x1b[2J'"},
        {{"--script=no\x1b[2J.txt"}, 64, "no\\x1b[2J.txt"},
        {{"--\x1b[2J"}, 64, "unknown option '--\\x1b[2J'"},
        {{"--data-dir=no\x1b[2Jdir"}, 66, "--data-dir no\\x1b[2Jdir"},
        {{"--source=bogus\x1b[2J"}, 64, "unknown source 'bogus\\x1b[2J'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--data-dir=" FRAMEGET_DATA_DIR};
        if (c.args[0].rfind("--script", 0) != 0) args.push_back("--script=ok.txt");
        args.insert(args.end(), c.args.begin(), c.args.end());
        const FramegetRun run = run_frameget(dir, args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.shown), std::string::npos) << run.stderr_text;
        for (std::size_t i = 0; i + 1 < run.stderr_text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(run.stderr_text[i]);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F)
                << c.args[0] << ": byte " << int(byte) << " at " << i << " of " << run.stderr_text;
        }
    }
}

TEST(HostileInputE2E, AScriptWithAByteOrderMarkRuns)
{
    ScratchDir dir;
    const FramegetRun run = run_frameget_script(
        dir, "\xEF\xBB\xBFwait 300ms\nscreenshot menu.png\nwait 100ms\n", {"--source=none"});
    EXPECT_EQ(run.status, 75) << run.stderr_text;
    EXPECT_TRUE(std::filesystem::exists(dir / "menu.png"));
}

}  // namespace
