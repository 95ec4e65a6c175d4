// The video: camera end to end: frameget starts ffmpeg on clips ffmpeg made from its own
// test card, plays them headless against machine time, and tells each failure in one line.
// No capture device exists here; the device path is tried with /dev/null and a stand-in
// ffmpeg.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"
#include "support/run_frameget.h"

namespace fs = std::filesystem;

namespace {

bool have_ffmpeg()
{
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// A clip of ffmpeg's moving test card: 320 x 240, 25 frames a second, 3 seconds.
fs::path make_clip(const ScratchDir& dir, const std::string& name, const std::string& codec)
{
    const fs::path out = dir / name;
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "testsrc=size=320x240:rate=25:duration=3 -pix_fmt yuv420p " +
                            codec + " '" + out.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

struct Grey {
    int width = 0, height = 0;
    std::vector<int> levels;
};

// A screenshot's grey levels, read through netpbm.
Grey read_screenshot(const fs::path& png)
{
    Grey g;
    const fs::path ppm = png.string() + ".ppm";
    const std::string cmd = "pngtopnm '" + png.string() + "' > '" + ppm.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return g;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    in.get();
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (magic != "P6" || bytes.size() != 3u * g.width * g.height) return Grey{};
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        g.levels.push_back((static_cast<unsigned char>(bytes[i]) +
                            static_cast<unsigned char>(bytes[i + 1]) +
                            static_cast<unsigned char>(bytes[i + 2])) /
                           3);
    return g;
}

double mean_difference(const Grey& a, const Grey& b)
{
    if (a.levels.size() != b.levels.size() || a.levels.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.levels.size(); ++i) sum += std::abs(a.levels[i] - b.levels[i]);
    return sum / static_cast<double>(a.levels.size());
}

// Into capture at 0.5 s (a first frame), a second capture at 2.5 s, then a save as CLIP.PCX.
const char* capture_script = "wait 500ms\nkey space\nwait 300ms\nscreenshot early.png\n"
                             "wait 1700ms\nkey space\nwait 300ms\nscreenshot late.png\n"
                             "key esc\nwait 500ms\nclick left 183 56\nwait 200ms\ntype CLIP\n"
                             "key enter\nwait 1s\nkey esc\nwait 2s\n";

// A frameget started with its own PATH. as_nobody: run as user nobody (through setpriv), for a
// root that reads every file.
FramegetProcess start_with_path(const ScratchDir& dir, const std::vector<std::string>& args,
                                const std::string& path_env, bool as_nobody = false)
{
    StartOptions options;
    options.env = {"PATH=" + path_env};
    if (as_nobody)
        options.through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return start_frameget(dir.path(), args, options);
}

FramegetRun run_with_path(const ScratchDir& dir, const std::vector<std::string>& args,
                          const std::string& path_env, bool as_nobody = false)
{
    return finish_frameget(start_with_path(dir, args, path_env, as_nobody));
}

std::vector<std::string> headless_args(const std::string& source)
{
    return {"--headless", "--script", "script.txt", std::string("--data-dir=") + FRAMEGET_DATA_DIR,
            "-s",         source};
}

// A folder holding a stand-in "ffmpeg": a shell script with the given body.
std::string fake_ffmpeg_path(const ScratchDir& dir, const std::string& body)
{
    const fs::path bin = dir / "fakebin";
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << body;
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    return bin.string();
}

std::string one_frame_y4m()
{
    return "YUV4MPEG2 W4 H4 F25:1 Cmono\nFRAME\n" + std::string(16, '\x80');
}

}  // namespace

TEST(VideoCameraE2E, ClipsPlayHeadlessToTheSameBytesEveryTime)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    struct Clip {
        const char* name;
        const char* codec;
    };
    for (const Clip c : {Clip{"card.mp4", "-c:v mpeg4 -q:v 3"}, Clip{"card.mkv", "-c:v ffv1"}}) {
        ScratchDir clips;
        const fs::path clip = make_clip(clips, c.name, c.codec);
        std::string bytes[2][3];
        for (auto& run_bytes : bytes) {
            ScratchDir dir;
            std::ofstream(dir / "script.txt") << capture_script;
            const FramegetRun run = run_frameget(dir, headless_args("video:" + clip.string()));
            ASSERT_EQ(run.status, 0) << c.name << ": " << run.stderr_text;
            EXPECT_EQ(run.stderr_text, "") << c.name << ": nothing from ffmpeg, no Broken pipe";
            run_bytes[0] = read_file(dir / "CLIP.PCX");
            run_bytes[1] = read_file(dir / "early.png");
            run_bytes[2] = read_file(dir / "late.png");
            ASSERT_FALSE(run_bytes[0].empty()) << c.name;
        }
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(bytes[0][i] == bytes[1][i]) << c.name << " " << i;
        EXPECT_FALSE(bytes[0][1] == bytes[0][2]) << c.name << ": the card moves in 2 s";
    }
}

// The same clip through the camera's own reader of a YUV4MPEG2 file shows the same frames at
// the same machine times; ffmpeg's scaling differs a little from ours.
TEST(VideoCameraE2E, CaptureIsCloseToTheSameFrameThroughY4m)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    ScratchDir clips;
    const fs::path clip = make_clip(clips, "card.mkv", "-c:v ffv1");
    const fs::path y4m = clips / "card.y4m";
    const std::string cmd = "ffmpeg -nostdin -loglevel error -i '" + clip.string() +
                            "' -pix_fmt yuv420p '" + y4m.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Grey shots[2][2];
    const std::string sources[2] = {"video:" + clip.string(), "y4m:" + y4m.string()};
    for (int s = 0; s < 2; ++s) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << capture_script;
        const FramegetRun run = run_frameget(dir, headless_args(sources[s]));
        ASSERT_EQ(run.status, 0) << sources[s] << ": " << run.stderr_text;
        shots[s][0] = read_screenshot(dir / "early.png");
        shots[s][1] = read_screenshot(dir / "late.png");
        ASSERT_EQ(shots[s][0].width, 320) << sources[s];
    }
    for (int t = 0; t < 2; ++t) EXPECT_LT(mean_difference(shots[0][t], shots[1][t]), 0.5) << t;
    // And the measure can tell frames apart: the early and late frames differ by far more.
    EXPECT_GT(mean_difference(shots[1][0], shots[1][1]), 2.0);
}

