// Unattended runs end to end: --snap takes one picture and says where it went, --script -
// reads standard input, -C fills in the date, and a capture device is asked for the mode
// the command line names (a stand-in ffmpeg records what it was asked).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

const std::string data_dir_arg = std::string("--data-dir=") + FRAMEGET_DATA_DIR;

std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string today(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The width and height pcxtoppm reads from a picture, or "" when it cannot.
std::string pcx_size(const fs::path& pcx)
{
    const fs::path ppm = pcx.string() + ".ppm";
    const std::string cmd = "pcxtoppm '" + pcx.string() + "' > '" + ppm.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return "";
    std::ifstream in(ppm);
    std::string magic, w, h;
    in >> magic >> w >> h;
    fs::remove(ppm);
    return magic == "P6" ? w + "x" + h : "";
}

// A folder with a stand-in ffmpeg that writes its arguments, one a line, to args.txt in
// the run's folder, sends one 4 x 4 frame and then waits to be stopped.
std::string recording_ffmpeg(const ScratchDir& dir)
{
    const fs::path bin = dir / "fakebin";
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n"
                                     "printf '%s\\n' \"$@\" > args.txt\n"
                                     "printf 'YUV4MPEG2 W4 H4 F25:1 Cmono\\nFRAME\\n"
                                     "\\200\\200\\200\\200\\200\\200\\200\\200"
                                     "\\200\\200\\200\\200\\200\\200\\200\\200'\n"
                                     "exec sleep 30\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    return bin.string();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// frameget through sh, for what a shell does first (a PATH, a redirection).
FramegetRun run_under_shell(const ScratchDir& dir, const std::string& before,
                            const std::vector<std::string>& args, const std::string& after = "")
{
    std::vector<std::string> sh = {"-c", before + " exec \"$0\" \"$@\" " + after, FRAMEGET_BINARY};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_frameget_at("/bin/sh", dir, sh);
}

}  // namespace

// One command, one picture: the snap saves NAME.PCX, prints its full path on standard
// output and nothing else, and ends with 0; the same snap gives the same bytes, and a
// longer warm-up captures the moving pattern later.
TEST(UnattendedE2E, ASnapSavesOnePictureAndPrintsItsPath)
{
    std::string bytes[3];
    const char* const warm_ups[] = {nullptr, nullptr, "--warm-up=3s"};
    for (int i = 0; i < 3; ++i) {
        ScratchDir dir;
        std::vector<std::string> args = {"--headless", "--snap", "sunset", data_dir_arg};
        if (warm_ups[i]) args.push_back(warm_ups[i]);
        const FramegetRun run = run_frameget(dir, args);
        ASSERT_EQ(run.status, 0) << run.stderr_text;
        EXPECT_EQ(run.stderr_text, "");
        EXPECT_EQ(run.stdout_text, fs::canonical(dir.path()).string() + "/SUNSET.PCX\n");
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"SUNSET.PCX"}));
        bytes[i] = read_file(dir / "SUNSET.PCX");
        if (i == 0 && std::system("command -v pcxtoppm >/dev/null 2>&1") == 0) {
            EXPECT_EQ(pcx_size(dir / "SUNSET.PCX"), "320x200");
        }
    }
    EXPECT_TRUE(bytes[0] == bytes[1]) << "a headless snap is the same every time";
    EXPECT_FALSE(bytes[0] == bytes[2]) << "the warm-up comes before the capture";
}

