// The cameras: the built-in pattern, still pictures and YUV4MPEG2 recordings and streams,
// each cropped to its centre square and scaled to 256 x 256 through the filter wheel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/cameras/camera_kinds.h"
#include "host/cameras/camera_sources.h"
#include "platform/devices/frame_scaler.h"
#include "platform/machine/clock.h"
#include "support/bmp_file.h"
#include "support/processes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
constexpr Filter all_filters[] = {Filter::none, Filter::red, Filter::green, Filter::blue};

// A fresh directory per test, removed afterwards.
class CameraFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "camera_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        return write(name, Bytes(text.begin(), text.end()));
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

CameraFrame grab(Camera& cam, Filter f = Filter::none, std::uint64_t clock = 0)
{
    CameraFrame out;
    out.fill(0xA5);
    cam.grab(clock, f, out);
    return out;
}

std::uint8_t at(const CameraFrame& f, int x, int y)
{
    return f[std::size_t(y) * camera_size + x];
}

// A raw PGM of w x h with the grey of each pixel from g(x, y).
Bytes pgm(int w, int h, const std::function<int(int, int)>& g)
{
    const std::string head =
        "P5\n# made by the test\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.push_back(static_cast<std::uint8_t>(g(x, y)));
    return b;
}

// ---- filters and source names ----

TEST(CameraFilter, NamesParseBackAndNothingElseParses)
{
    for (const Filter f : all_filters) {
        Filter got = f == Filter::none ? Filter::blue : Filter::none;
        EXPECT_TRUE(parse_filter(filter_name(f), got)) << filter_name(f);
        EXPECT_EQ(got, f);
    }
    for (const char* bad : {"", "Red", "GREEN", "luma", "blue ", "redd"}) {
        Filter got = Filter::green;
        EXPECT_FALSE(parse_filter(bad, got)) << bad;
        EXPECT_EQ(got, Filter::green) << "left as it was after '" << bad << "'";
    }
}

TEST_F(CameraFiles, SourcesThatCannotBeOpenedGiveAOneLineReason)
{
    const std::string junk = write("junk.png", "this is not a picture at all");
    const std::string short_pgm = write("short.pgm", "P5\n4 4\n255\n\x01\x02\x03");
    const std::string bad_maxval = write("maxval.pgm", "P5\n1 1\n0\n\x01");
    const std::string huge_pgm = write("huge.pgm", "P5\n100000 2\n255\n");
    const std::string empty = write("empty.bmp", "");
    const std::string y4m_png = write("png.y4m", "\x89PNG\r\n\x1a\n0000000000000000");
    for (const std::string& source :
         {std::string(""), std::string("bogus"), std::string("none"), std::string("Pattern"),
          std::string("image:"), std::string("y4m:"), "image:" + path("missing.png"),
          "y4m:" + path("missing.y4m"), "image:" + dir_.string(), "image:" + junk,
          "image:" + short_pgm, "image:" + bad_maxval, "image:" + huge_pgm, "image:" + empty,
          "y4m:" + y4m_png}) {
        try {
            open_camera(source);
            ADD_FAILURE() << "opened " << source;
        } catch (const CameraError& e) {
            const std::string why = e.what();
            EXPECT_FALSE(why.empty()) << source;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        }
    }
}

TEST_F(CameraFiles, AnImageThatIsNoRegularFileIsRefusedAtOnce)
{
    // A FIFO without a writer would block a plain open for ever; a device never ends.
    const std::string fifo = path("nobody.pgm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& file : {fifo, std::string("/dev/zero")}) {
        try {
            open_camera("image:" + file);
            ADD_FAILURE() << "opened " << file;
        } catch (const CameraError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos)
                << e.what();
        }
    }
}

// ---- the pattern ----

TEST(PatternCamera, GreyWedgeReadsBackAsTheSixtyFourRawSteps)
{
    auto cam = open_camera("pattern");
    for (const Filter f : all_filters) {
        const CameraFrame fr = grab(*cam, f, 12345);
        for (const int y : {64, 100, 111})
            for (int x = 0; x < camera_size; ++x)
                ASSERT_EQ(at(fr, x, y) >> 2, x / 4) << "x " << x << " y " << y;
    }
}