// A capture long after the last one: ffmpeg is started again at the frame of that time
// instead of piping every frame in between. The same frame as through y4m:, every run.
TEST(VideoCameraE2E, AFarJumpInMachineTimeShowsTheFrameOfThatTime)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    ScratchDir clips;
    const fs::path clip = clips / "long.mp4", y4m = clips / "long.y4m";
    const std::string make = "ffmpeg -nostdin -loglevel error -f lavfi -i "
                             "testsrc=size=320x240:rate=10:duration=20 -pix_fmt yuv420p -c:v "
                             "mpeg4 -q:v 2 '" +
                             clip.string() + "' && ffmpeg -nostdin -loglevel error -i '" +
                             clip.string() + "' '" + y4m.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string script = "wait 500ms\nkey space\nwait 300ms\nscreenshot early.png\n"
                               "wait 15s\nkey space\nwait 300ms\nscreenshot late.png\n"
                               "key esc\nwait 500ms\nkey esc\nwait 2s\n";
    const std::string sources[] = {"video:" + clip.string(), "video:" + clip.string(),
                                   "y4m:" + y4m.string()};
    Grey late[3], early;
    std::string late_bytes[2];
    for (int s = 0; s < 3; ++s) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << script;
        const FramegetRun run = run_frameget(dir, headless_args(sources[s]));
        ASSERT_EQ(run.status, 0) << sources[s] << ": " << run.stderr_text;
        late[s] = read_screenshot(dir / "late.png");
        if (s < 2) late_bytes[s] = read_file(dir / "late.png");
        if (s == 0) early = read_screenshot(dir / "early.png");
    }
    EXPECT_TRUE(late_bytes[0] == late_bytes[1]);
    EXPECT_LT(mean_difference(late[0], late[2]), 0.5);
    EXPECT_GT(mean_difference(late[0], early), 2.0);
}

