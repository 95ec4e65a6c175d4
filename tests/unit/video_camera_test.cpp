// The video: camera's parts that need no real device: the kernel's device list read from a
// fixture tree, bare sources taken by what they are, and a live "device" (/dev/null fed by a
// stand-in ffmpeg) that stops and comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/capture_devices.h"
#include "host/child_process.h"
#include "host/list_sources.h"
#include "support/processes.h"

namespace {

namespace fs = std::filesystem;

class VideoFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and the folder's
        // real name is known only after the call.
        std::string tmpl = (fs::temp_directory_path() / "video_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the link to
    // /dev/null made in one test leaves the device alone.
    void TearDown() override { fs::remove_all(dir_); }

    // Makes the parent folders, replaces any earlier content and returns the full path. Binary
    // mode and a std::string keep zero bytes intact. The stream is a temporary, closed at the end
    // of its statement, so the file is complete when the caller reads or runs it.
    std::string write(const fs::path& name, const std::string& text) const
    {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    fs::path dir_;
};

// Sets PATH for one test and puts it back.
struct PathFor {
    std::string saved;
    explicit PathFor(const std::string& path)
    {
        // The value is copied into saved before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        const char* p = std::getenv("PATH");
        saved = p ? p : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() { ::setenv("PATH", saved.c_str(), 1); }
};

}  // namespace

TEST_F(VideoFiles, DeviceListComesFromTheKernelClassInNumberOrder)
{
    const fs::path sys = dir_ / "sys";
    // Numbers 10, 0 and 2 tell numeric order from text order: sorted as text, video10 would come
    // before video2.
    write("sys/video10/name", "USB Capture HDMI\n");
    write("sys/video10/index", "0\n");
    write("sys/video0/name", "Integrated Camera: Integrated C\n");
    write("sys/video0/index", "0\n");
    write("sys/video1/name", "Integrated Camera: Integrated C\n");
    write("sys/video1/index", "1\n");                  // the same camera's metadata node
    write("sys/video2/name", "Old \x1b[31mdriver\n");  // no index file, a control byte in its name
    // This name and the next two must be skipped: only "video" followed by a number counts as a
    // capture node.
    write("sys/vbi0/name", "Teletext\n");
    write("sys/videoX/name", "not a node\n");
    write("sys/v4l-subdev0/name", "sensor\n");
    // The device folder does not exist, so no node can be opened, and the three are still listed.
    // Their paths are built from this second argument.
    const auto devices = list_capture_devices(sys.string(), "/nonexistent-dev");
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].path, "/nonexistent-dev/video0");
    EXPECT_EQ(devices[0].name, "Integrated Camera: Integrated C");
    EXPECT_EQ(devices[1].path, "/nonexistent-dev/video2");
    // Only the escape byte and the line end are dropped; the printable "[31m" that followed the
    // escape stays in the name.
    EXPECT_EQ(devices[1].name, "Old [31mdriver");
    EXPECT_EQ(devices[2].path, "/nonexistent-dev/video10");
    EXPECT_EQ(devices[2].name, "USB Capture HDMI");

    // A node that answers but is not a video4linux device (here /dev/null) is left out.
    write("sys2/video0/name", "x");
    fs::create_directories(dir_ / "dev2");
    fs::create_symlink("/dev/null", dir_ / "dev2" / "video0");
    EXPECT_TRUE(list_capture_devices((dir_ / "sys2").string(), (dir_ / "dev2").string()).empty());
    // A class folder that is missing gives an empty list, not an exception.
    EXPECT_TRUE(list_capture_devices((dir_ / "missing").string(), "/dev").empty());

    const std::string listed = list_sources_text(devices);
    EXPECT_NE(listed.find("/nonexistent-dev/video10  USB Capture HDMI\n"), std::string::npos)
        << listed;
    EXPECT_NE(list_sources_text({}).find("  none found\n"), std::string::npos);
    // The false in the third field is what brings the advice about the 'video' group into the
    // listing.
    CaptureDevice locked{"/dev/video0", "Cam", false};
    EXPECT_NE(list_sources_text({locked}).find("join the 'video' group"), std::string::npos);
}