TEST(PatternCamera, ColourBarsDifferThroughEachFilter)
{
    // White, yellow, cyan, green, magenta, red, blue, black, at full strength; luma BT.601.
    struct Case {
        Filter f;
        int want[8];
    };
    const Case cases[] = {
        {Filter::red, {255, 255, 0, 0, 255, 255, 0, 0}},
        {Filter::green, {255, 255, 255, 255, 0, 0, 0, 0}},
        {Filter::blue, {255, 0, 255, 0, 255, 0, 255, 0}},
        {Filter::none, {255, 226, 179, 150, 105, 76, 29, 0}},
    };
    auto cam = open_camera("pattern");
    for (const auto& c : cases) {
        const CameraFrame fr = grab(*cam, c.f);
        for (int bar = 0; bar < 8; ++bar)
            for (const int x : {bar * 32, bar * 32 + 31})
                for (const int y : {0, 63})
                    EXPECT_EQ(at(fr, x, y), c.want[bar]) << filter_name(c.f) << " bar " << bar;
    }
}

TEST(PatternCamera, FineDetailIsOnePixelLines)
{
    auto cam = open_camera("pattern");
    const CameraFrame fr = grab(*cam);
    for (int y = 176; y < 256; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(at(fr, x, y), x % 2 ? 255 : 0) << x << "," << y;
        for (int x = 64; x < 128; ++x) ASSERT_EQ(at(fr, x, y), y % 2 ? 255 : 0) << x << "," << y;
    }
}

TEST(PatternCamera, MovesWithMachineTimeAndOnlyWithIt)
{
    auto cam = open_camera("pattern");
    const std::uint64_t times[] = {0,
                                   clocks_from_ms(10),
                                   clocks_from_ms(500),
                                   clocks_from_ms(2000),
                                   clocks_from_ms(4000),
                                   clocks_from_ms(60'000)};
    std::vector<CameraFrame> frames;
    for (const auto t : times) frames.push_back(grab(*cam, Filter::none, t));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(grab(*cam, Filter::none, times[i]), frames[i]) << "same time, same picture";
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_NE(frames[i], frames[j]) << times[i] << " vs " << times[j];
        // The still part of the card stays; the moving band is rows 112..175, which the live
        // view shows at any scroll position (rows 56..199 always are on screen).
        EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].begin() + 112 * camera_size,
                               frames[0].begin()));
        EXPECT_TRUE(std::equal(frames[i].begin() + 176 * camera_size, frames[i].end(),
                               frames[0].begin() + 176 * camera_size));
        if (i > 0) {
            EXPECT_FALSE(std::equal(frames[i].begin() + 112 * camera_size,
                                    frames[i].begin() + 176 * camera_size,
                                    frames[0].begin() + 112 * camera_size));
        }
    }
}

// ---- still pictures ----

TEST_F(CameraFiles, WidePictureIsCroppedToItsCentreAndAveragedDown)
{
    // 768 x 512: the centre square is x 128..639, scaled by 2. Each 2 x 2 block holds
    // b, b + 2, b + 2, b + 4, so its mean is b + 2; the margins are 255 and 1 to show a
    // crop in the wrong place.
    auto g = [](int x, int y) {
        if (x < 128) return 255;
        if (x >= 640) return 1;
        const int cx = x - 128;
        const int b = 4 * (((cx / 2) + (y / 2)) % 62);
        return b + 2 * (cx % 2) + 2 * (y % 2);
    };
    auto cam = open_camera("image:" + write("wide.pgm", pgm(768, 512, g)));
    const CameraFrame fr = grab(*cam);
    for (int y = 0; y < camera_size; ++y)
        for (int x = 0; x < camera_size; ++x)
            ASSERT_EQ(at(fr, x, y), 4 * ((x + y) % 62) + 2) << x << "," << y;
}