// A snap whose save fails prints no path, says why and ends with 73; a camera is needed.
TEST(UnattendedE2E, ASnapThatCannotSaveSaysSoAndFails)
{
    ScratchDir dir;
    const FramegetRun refused = run_frameget(dir, {"--headless", "--snap=con", data_dir_arg});
    EXPECT_EQ(refused.status, 73) << refused.stderr_text;
    EXPECT_EQ(refused.stdout_text, "");
    EXPECT_EQ(refused.stderr_text,
              "frameget: CON.PCX not saved: the name of a DOS device, not a file\n");
    const FramegetRun no_camera = run_frameget(dir, {"--snap=x", "-s", "none", data_dir_arg});
    EXPECT_EQ(no_camera.status, 64) << no_camera.stderr_text;
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// --script - reads the script from standard input, here a file a shell redirects.
TEST(UnattendedE2E, AScriptOnStandardInput)
{
    ScratchDir dir;
    std::ofstream(dir / "save.txt") << "wait 500ms\nkey space\nwait 1s\nkey esc\nwait 300ms\n"
                                       "click left 183 56\nwait 200ms\ntype piped\nkey enter\n"
                                       "wait 1s\nkey esc\nwait 2s\n";
    const FramegetRun run =
        run_under_shell(dir, "", {"--headless", "--script", "-", data_dir_arg}, "< save.txt");
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_TRUE(fs::exists(dir / "PIPED.PCX"));
    std::ofstream(dir / "bad.txt") << "wait 1s\nfly away\n";
    const FramegetRun bad =
        run_under_shell(dir, "", {"--headless", "--script", "-", data_dir_arg}, "< bad.txt");
    EXPECT_EQ(bad.status, 64);
    EXPECT_EQ(bad.stderr_text,
              "frameget: the script on standard input: line 2: unknown command 'fly'\n");
}

// -C fills in the date and time once, at start; %% stays a %; an unknown conversion is a
// usage error and makes no folder.
TEST(UnattendedE2E, ADatedFolderForEachRun)
{
    ScratchDir dir;
    const std::string before = today("%Y-%m-%d");
    const FramegetRun run =
        run_frameget(dir, {"--headless", "--snap=a", "-C", "shots/%Y-%m-%d_100%%", data_dir_arg});
    const std::string after = today("%Y-%m-%d");
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    const std::set<std::string> made = names_in(dir / "shots");
    EXPECT_TRUE(made == std::set<std::string>{before + "_100%"} ||
                made == std::set<std::string>{after + "_100%"})
        << *made.begin();
    EXPECT_TRUE(fs::exists(dir / "shots" / *made.begin() / "A.PCX"));

    const FramegetRun bad =
        run_frameget(dir, {"--headless", "--snap=a", "-C", "other/%Y%Q", data_dir_arg});
    EXPECT_EQ(bad.status, 64);
    EXPECT_NE(bad.stderr_text.find("-C: %Q is not a date or time conversion"), std::string::npos)
        << bad.stderr_text;
    EXPECT_FALSE(fs::exists(dir / "other"));
}

// The mode options reach ffmpeg as its device options, in front of the input, only for a
// capture device (/dev/null stands in: a character device that opens); a snap from a live
// camera waits its warm-up. For a file, a URL or the pattern they are refused.
TEST(CameraModeE2E, TheModeReachesFfmpegForADeviceOnly)
{
    ScratchDir dir;
    const std::string path = "PATH=" + recording_ffmpeg(dir) + ":/usr/bin:/bin;";
    const FramegetRun run = run_under_shell(dir, path,
                                            {"--headless", "--snap=cam", "-s", "video:/dev/null",
                                             "--camera-size=640x480", "--camera-format=mjpeg",
                                             "--camera-rate=7.5", data_dir_arg});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    EXPECT_EQ(run.stdout_text, fs::canonical(dir.path()).string() + "/CAM.PCX\n");
    const std::vector<std::string> args = lines_of(read_file(dir / "args.txt"));
    const std::vector<std::string> want = {
        "-f",    "v4l2",       "-video_size", "640x480", "-input_format",
        "mjpeg", "-framerate", "7.5",         "-i",      "/dev/null"};
    const auto at = std::search(args.begin(), args.end(), want.begin(), want.end());
    EXPECT_NE(at, args.end()) << read_file(dir / "args.txt");

    // Without them ffmpeg is asked for no mode.
    fs::remove(dir / "args.txt");
    const FramegetRun plain =
        run_under_shell(dir, path, {"--headless", "--snap=plain", "-s", "/dev/null", data_dir_arg});
    EXPECT_EQ(plain.status, 0) << plain.stderr_text;
    const std::string plain_args = read_file(dir / "args.txt");
    EXPECT_NE(plain_args.find("v4l2\n"), std::string::npos) << plain_args;
    EXPECT_EQ(plain_args.find("-video_size"), std::string::npos) << plain_args;

    std::ofstream(dir / "p.pgm") << "P5 1 1 255\n\x80";
    for (const std::string source :
         {"image:p.pgm", "p.pgm", "rtsp://camera.invalid/live", "pattern"}) {
        const FramegetRun refused = run_under_shell(
            dir, path, {"--headless", "--snap=x", "-s", source, "--camera-rate=30", data_dir_arg});
        EXPECT_EQ(refused.status, 64) << source;
        EXPECT_NE(refused.stderr_text.find("are for capture devices"), std::string::npos)
            << source << ": " << refused.stderr_text;
    }
    EXPECT_FALSE(fs::exists(dir / "X.PCX"));
}