TEST(VideoCameraE2E, SourcesThatCannotBeOpenedSayWhyInOneLine)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    ScratchDir files;
    std::ofstream(files / "notes.txt") << "not a video at all\n";
    const std::string wav = (files / "tone.wav").string();
    ASSERT_EQ(
        std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i sine=duration=0.2 '" + wav + "'")
                        .c_str()),
        0);
    const fs::path clip = make_clip(files, "card.mkv", "-c:v ffv1");
    const fs::path empty_bin = files / "empty_bin";
    fs::create_directories(empty_bin);
    const std::string system_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    struct Case {
        std::string source, path_env, want;
        int status = 66;
        const char* says = "cannot open source '";
    };
    const Case cases[] = {
        {"video:" + (files / "missing.mp4").string(), system_path, "No such file or directory"},
        {"video:" + (files / "notes.txt").string(), system_path, "not a video ffmpeg can read"},
        {"video:" + wav, system_path, "it holds no video"},
        {"video:" + files.path().string(), system_path, "a folder, not a video"},
        {"video:" + clip.string(), empty_bin.string(),
         "needs ffmpeg, which is not on PATH; install it (apt install ffmpeg)"},
        {"video:/dev/null", system_path, "not a video capture device"},
        {"video:/dev/video63", system_path, "no such capture device"},
        {"video:http://127.0.0.1:9/clip.mp4", system_path, "Connection refused"},
        // Bare sources: taken by what they are, or told what is missing.
        {(files / "notes.txt").string(), system_path, "not a video ffmpeg can read"},
        {(files / "photo.jpg").string(), system_path, "No such file or directory"},
        {"/dev/video63", system_path, "no such capture device"},
        {"-", system_path,
         "the stream ended before a YUV4MPEG2 header; the program feeding "
         "the pipe may have failed"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::ofstream(dir / "script.txt") << "wait 1s\n";
        const FramegetRun run = run_with_path(dir, headless_args(c.source), c.path_env);
        EXPECT_EQ(run.status, c.status) << c.source << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.says + c.source + "': "), std::string::npos)
            << c.source << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.want), std::string::npos)
            << c.source << ": " << run.stderr_text;
        // One line of ours, after at most the line saying how a bare source was taken.
        const auto lines = std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n');
        EXPECT_LE(lines, 2) << c.source << ": " << run.stderr_text;
        EXPECT_EQ(run.stderr_text.find("["), std::string::npos) << "ffmpeg's own prefix";
    }
}

// Root reads every file and opens every device, so as root these run as user nobody.
std::string system_path()
{
    return std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
}

TEST(VideoCameraE2E, UnreadableFileIsRefusedBeforeFfmpegRuns)
{
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path clip = dir / "locked.mp4";
    std::ofstream(clip) << "anything";
    fs::permissions(clip, fs::perms::none);
    std::ofstream(dir / "script.txt") << "wait 1s\n";
    for (const std::string& spec : {"video:" + clip.string(), clip.string()}) {
        const FramegetRun run =
            run_with_path(dir, headless_args(spec), system_path(), ::geteuid() == 0);
        EXPECT_EQ(run.status, 66) << spec << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("cannot open source '" + spec + "': Permission denied\n"),
                  std::string::npos)
            << run.stderr_text;
    }
}

// A capture device this user may not open: a character device node of our own, mode 0600.
TEST(VideoCameraE2E, ForbiddenDeviceNamesTheVideoGroup)
{
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path node = dir / "video0";
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device nodes can be made here: " << std::strerror(errno);
    std::ofstream(dir / "script.txt") << "wait 1s\n";
    for (const std::string& spec : {"video:" + node.string(), node.string()}) {
        const FramegetRun run = run_with_path(dir, headless_args(spec), system_path(), true);
        EXPECT_EQ(run.status, 66) << spec << ": " << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("cannot open source '" + spec +
                                       "': permission denied; you may need to be in the "
                                       "'video' group (sudo usermod -aG video $USER, then log "
                                       "in again)\n"),
                  std::string::npos)
            << run.stderr_text;
    }
}