TEST_F(CameraFiles, TallPictureIsCroppedToItsCentreAndScaledUp)
{
    // 64 x 96: the centre square is rows 16..79; each source pixel becomes 4 x 4.
    auto g = [](int x, int y) { return y < 16 || y >= 80 ? 255 : (x * 3 + (y - 16) * 5) % 200; };
    auto cam = open_camera("image:" + write("tall.pgm", pgm(64, 96, g)));
    const CameraFrame fr = grab(*cam, Filter::blue);
    for (int y = 0; y < camera_size; ++y)
        for (int x = 0; x < camera_size; ++x)
            ASSERT_EQ(at(fr, x, y), ((x / 4) * 3 + (y / 4) * 5) % 200) << x << "," << y;
}

TEST_F(CameraFiles, AreaScalingWeighsPartlyCoveredPixels)
{
    // 384 wide: output column k covers source [1.5 k, 1.5 k + 1.5). With black left of
    // x = 193, column 128 covers one black pixel and half a white one: 255 / 3 = 85.
    auto cam = open_camera(
        "image:" + write("edge.pgm", pgm(384, 384, [](int x, int) { return x >= 193 ? 255 : 0; })));
    const CameraFrame fr = grab(*cam);
    for (const int y : {0, 77, 255}) {
        for (int x = 0; x < 128; ++x) EXPECT_EQ(at(fr, x, y), 0) << x;
        EXPECT_EQ(at(fr, 128, y), 85);
        for (int x = 129; x < 256; ++x) EXPECT_EQ(at(fr, x, y), 255) << x;
    }
}

TEST_F(CameraFiles, NetpbmVariantsScaleTheirMaxval)
{
    // Each picture is 2 x 2 (scaled up to four 128 x 128 quadrants) in one Netpbm form.
    struct Case {
        const char* name;
        std::string bytes;
        Filter f;
        int want[4];  // top-left, top-right, bottom-left, bottom-right
    };
    const Case cases[] = {
        {"plain grey, maxval 15", "P2 2 2 15\n0 5\n15 10\n", Filter::none, {0, 85, 255, 170}},
        {"plain colour, red",
         "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  10 20 30\n",
         Filter::red,
         {255, 0, 0, 10}},
        {"plain colour, luma",
         "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  10 20 30\n",
         Filter::none,
         {76, 150, 29, 18}},
        {"raw colour, green",
         std::string("P6 2 2 255\n\xff\0\0\0\xff\0\0\0\xff\x0a\x14\x1e", 23),
         Filter::green,
         {0, 255, 0, 20}},
        {"raw grey, 16 bits",
         std::string("P5 2 2 65535\n\0\0\xff\xff\x80\0\x01\0", 21),
         Filter::none,
         {0, 255, 128, 1}},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto cam = open_camera("image:" + write("case" + std::to_string(n++) + ".ppm", c.bytes));
        const CameraFrame fr = grab(*cam, c.f);
        const int xy[4][2] = {{0, 0}, {255, 0}, {0, 255}, {255, 255}};
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(at(fr, xy[q][0], xy[q][1]), c.want[q]) << c.name << " quadrant " << q;
    }
}

TEST_F(CameraFiles, PngThroughEachFilter)
{
    // 300 x 200 RGB from libpng: the centre square x 50..249 is (200, 100, 50), the
    // margins pure white, so no margin may reach the frame.
    const int w = 300, h = 200;
    Bytes rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 50 && x < 250;
            std::uint8_t* p = &rgb[(std::size_t(y) * w + x) * 3];
            p[0] = inside ? 200 : 255;
            p[1] = inside ? 100 : 255;
            p[2] = inside ? 50 : 255;
        }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGB;
    const std::string file = path("picture.png");
    ASSERT_TRUE(png_image_write_to_file(&img, file.c_str(), 0, rgb.data(), 0, nullptr));
    auto cam = open_camera("image:" + file);
    const int want[] = {(299 * 200 + 587 * 100 + 114 * 50 + 500) / 1000, 200, 100, 50};
    for (const Filter f : all_filters) {
        const CameraFrame fr = grab(*cam, f);
        const int v = want[static_cast<int>(f)];
        EXPECT_TRUE(std::all_of(fr.begin(), fr.end(), [&](std::uint8_t p) { return p == v; }))
            << filter_name(f);
    }
}