TEST_F(VideoFiles, BareSourcesAreTakenByWhatTheyAre)
{
    const std::string png = write("a.png", "\x89PNG\r\n\x1a\nrest");
    const std::string jpg = write("b.jpeg", "\xff\xd8\xff\xe0rest");
    const std::string bmp = write("c.bmp", "BM rest of it");
    const std::string pgm = write("d.pgm", "P5\n2 2\n255\nabcd");
    const std::string y4m = write("e.y4m", "YUV4MPEG2 W2 H2\n");
    // The length is given because the leading zero bytes would end a C string: 4 bytes of size and
    // 8 of "ftypmp42" make 12. The literal is split after \x18 because the f that follows is a hex
    // digit and would be taken into the escape.
    const std::string mp4 = write("f.mp4", std::string("\0\0\0\x18"
                                                       "ftypmp42",
                                                       12));
    const std::string named_like_a_picture = write("g.jpg", "\x1a\x45\xdf\xa3 matroska");
    const std::string fifo = (dir_ / "feed").string();
    // No writer is ever started on this FIFO, so a plain blocking open for reading inside
    // resolve_source would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string spec, source;
        bool told;  // the terminal is told what was taken
    };
    // Bare sources gain the prefix of the camera kind that reads them. Those that already name
    // their kind come back unchanged with chosen empty, even "video:whatever", for which the test
    // makes no file.
    const Case cases[] = {
        {png, "image:" + png, true},
        {jpg, "image:" + jpg, true},
        {bmp, "image:" + bmp, true},
        {pgm, "image:" + pgm, true},
        {y4m, "y4m:" + y4m, true},
        {mp4, "video:" + mp4, true},
        {named_like_a_picture, "video:" + named_like_a_picture, true},  // content, not name
        {"/dev/null", "video:/dev/null", true},
        {fifo, "y4m:" + fifo, true},  // taken without waiting for a writer
        {"rtsp://camera.local/stream", "video:rtsp://camera.local/stream", true},
        {"-", "y4m:-", true},
        {"pattern", "pattern", false},
        {"none", "none", false},
        {"image:" + png, "image:" + png, false},
        {"video:whatever", "video:whatever", false},
    };
    for (const auto& c : cases) {
        const ResolvedSource r = resolve_source(c.spec);
        EXPECT_EQ(r.source, c.source) << c.spec;
        EXPECT_EQ(!r.chosen.empty(), c.told) << c.spec;
    }
    struct Refused {
        std::string spec, says;
    };
    // A path gets the system's own error, while a bare word that matches nothing gets the list of
    // possible sources.
    const Refused refused[] = {
        {(dir_ / "photo.jpg").string(), "No such file or directory"},
        {"photograph", "no file, device or URL of that name (sources: pattern, auto"},
        {"/dev/video77", "no such capture device"},
        {dir_.string(), "a folder"},
    };
    for (const auto& r : refused) {
        // ADD_FAILURE records a failure and does not throw, so a source wrongly taken is reported
        // without reaching the handler. An exception of another type than CameraError fails the
        // test.
        try {
            resolve_source(r.spec);
            ADD_FAILURE() << r.spec << " was taken";
        } catch (const CameraError& e) {
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
        }
    }
    for (const std::string form : {"image:", "y4m:", "video:", ""})
        EXPECT_NE(source_form_error(form), "") << form;
    // Only the form is judged here: "foo" passes although nothing of that name was made.
    for (const std::string form : {"image:x", "y4m:-", "video:/dev/video0", "auto", "foo"})
        EXPECT_EQ(source_form_error(form), "") << form;
}