// A clip cut off halfway plays to its cut, then the digitiser keeps showing the last frame;
// ffmpeg dying mid-stream is told once, and the run goes on.
TEST(VideoCameraE2E, InputThatDiesMidStreamKeepsTheLastFrame)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    ScratchDir dir;
    const fs::path clip = make_clip(dir, "card.mkv", "-c:v ffv1");
    const auto full = fs::file_size(clip);
    fs::resize_file(clip, full / 3);
    std::ofstream(dir / "script.txt") << capture_script;
    const FramegetRun cut = run_frameget(dir, headless_args("video:" + clip.string()));
    EXPECT_EQ(cut.status, 0) << cut.stderr_text;
    EXPECT_TRUE(fs::exists(dir / "CLIP.PCX"));
    const Grey early = read_screenshot(dir / "early.png");
    const Grey late = read_screenshot(dir / "late.png");
    ASSERT_EQ(late.width, 320);
    EXPECT_GT(mean_difference(early, late), 0.0) << "the cut comes after 0.5 s";

    // A stand-in ffmpeg that sends one frame and fails.
    const std::string bin = fake_ffmpeg_path(
        dir,
        "printf '" + std::string("YUV4MPEG2 W4 H4 F25:1 Cmono\\nFRAME\\n") +
            "\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200\\200'\n"
            "echo 'Error while decoding stream #0:0: the disk went away' >&2\nexit 1\n");
    const std::string path_env = bin + ":/usr/bin:/bin";
    const FramegetRun failed =
        run_with_path(dir, headless_args("video:" + clip.string()), path_env);
    EXPECT_EQ(failed.status, 0) << failed.stderr_text;
    EXPECT_NE(failed.stderr_text.find("ffmpeg stopped (Error while decoding stream #0:0: the disk "
                                      "went away); the digitiser shows the last frame"),
              std::string::npos)
        << failed.stderr_text;
    EXPECT_EQ(std::count(failed.stderr_text.begin(), failed.stderr_text.end(), '\n'), 1)
        << failed.stderr_text;
}

// However frameget ends, its ffmpeg ends with it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_address_sanitizer = true;
#else
constexpr bool under_address_sanitizer = false;
#endif

TEST(VideoCameraE2E, NoFfmpegOutlivesFrameget)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    const std::string system_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // Killed while the real ffmpeg waits on a FIFO that nobody writes.
    for (const int sig : {SIGKILL, SIGTERM, SIGINT, SIGSEGV}) {
        ScratchDir dir;
        const fs::path fifo = dir / "feed.mkv";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::ofstream(dir / "script.txt") << "wait 1s\n";
        const FramegetProcess b =
            start_with_path(dir, headless_args("video:" + fifo.string()), system_path);
        std::vector<pid_t> kids;
        ASSERT_TRUE(eventually([&] {
            kids = children_of(b.pid);
            return !kids.empty();
        })) << "ffmpeg started";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(b.pid, sig);
        // Killed, crashed, or (a stop signal) ended at once with 128 + n and no complaint.
        // AddressSanitizer takes a SIGSEGV for a crash of its own and aborts instead.
        const int crashed = under_address_sanitizer && sig == SIGSEGV ? SIGABRT : sig;
        EXPECT_EQ(wait_for_frameget(b, std::chrono::seconds(60)), 128 + crashed)
            << "signal " << sig;
        if (sig == SIGTERM || sig == SIGINT) {
            EXPECT_EQ(read_file(b.stderr_path()), "") << "signal " << sig;
        }
        for (const pid_t k : kids)
            EXPECT_TRUE(eventually([&] { return !process_runs(k); }))
                << "signal " << sig << ", pid " << k;
    }
    // A normal quit with a stand-in ffmpeg that would run for a minute after its one frame.
    ScratchDir dir;
    const std::string bin =
        fake_ffmpeg_path(dir, "echo $$ > \"$(dirname \"$0\")/pid\"\nprintf 'YUV4MPEG2 W4 H4 F25:1 "
                              "Cmono\\nFRAME\\n0123456789abcdef'\nexec sleep 60\n");
    std::ofstream(dir / "script.txt") << "wait 500ms\nkey esc\nwait 2s\n";
    const FramegetRun run =
        run_with_path(dir, headless_args("video:/dev/null"), bin + ":" + system_path);
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    const std::string pid_text = read_file(fs::path(bin) / "pid");
    ASSERT_FALSE(pid_text.empty());
    const pid_t fake = static_cast<pid_t>(std::stol(pid_text));
    EXPECT_FALSE(process_runs(fake)) << "frameget stopped its ffmpeg at quit";
    EXPECT_EQ(run.stderr_text, "") << "an explicit video: source says nothing more";
}