TEST_F(CameraFiles, BmpRowsBottomUpInBlueGreenRed)
{
    // A 2 x 2, 24-bit BMP written by hand: rows bottom-up, padded to 4 bytes, BGR.
    // Bottom row: blue then (10, 20, 30); top row: red then green.
    const Bytes b = bmp_2x2(2, {255, 0, 0, 30, 20, 10, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});
    auto cam = open_camera("image:" + write("p.bmp", b));
    const CameraFrame red = grab(*cam, Filter::red);
    const CameraFrame blue = grab(*cam, Filter::blue);
    EXPECT_EQ(at(red, 0, 0), 255);
    EXPECT_EQ(at(red, 255, 0), 0);
    EXPECT_EQ(at(red, 255, 255), 10);
    EXPECT_EQ(at(blue, 0, 255), 255);
    EXPECT_EQ(at(blue, 255, 255), 30);
    EXPECT_EQ(at(blue, 0, 0), 0);
}

TEST_F(CameraFiles, JpegFromImageMagick)
{
    const std::string file = path("grey.jpg");
    const std::string cmd = "convert -size 120x90 xc:'rgb(128,64,32)' " + file + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0 || !fs::exists(file)) GTEST_SKIP() << "no ImageMagick";
    auto cam = open_camera("image:" + file);
    // JPEG is lossy; a flat colour comes back within a few levels.
    const int want[] = {(299 * 128 + 587 * 64 + 114 * 32 + 500) / 1000, 128, 64, 32};
    for (const Filter f : all_filters) {
        const CameraFrame fr = grab(*cam, f);
        const int v = want[static_cast<int>(f)];
        EXPECT_TRUE(std::all_of(fr.begin(), fr.end(), [&](std::uint8_t p) {
            return std::abs(p - v) <= 4;
        })) << filter_name(f);
    }
}

// ---- YUV4MPEG2 ----

struct Y4m {
    int w, h;
    std::string chroma;  // C tag, "" for none
    std::string extra = " XCOLORRANGE=FULL";
    std::string rate = "25:1";

    std::string header() const
    {
        return "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F" + rate +
               " Ip A1:1" + (chroma.empty() ? "" : " C" + chroma) + extra + "\n";
    }
    int chroma_w() const { return chroma == "444" ? w : chroma == "mono" ? 0 : (w + 1) / 2; }
    int chroma_h() const
    {
        return chroma == "444" || chroma == "422" ? h : chroma == "mono" ? 0 : (h + 1) / 2;
    }
    // One frame; each plane's samples from yf(x, y), cbf and crf in the plane's own grid.
    std::string frame(const std::function<int(int, int)>& yf,
                      const std::function<int(int, int)>& cbf = {},
                      const std::function<int(int, int)>& crf = {}) const
    {
        std::string s = "FRAME\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.push_back(char(yf(x, y)));
        for (const auto* f : {&cbf, &crf})
            for (int y = 0; y < chroma_h(); ++y)
                for (int x = 0; x < chroma_w(); ++x) s.push_back(char(*f ? (*f)(x, y) : 128));
        return s;
    }
    std::string flat(int y, int cb = 128, int cr = 128) const
    {
        return frame([=](int, int) { return y; }, [=](int, int) { return cb; },
                     [=](int, int) { return cr; });
    }
};

bool all_near(const CameraFrame& f, int v, int tolerance = 0)
{
    return std::all_of(f.begin(), f.end(),
                       [&](std::uint8_t p) { return std::abs(p - v) <= tolerance; });
}

// The first machine clock at which `frames` frame periods have passed.
std::uint64_t frame_time(double frames, int fps = 25)
{
    return static_cast<std::uint64_t>(std::ceil(frames * pit_input_hz / fps));
}

TEST_F(CameraFiles, RecordingShowsTheFrameOfEachMachineTimeAndKeepsTheLast)
{
    const Y4m v{40, 30, "mono"};
    auto cam = open_camera("y4m:" +
                           write("three.y4m", v.header() + v.flat(40) + v.flat(120) + v.flat(200)));
    struct Step {
        double at_frames;
        int grey;
    };
    // Time only runs forward in a machine; a later grab at an earlier time stays put.
    const Step steps[] = {{0, 40},    {0.99, 40}, {1.0, 120},  {1.5, 120},
                          {2.0, 200}, {3.0, 200}, {2500, 200}, {0, 200}};
    for (const auto& s : steps)
        EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(s.at_frames)), s.grey))
            << "at frame " << s.at_frames;
}