TEST(ChildProcess, PathSearchAndAProgramThatCannotRun)
{
    EXPECT_TRUE(find_on_path("sh").has_value());
    EXPECT_FALSE(find_on_path("frameget-no-such-program").has_value());
    {
        // The inner block puts PATH back before the rest of the test.
        const PathFor path("/nonexistent");
        EXPECT_FALSE(find_on_path("sh").has_value());
    }
    // A program that cannot be started is reported by the constructor, not later as an exit
    // status.
    EXPECT_THROW(ChildProcess("/nonexistent/ffmpeg", {}), std::runtime_error);
    // Its errors are kept, bounded; its status is known after it ends.
    ChildProcess noisy("/bin/sh", {"-c", "i=0; while [ $i -lt 3000 ]; do echo line $i >&2; "
                                         "i=$((i+1)); done; echo last >&2; exit 3"});
    // The child writes about 28,900 bytes of errors, far beyond the 8,192 kept. It must still be
    // able to finish, so its pipe has to be drained while it runs.
    ASSERT_TRUE(noisy.wait_exit(10'000));
    EXPECT_EQ(noisy.exit_status(), 3);
    // Polled because the exit may be seen before the last errors are read. Finding "last" under
    // the size limit shows that the oldest text is what gets dropped.
    EXPECT_TRUE(eventually([&] { return noisy.errors().find("last\n") != std::string::npos; },
                           std::chrono::milliseconds(2000)));
    EXPECT_LE(noisy.errors().size(), 8192u);
}

// A live device whose ffmpeg ends, or stalls (no frame for 5 s), keeps answering with its
// last frame, says so once, and is picked up again when ffmpeg delivers again. A stream that
// ended had delivered, so it is said to have ended, whatever ffmpeg says of its last data.
TEST_F(VideoFiles, LiveDeviceThatStopsShowsItsLastFrameAndComesBack)
{
    const fs::path bin = dir_ / "bin";
    // The doubled backslash leaves \n in the script for the shell's printf to turn into a line
    // end.
    const std::string header = "YUV4MPEG2 W8 H8 F25:1 Cmono XCOLORRANGE=FULL\\n";
    // One mono frame of 8x8 is 64 bytes, so the same octal escape is repeated 64 times: \040 gives
    // 0x20, the dark frame, and \310 gives 0xC8, the light one.
    auto frame = [](const char* octal) {
        std::string f = "FRAME\\n";
        for (int i = 0; i < 64; ++i) f += octal;
        return f;
    };
    struct Case {
        std::string first_run_end;  // after three dark frames
        std::string says;
    };
    // The first two rows also show that ffmpeg's bracketed prefix and the device's name are cut
    // from the reason. In the third, sleep replaces the shell and holds the output open without
    // sending, so only elapsed time can reveal the stall.
    const Case cases[] = {
        {"echo '[video4linux2,v4l2 @ 0x5] ioctl(VIDIOC_DQBUF): No such device' >&2; exit 1",
         "ended (ioctl(VIDIOC_DQBUF): No such device)"},
        {"echo '/dev/null: Invalid data found when processing input' >&2; exit 1",
         "ended (Invalid data found when processing input)"},
        {"exec /bin/sleep 30", "stalled (no frame for 5 s)"},
    };
    for (const Case& c : cases) {
        // The marker tells the script that its first run is over. Left from the previous case, it
        // would make this one start with the light frame.
        fs::remove(bin / "ran");
        // The first run sends three dark frames and ends as the case says; the second sends
        // a light frame and stays.
        write("bin/ffmpeg", "#!/bin/sh\nd=$(/usr/bin/dirname \"$0\")\n"
                            "if [ ! -e \"$d/ran\" ]; then : > \"$d/ran\"; printf '" +
                                header + frame("\\040") + frame("\\040") + frame("\\040") + "'; " +
                                c.first_run_end + "; fi\nprintf '" + header + frame("\\310") +
                                "'\nexec /bin/sleep 30\n");
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        const PathFor path(bin.string() + ":/usr/bin:/bin");

        testing::internal::CaptureStderr();
        auto cam = open_camera("video:/dev/null");
        CameraFrame f{};
        cam->grab(0, Filter::none, f);
        EXPECT_EQ(f[0], 0x20);
        // Every grab during the gap must give the dark or the light picture; a blank frame with 0
        // in its first pixel would clear this flag.
        bool only_known_frames = true;
        // The limit of 15 s has to cover the 5 s that a stall takes to be noticed as well as the
        // restart.
        const bool back = eventually(
            [&] {
                cam->grab(0, Filter::none, f);
                only_known_frames = only_known_frames && (f[0] == 0x20 || f[0] == 0xC8);
                return f[0] == 0xC8;
            },
            std::chrono::milliseconds(15'000));
        cam->stop();
        cam->grab(0, Filter::none, f);  // after stop the last frame stays
        // The camera is destroyed before the capture ends, so anything it prints while closing is
        // counted too.
        cam.reset();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(back) << said;
        EXPECT_TRUE(only_known_frames);
        EXPECT_EQ(f[0], 0xC8);
        EXPECT_NE(said.find("frameget: camera video:/dev/null " + c.says +
                            "; the digitiser shows its last frame until it comes back\n"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("frameget: camera video:/dev/null is back\n"), std::string::npos)
            << said;
        // Two line ends mean one message for the stop and one for the return, however many grabs
        // came between.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    }
}

// "auto" takes the first device that opens, else the pattern, and says which.
TEST_F(VideoFiles, AutoTakesTheFirstDeviceThatOpensElseThePattern)
{
    const fs::path bin = dir_ / "bin";
    // The frame is 4x4, so 16 bytes of \300, which is 0xC0. The sleep then keeps the stream open.
    write("bin/ffmpeg", "#!/bin/sh\nprintf 'YUV4MPEG2 W4 H4 F25:1 Cmono XCOLORRANGE=FULL\\nFRAME\\n"
                        "\\300\\300\\300\\300\\300\\300\\300\\300\\300\\300\\300\\300"
                        "\\300\\300\\300\\300'\nexec /bin/sleep 30\n");
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    const PathFor path(bin.string() + ":/usr/bin:/bin");
    // The test relies on the machine having no /dev/video63.
    const CaptureDevice absent{"/dev/video63", "Gone", true};
    const CaptureDevice null{"/dev/null", "Stand-in", true};
    struct Case {
        std::vector<CaptureDevice> devices;
        // Zero marks the rows that expect the pattern; it is not itself an expected pixel value.
        std::uint8_t grey;  // the stand-in's 0xC0, or the pattern's first pixel (not 0xC0)
        std::string says;
    };
    const Case cases[] = {
        {{absent, null},
         0xC0,
         "frameget: camera: passing over video:/dev/video63: no such capture device (frameget "
         "--list-sources shows them)\nframeget: camera: video:/dev/null (Stand-in)\n"},
        {{absent},
         0,
         "frameget: camera: passing over video:/dev/video63: no such capture device "
         "(frameget --list-sources shows them)\nframeget: camera: the built-in "
         "pattern\n"},
        {{}, 0, "frameget: camera: no capture device found: the built-in pattern\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        auto cam = open_auto_camera(c.devices);
        CameraFrame f{};
        cam->grab(0, Filter::none, f);
        cam.reset();
        // The whole output is compared, so an extra or missing message fails the row as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.says);
        if (c.grey) {
            EXPECT_EQ(f[0], c.grey);
        } else {
            EXPECT_NE(f[0], 0xC0);
        }
    }
}

// ffmpeg's own failures on a device, as a stand-in prints them, become one clear reason.
TEST_F(VideoFiles, DeviceFailuresFromFfmpegReadAsOneClearReason)
{
    struct Case {
        std::string ffmpeg_says, want;
        // Rows that give only two values use /dev/null as their source.
        std::string source = "video:/dev/null";
    };
    const Case cases[] = {
        // The line that tells comes before the one that only says that it failed.
        {"[tcp @ 0x5] Failed to resolve hostname cam.invalid: Name or service not known\\n"
         "rtsp://cam.invalid/live: Input/output error\\n",
         "Failed to resolve hostname cam.invalid: Name or service not known",
         "video:rtsp://cam.invalid/live"},
        {"[video4linux2,v4l2 @ 0x1] ioctl(VIDIOC_STREAMON): Device or resource busy\\n"
         "/dev/null: Device or resource busy",
         "the device is busy: another program may be using it (Device or resource busy)"},
        {"[video4linux2,v4l2 @ 0x1] Cannot open video device /dev/null: Permission denied\\n"
         "/dev/null: Permission denied",
         "Permission denied; you may need to be in the 'video' group"},
        {"", "ffmpeg ended with status 1"},
    };
    for (const auto& c : cases) {
        const fs::path bin = dir_ / "bin";
        // The text becomes printf's format inside single quotes, so a row must not contain a
        // single quote or a percent sign.
        write("bin/ffmpeg", "#!/bin/sh\nprintf '" + c.ffmpeg_says + "' >&2\nexit 1\n");
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        const PathFor path(bin.string() + ":/usr/bin:/bin");
        try {
            open_camera(c.source);
            ADD_FAILURE() << c.want;
        } catch (const CameraError& e) {
            // The reason must stand at the very start of the message, so a bracketed ffmpeg prefix
            // left in place would fail here.
            EXPECT_EQ(std::string(e.what()).find(c.want), 0u) << e.what();
        }
    }
}