// Options and listing: the forms are named when one is incomplete; --list-sources exits 0.
TEST(VideoCameraE2E, IncompleteFormsAndTheListOfSources)
{
    ScratchDir dir;
    for (const std::string form : {"image:", "y4m:", "video:"}) {
        const FramegetRun run = run_frameget(dir, {"-s", form});
        EXPECT_EQ(run.status, 64) << form;
        EXPECT_NE(run.stderr_text.find(form + " needs "), std::string::npos) << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("video:DEVICE|FILE|URL"), std::string::npos)
            << run.stderr_text;
    }
    const FramegetRun list = run_frameget(dir, {"--list-sources"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.stdout_text.find("pattern"), std::string::npos) << list.stdout_text;
    EXPECT_NE(list.stdout_text.find("video:URL"), std::string::npos) << list.stdout_text;
    EXPECT_EQ(list.stderr_text, "");
}

// Bare and automatic sources say on the terminal which camera they took.
TEST(VideoCameraE2E, BareSourcesAndAutoSayWhichCameraWasChosen)
{
    ASSERT_TRUE(have_ffmpeg()) << "ffmpeg is in tools/dev's packages";
    ScratchDir dir;
    const fs::path clip = make_clip(dir, "card.mkv", "-c:v ffv1");
    std::ofstream(dir / "still.pgm") << "P5 2 2 255\n\x10\x20\x30\x40";
    std::ofstream(dir / "card.y4m") << one_frame_y4m();
    std::ofstream(dir / "script.txt") << "wait 500ms\nkey esc\nwait 2s\n";
    struct Case {
        std::string spec, chosen;
    };
    const bool devices =
        fs::exists("/sys/class/video4linux") && !fs::is_empty("/sys/class/video4linux");
    const Case cases[] = {
        {"card.mkv", "frameget: camera: video:card.mkv\n"},
        {"still.pgm", "frameget: camera: image:still.pgm\n"},
        {"card.y4m", "frameget: camera: y4m:card.y4m\n"},
        {"auto",
         devices ? "" : "frameget: camera: no capture device found: the built-in pattern\n"},
    };
    for (const auto& c : cases) {
        const FramegetRun run =
            run_frameget(dir, {"--headless", "--script", "script.txt",
                               std::string("--data-dir=") + FRAMEGET_DATA_DIR, "-s", c.spec});
        EXPECT_EQ(run.status, 0) << c.spec << ": " << run.stderr_text;
        if (!c.chosen.empty()) {
            EXPECT_EQ(run.stderr_text, c.chosen) << c.spec;
        }
        // -q: errors only, so not the camera chosen.
        const FramegetRun quiet =
            run_frameget(dir, {"--headless", "--script", "script.txt", "-q",
                               std::string("--data-dir=") + FRAMEGET_DATA_DIR, "-s", c.spec});
        EXPECT_EQ(quiet.status, 0) << c.spec << ": " << quiet.stderr_text;
        EXPECT_EQ(quiet.stderr_text, "") << c.spec;
    }
}