TEST_F(CameraFiles, RecordingThatBreaksOffKeepsItsLastCompleteFrame)
{
    const Y4m v{16, 16, "420"};
    std::string body = v.header() + v.flat(30) + v.flat(60);
    body += v.flat(90).substr(0, 100);  // a third frame cut short
    auto cam = open_camera("y4m:" + write("broken.y4m", body));
    EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(1)), 60));
    EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(2)), 60));
    EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(50)), 60));
}

TEST_F(CameraFiles, RecordingPassesOverFramesItNeverShows)
{
    // Ten frames of grey 10 k, some with frame parameters, then an eleventh cut short;
    // each frame is larger than the camera's read buffer, so passing over one is a seek.
    const Y4m v{160, 144, "444"};
    std::string body = v.header();
    for (int k = 0; k < 10; ++k) {
        std::string f = v.flat(10 * k);
        if (k % 3 == 1) f.replace(0, 6, "FRAME Ip XNOTE=k\n");
        body += f;
    }
    body += v.flat(200).substr(0, 40);
    const std::string file = write("ten.y4m", body);
    struct Step {
        double at_frames;
        int grey;
    };
    const std::vector<std::vector<Step>> runs = {
        {{0, 0}, {5.5, 50}, {8, 80}, {9.2, 90}, {500, 90}},
        {{0, 0}, {500, 90}},  // every frame passed over, then the break: back to the ninth
        {{3, 30}, {10, 90}},  // the wanted frame is the broken one
        {{1e6, 90}, {2e6, 90}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        auto cam = open_camera("y4m:" + file);
        for (const auto& s : runs[r])
            EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(s.at_frames)), s.grey))
                << "run " << r << " at frame " << s.at_frames;
    }
}

TEST_F(CameraFiles, RecordingOnADescriptorStartsWhereTheDescriptorStands)
{
    // A stream stored after other data; frames larger than the read buffer, so a grab that
    // passes over frames seeks relative to where the stream began.
    const Y4m v{160, 144, "444"};
    const std::string prefix(1000, 'x');
    std::string body = prefix + v.header();
    for (int k = 0; k < 4; ++k) body += v.flat(20 + 10 * k);
    const int fd = ::open(write("inside.bin", body).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, off_t(prefix.size()), SEEK_SET), off_t(prefix.size()));
    auto cam = open_y4m_camera(fd, "inside");
    ::close(fd);
    EXPECT_TRUE(all_near(grab(*cam, Filter::none, 0), 20));
    EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(2)), 40));
    EXPECT_TRUE(all_near(grab(*cam, Filter::none, frame_time(40)), 50));
}

TEST_F(CameraFiles, EveryChromaLayoutGivesTheSameColours)
{
    // 64 x 48: the centre square is x 8..55, whose left half (x < 32) is red and right half
    // blue, each in full-range BT.601; frame 0 is grey, so the second frame also proves the
    // size of the chroma planes. Odd sizes round the chroma planes up.
    for (const std::string chroma : {"420jpeg", "420paldv", "420mpeg2", "420", "422", "444", ""}) {
        const Y4m v{64, 48, chroma};
        const int sx = chroma == "444" ? 1 : 2;
        auto y = [](int x, int) { return x < 32 ? 76 : 29; };
        auto cb = [&](int x, int) { return x * sx < 32 ? 85 : 255; };
        auto cr = [&](int x, int) { return x * sx < 32 ? 255 : 107; };
        auto cam = open_camera(
            "y4m:" + write("c" + chroma + ".y4m", v.header() + v.flat(128) + v.frame(y, cb, cr)));
        const CameraFrame red = grab(*cam, Filter::red, frame_time(1));
        const CameraFrame green = grab(*cam, Filter::green, frame_time(1));
        const CameraFrame blue = grab(*cam, Filter::blue, frame_time(1));
        const CameraFrame luma = grab(*cam, Filter::none, frame_time(1));
        for (const int row : {0, 100, 255}) {
            for (int x = 0; x < camera_size; ++x) {
                const bool left = x < 128;
                ASSERT_NEAR(at(red, x, row), left ? 255 : 0, 2) << chroma << " x " << x;
                ASSERT_NEAR(at(green, x, row), 0, 2) << chroma << " x " << x;
                ASSERT_NEAR(at(blue, x, row), left ? 0 : 255, 2) << chroma << " x " << x;
                ASSERT_EQ(at(luma, x, row), left ? 76 : 29) << chroma << " x " << x;
            }
        }
    }
    const Y4m odd{33, 17, "420"};
    auto cam =
        open_camera("y4m:" + write("odd.y4m", odd.header() + odd.flat(10) + odd.flat(76, 85, 255)));
    EXPECT_TRUE(all_near(grab(*cam, Filter::red, frame_time(1)), 255, 2));
    EXPECT_TRUE(all_near(grab(*cam, Filter::blue, frame_time(1)), 0, 2));
}

TEST_F(CameraFiles, StudioRangeLumaIsStretchedToFullGrey)
{
    struct Case {
        int y, grey;
    };
    const Case cases[] = {{16, 0}, {235, 255}, {126, 128}, {5, 0}, {250, 255}, {60, 51}};
    for (const auto& c : cases) {
        for (const std::string range : {"", " XCOLORRANGE=LIMITED"}) {
            Y4m v{20, 20, "mono", range};
            auto cam = open_camera("y4m:" + write("r.y4m", v.header() + v.flat(c.y)));
            EXPECT_TRUE(all_near(grab(*cam), c.grey)) << "Y " << c.y << range;
            // A grey picture is grey through every filter.
            EXPECT_TRUE(all_near(grab(*cam, Filter::red), c.grey)) << "Y " << c.y << range;
        }
    }
}

TEST_F(CameraFiles, StreamFramesAreCroppedToTheCentre)
{
    // Margins at 255 around a black centre square, wide and tall.
    for (const auto& [w, h] : {std::pair{64, 48}, std::pair{48, 64}, std::pair{301, 300}}) {
        const Y4m v{w, h, "mono"};
        const int side = std::min(w, h), x0 = (w - side) / 2, y0 = (h - side) / 2;
        auto yf = [&](int x, int y) {
            return x >= x0 && x < x0 + side && y >= y0 && y < y0 + side ? 0 : 255;
        };
        auto cam = open_camera("y4m:" + write("crop.y4m", v.header() + v.frame(yf)));
        EXPECT_TRUE(all_near(grab(*cam), 0)) << w << "x" << h;
    }
}

TEST_F(CameraFiles, BadStreamsAreRefusedAtOpen)
{
    const Y4m v{8, 8, "mono"};
    const std::string good_frame = v.flat(50);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"wrong magic", "YUV4MPEG3 W8 H8\n" + good_frame},
        {"magic glued to a tag", "YUV4MPEG2W8 H8\n" + good_frame},
        {"no width", "YUV4MPEG2 H8 Cmono\n" + good_frame},
        {"zero height", "YUV4MPEG2 W8 H0 Cmono\n" + good_frame},
        {"width not a number", "YUV4MPEG2 Wx8 H8 Cmono\n" + good_frame},
        {"too large", "YUV4MPEG2 W100000 H8 Cmono\n" + good_frame},
        {"bad frame rate", "YUV4MPEG2 W8 H8 F25 Cmono\n" + good_frame},
        {"ten-bit samples", "YUV4MPEG2 W8 H8 C420p10\n" + good_frame},
        {"alpha plane", "YUV4MPEG2 W8 H8 C444alpha\n" + good_frame},
        {"header only", v.header()},
        {"header without its newline", "YUV4MPEG2 W8 H8 Cmono"},
        {"endless header", "YUV4MPEG2 W8 H8" + std::string(10'000, ' ')},
        {"frame cut short", v.header() + good_frame.substr(0, 30)},
        {"frame marker wrong", v.header() + "FRAMX\n" + good_frame.substr(6)},
        {"frame marker glued", v.header() + "FRAMEX\n" + good_frame.substr(6)},
        {"a PNG", "\x89PNG\r\n\x1a\n" + std::string(100, '\0')},
    };
    for (const auto& c : cases) {
        const std::string file = write("bad.y4m", c.bytes);
        EXPECT_THROW(open_camera("y4m:" + file), CameraError) << c.what;
    }
    // The good frame itself opens, so the cases above fail for their own fault.
    EXPECT_NO_THROW(open_camera("y4m:" + write("good.y4m", v.header() + good_frame)));
}

// ---- live streams ----

struct Pipe {
    int r = -1, w = -1;
    Pipe() { EXPECT_EQ(::pipe(&r), 0); }
    ~Pipe() { close_write(), close_read(); }
    void put(const std::string& s) const
    {
        std::size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(w, s.data() + done, s.size() - done);
            ASSERT_GT(n, 0);
            done += std::size_t(n);
        }
    }
    void close_write()
    {
        if (w >= 0) ::close(w), w = -1;
    }
    void close_read()
    {
        if (r >= 0) ::close(r), r = -1;
    }
};

TEST(LiveCamera, GrabTakesTheNewestFrameAndABreakKeepsTheLastGood)
{
    const Y4m v{32, 24, "420"};
    Pipe p;
    p.put(v.header() + v.flat(20));
    auto cam = open_y4m_camera(p.r, "test pipe");
    p.close_read();  // the camera has its own descriptor
    EXPECT_TRUE(all_near(grab(*cam), 20));

    // Several frames at once: a grab skips to the newest, never one in between.
    p.put(v.flat(40) + v.flat(60) + v.flat(80));
    // A stream's thread runs at its own pace: a generous bound.
    ASSERT_TRUE(eventually([&] { return all_near(grab(*cam), 80); }, std::chrono::seconds(20),
                           std::chrono::milliseconds(2)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(all_near(grab(*cam), 80));

    // The writer dies halfway through a frame.
    p.put(v.flat(100).substr(0, 500));
    p.close_write();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(all_near(grab(*cam, Filter::green), 80));
}

TEST(LiveCamera, WaitsForTheFirstFrameAndCanBeDroppedWhileItsWriterIsSilent)
{
    const Y4m v{16, 16, "mono"};
    Pipe p;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.put(v.header());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.put(v.flat(200));
    });
    auto cam = open_y4m_camera(p.r, "slow pipe");
    writer.join();
    EXPECT_TRUE(all_near(grab(*cam), 200));
    cam.reset();  // its thread is blocked on a silent pipe and must still end
    SUCCEED();
}

TEST(LiveCamera, PipeThatIsNotAStreamIsRefused)
{
    for (const std::string& bytes : {std::string("P5 2 2 255\n...."), std::string(""),
                                     std::string("YUV4MPEG2 W4 H4 Cmono\n")}) {
        Pipe p;
        p.put(bytes);
        p.close_write();
        EXPECT_THROW(open_y4m_camera(p.r, "pipe"), CameraError) << bytes;
    }
}

// The reasons say what is wrong and what would work.
TEST(LiveCamera, RefusalsSayWhatIsWrongAndWhatWorks)
{
    struct Case {
        std::string bytes;
        bool file;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"",
         false,
         {"the stream ended before a YUV4MPEG2 header",
          "the program feeding the pipe may have failed"}},
        {"", true, {"the file is empty"}},
        {"YUV4MPEG2 W8 H8 C420p10\n",
         false,
         {"unsupported colour space C420p10", "C420jpeg", "Cmono", "-pix_fmt yuv420p"}},
    };
    for (const auto& c : cases) {
        std::string why;
        if (c.file) {
            char name[] = "/tmp/camera_refusal_XXXXXX";
            const int fd = ::mkstemp(name);
            ASSERT_GE(fd, 0);
            ::unlink(name);
            try {
                open_y4m_camera(fd, "");
            } catch (const CameraError& e) {
                why = e.what();
            }
            ::close(fd);
        } else {
            Pipe p;
            p.put(c.bytes);
            p.close_write();
            try {
                open_y4m_camera(p.r, "");
            } catch (const CameraError& e) {
                why = e.what();
            }
        }
        for (const auto& part : c.says) EXPECT_NE(why.find(part), std::string::npos) << why;
    }
}

TEST(LiveCamera, StandardInputIsTheDashSource)
{
    const Y4m v{16, 16, "444"};
    Pipe p;
    p.put(v.header() + v.flat(76, 85, 255));
    p.close_write();
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(p.r, STDIN_FILENO);
    std::unique_ptr<Camera> cam;
    std::string error;
    try {
        cam = open_camera("y4m:-");
    } catch (const CameraError& e) {
        error = e.what();
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ASSERT_TRUE(cam) << error;
    EXPECT_TRUE(all_near(grab(*cam, Filter::red), 255, 2));
}

TEST(LiveCamera, FramesFromFfmpeg)
{
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
    FILE* ff = ::popen("ffmpeg -loglevel error -f lavfi -i testsrc=size=320x240:rate=25 "
                       "-frames:v 10 -f yuv4mpegpipe -pix_fmt yuv420p - 2>/dev/null",
                       "r");
    ASSERT_NE(ff, nullptr);
    std::unique_ptr<Camera> cam;
    try {
        cam = open_y4m_camera(::fileno(ff), "ffmpeg");
    } catch (const CameraError& e) {
        ::pclose(ff);
        FAIL() << e.what();
    }
    const CameraFrame first = grab(*cam);
    // The test card has colour and detail: not flat, and the filters see different things.
    const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
    EXPECT_GT(*hi - *lo, 100);
    EXPECT_NE(grab(*cam, Filter::red), grab(*cam, Filter::blue));
    // Its counter runs, so a later frame differs from the first.
    EXPECT_TRUE(eventually([&] { return grab(*cam) != first; }, std::chrono::seconds(20),
                           std::chrono::milliseconds(2)));
    cam.reset();
    ::pclose(ff);
}

}  // namespace

// A picture given a row at a time, or pass by pass in parts of rows as an interlaced PNG
// comes, averages to the very frames of the whole picture through each filter and box_scale,
// whatever its size: cropped, scaled up or down, by whole or by partial pixels.
TEST(FilteredFrames, RowByRowGivesTheFramesOfTheWholePicture)
{
    for (const auto& [w, h] :
         {std::pair{16, 16}, {300, 200}, {256, 256}, {1000, 999}, {7, 300}, {513, 512}, {1, 1}}) {
        std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
        std::uint32_t seed = 99;
        for (auto& v : rgb) v = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        // The whole picture's frames, as the camera made them before.
        const CentreSquare sq = centre_square(w, h);
        std::array<CameraFrame, 4> whole{};
        std::vector<std::uint8_t> grey(std::size_t(sq.side) * sq.side);
        for (int f = 0; f < 4; ++f) {
            for (int y = 0; y < sq.side; ++y)
                for (int x = 0; x < sq.side; ++x) {
                    const std::uint8_t* p = &rgb[(std::size_t(y + sq.y0) * w + x + sq.x0) * 3];
                    grey[std::size_t(y) * sq.side + x] =
                        through_filter(p[0], p[1], p[2], static_cast<Filter>(f));
                }
            box_scale(grey.data(), sq.side, sq.side, whole[f]);
        }
        for (const bool by_passes : {false, true}) {
            FilteredFrames frames;
            frames.size(w, h);
            if (!by_passes) {
                for (int y = 0; y < h; ++y) frames.pixels(y, 0, 1, &rgb[std::size_t(y) * w * 3], w);
            } else {
                // Every other column of every row, then the rest, last row first.
                std::vector<std::uint8_t> part;
                for (const int x0 : {0, 1})
                    for (int y = h - 1; y >= 0; --y) {
                        part.clear();
                        for (int x = x0; x < w; x += 2)
                            part.insert(part.end(), &rgb[(std::size_t(y) * w + x) * 3],
                                        &rgb[(std::size_t(y) * w + x) * 3] + 3);
                        frames.pixels(y, x0, 2, part.data(), static_cast<int>(part.size() / 3));
                    }
            }
            EXPECT_EQ(frames.frames(), whole)
                << w << " x " << h << (by_passes ? ", by passes" : "");
        }
    }
}
