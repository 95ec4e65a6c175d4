// The digitiser driven through its port as a program would drive it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/cameras/camera_kinds.h"
#include "platform/devices/digitiser.h"

namespace {

// A camera whose picture is a known function of its scene number; it records every grab.
class FakeCamera final : public Camera {
public:
    int scene = 0;
    struct Grab {
        std::uint64_t clock;
        Filter filter;
    };
    std::vector<Grab> grabs;

    static std::uint8_t pixel(int scene, int i)
    {
        return static_cast<std::uint8_t>((i * 7 + (i >> 8) * 13 + scene * 101) & 0xFF);
    }
    void grab(std::uint64_t clock, Filter filter, CameraFrame& out) override
    {
        grabs.push_back({clock, filter});
        for (int i = 0; i < camera_size * camera_size; ++i) out[i] = pixel(scene, i);
    }
};

// The port as the machine presents it: every access costs `step` clocks of machine time.
struct Bus {
    Digitiser& dev;
    std::uint64_t step = 1;
    std::uint64_t clock = 0;
    std::uint64_t reads = 0;

    std::uint8_t in()
    {
        ++reads;
        const std::uint8_t v = dev.read(digitiser_port, clock);
        clock += step;
        return v;
    }
    void out(std::uint8_t v)
    {
        dev.write(digitiser_port, v, clock);
        clock += step;
    }
    void out(std::initializer_list<std::uint8_t> bytes)
    {
        for (const auto b : bytes) out(b);
    }
    // Reads until bit 7 shows `level`; the count of reads, or -1 past `cap`.
    int wait_for(bool level, int cap = 100'000)
    {
        for (int n = 1; n <= cap; ++n)
            if (((in() & 0x80) != 0) == level) return n;
        return -1;
    }
};

// The probe's two phases; the reads each phase took, 0 for a phase that timed out.
struct ProbeResult {
    int phase1 = 0, phase2 = 0;
};
ProbeResult probe(Bus& bus)
{
    ProbeResult r;
    for (int budget = 1000, n = 1;; ++n) {
        const std::uint8_t v = bus.in();
        if (--budget == 0) return r;
        if (v & 0x80) {
            r.phase1 = n;
            break;
        }
    }
    for (int budget = 10000, n = 1;; ++n) {
        const std::uint8_t v = bus.in();
        if (--budget == 0) return r;
        if (!(v & 0x80)) {
            r.phase2 = n;
            break;
        }
    }
    return r;
}

constexpr std::uint8_t start_cmd[] = {0x64, 0x6D};
constexpr std::uint8_t grab_cmd[] = {0x64, 0x61, 0x63};
constexpr std::uint8_t setup_cmd[] = {0x60, 0x64, 0x65, 0x64, 0xE4, 0xE5};

void send(Bus& bus, const std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) bus.out(bytes[i]);
}

// The whole acquisition: 12 bytes, two pulses, 65,535 pixels; returns the raw bytes read.
std::vector<std::uint8_t> acquire(Bus& bus)
{
    send(bus, start_cmd, 2);
    EXPECT_GT(bus.wait_for(true), 0);
    EXPECT_GT(bus.wait_for(false), 0);
    send(bus, grab_cmd, 3);
    EXPECT_GT(bus.wait_for(true), 0);
    EXPECT_GT(bus.wait_for(false), 0);
    send(bus, setup_cmd, 6);
    std::vector<std::uint8_t> raw(65535);
    for (auto& b : raw) b = bus.in();
    bus.out(0x65);
    return raw;
}

TEST(Digitiser, ProbeFindsTheStatusLineAtAnyHostSpeed)
{
    // step: clocks per port access (0 is a host infinitely fast against machine time; 5,000
    // is one whose reads are 4 ms apart); before: reads made first, to meet the line at
    // every point of its cycle; acquired: the probe follows a full acquisition.
    struct Case {
        std::uint64_t step;
        int before;
        bool acquired;
    };
    std::vector<Case> cases;
    for (const std::uint64_t step : {0, 1, 3, 59, 60, 61, 5000})
        for (int before = 0; before < 40; ++before)
            cases.push_back({step, before, before % 7 == 3});
    for (const auto& c : cases) {
        FakeCamera cam;
        Digitiser dev(cam);
        Bus bus{dev, c.step};
        if (c.acquired) acquire(bus);
        for (int i = 0; i < c.before; ++i) bus.in();
        const ProbeResult r = probe(bus);
        // Found, and well inside both budgets (never on the last read of one).
        EXPECT_GT(r.phase1, 0) << "step " << c.step << " before " << c.before;
        EXPECT_GT(r.phase2, 0) << "step " << c.step << " before " << c.before;
        EXPECT_LE(r.phase1, 2 * int(Digitiser::idle_level_reads) + 1);
        EXPECT_LE(r.phase2, 2 * int(Digitiser::idle_level_reads) + 1);
    }
}

TEST(Digitiser, IdleLineKeepsTogglingOverManyReads)
{
    FakeCamera cam;
    Digitiser dev(cam);
    Bus bus{dev, 0};
    // With time frozen, every level lasts exactly idle_level_reads reads, starting low.
    std::vector<int> runs{0};
    bool last = false;
    for (int i = 0; i < 10'008; ++i) {
        const std::uint8_t v = bus.in();
        ASSERT_TRUE(v == 0x00 || v == 0x80) << i;
        const bool level = v & 0x80;
        if (level != last) runs.push_back(0);
        ++runs.back();
        last = level;
    }
    runs.pop_back();  // the half run the loop cut short
    EXPECT_EQ(runs.size(), 10'000u / Digitiser::idle_level_reads);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], int(Digitiser::idle_level_reads)) << "run " << i;
    EXPECT_TRUE(cam.grabs.empty());
}

TEST(Digitiser, AcquisitionDeliversTheGrabbedFrameRowMajorAsSixBits)
{
    FakeCamera cam;
    cam.scene = 3;
    Digitiser dev(cam);
    Bus bus{dev};
    const auto raw = acquire(bus);
    ASSERT_EQ(cam.grabs.size(), 1u);
    for (int i = 0; i < 65535; ++i) {
        ASSERT_EQ(raw[i], FakeCamera::pixel(3, i) >> 2) << "pixel " << i;
    }
    // The line is back to its idle toggling after the end byte.
    const ProbeResult r = probe(bus);
    EXPECT_GT(r.phase1, 0);
    EXPECT_GT(r.phase2, 0);
}

TEST(Digitiser, EachAcquisitionGrabsAnewAtTheMachineTimeOfTheGrab)
{
    FakeCamera cam;
    Digitiser dev(cam, Filter::green);
    Bus bus{dev};
    cam.scene = 1;
    const auto first = acquire(bus);
    cam.scene = 2;
    bus.clock += 1'000'000;
    dev.set_filter(Filter::blue);
    send(bus, start_cmd, 2);
    bus.wait_for(true);
    bus.wait_for(false);
    send(bus, grab_cmd, 3);
    const std::uint64_t grab_write_clock = bus.clock - bus.step;
    bus.wait_for(true);
    bus.wait_for(false);
    cam.scene = 9;  // the picture changes after the grab: the readout still shows scene 2
    send(bus, setup_cmd, 6);
    std::vector<std::uint8_t> second(65535);
    for (auto& b : second) b = bus.in();
    bus.out(0x65);

    ASSERT_EQ(cam.grabs.size(), 2u);
    EXPECT_EQ(cam.grabs[0].filter, Filter::green);
    EXPECT_EQ(cam.grabs[1].filter, Filter::blue);
    EXPECT_EQ(cam.grabs[1].clock, grab_write_clock);
    EXPECT_NE(first, second);
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(second[i], FakeCamera::pixel(2, i) >> 2) << i;
}

TEST(Digitiser, StartAndGrabEachShowOneShortBusyPulse)
{
    for (const std::uint64_t step : {0, 1, 100}) {
        FakeCamera cam;
        Digitiser dev(cam);
        Bus bus{dev, step};
        for (const auto* cmd : {start_cmd, grab_cmd}) {
            for (int i = 0; i < 5; ++i) bus.in();  // wherever the idle line happens to be
            send(bus, cmd, cmd == start_cmd ? 2 : 3);
            // The pulse is up on the first read, down within a few, then stays down for a
            // while: a waiter never mistakes the idle toggling for a second pulse.
            EXPECT_EQ(bus.in() & 0x80, 0x80) << "step " << step;
            int high = 1;
            while (bus.in() & 0x80) ++high;
            EXPECT_LE(high, int(Digitiser::busy_reads)) << "step " << step;
            if (step <= 1) {
                for (int i = 0; i < 8; ++i) EXPECT_EQ(bus.in() & 0x80, 0) << "step " << step;
            }
        }
        EXPECT_EQ(cam.grabs.size(), 1u);
    }
}

TEST(Digitiser, ReadoutWrapsAfterAllPixelsAndAnyWriteEndsIt)
{
    FakeCamera cam;
    Digitiser dev(cam);
    Bus bus{dev};
    acquire(bus);
    // Set up again with no new grab: the same picture, from (0, 0), and past its end again.
    send(bus, setup_cmd, 6);
    EXPECT_EQ(cam.grabs.size(), 1u);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(bus.in(), FakeCamera::pixel(0, i) >> 2) << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bus.in(), FakeCamera::pixel(0, i) >> 2);
    bus.out(0x42);  // a byte that means nothing still ends the readout
    for (int i = 0; i < 100; ++i) {
        const auto v = bus.in();
        EXPECT_TRUE(v == 0x00 || v == 0x80) << v;
    }
}

TEST(Digitiser, ReadoutWithoutAGrabShowsTheCameraNow)
{
    FakeCamera cam;
    cam.scene = 5;
    Digitiser dev(cam);
    Bus bus{dev};
    send(bus, setup_cmd, 6);
    ASSERT_EQ(cam.grabs.size(), 1u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(bus.in(), FakeCamera::pixel(5, i) >> 2);
}

TEST(Digitiser, OtherPortsFloatAndAreIgnored)
{
    FakeCamera cam;
    Digitiser dev(cam);
    for (const std::uint16_t port : {0x3EE, 0x3F0, 0x2EF, 0x61}) {
        for (const std::uint8_t b : setup_cmd) dev.write(port, b, 0);
        EXPECT_EQ(dev.read(port, 0), 0xFF) << port;
    }
    EXPECT_TRUE(cam.grabs.empty());
    EXPECT_EQ(dev.read(digitiser_port, 0), 0x00);  // still idle, not in a readout
}

TEST(Digitiser, DeliversAStillPictureThroughTheRealCamera)
{
    // 512 x 256 grey: the centre square is x 128..383, shown 1:1; the margins are white.
    const std::string path = ::testing::TempDir() + "digitiser_still.pgm";
    {
        std::ofstream f(path, std::ios::binary);
        f << "P5 512 256 255\n";
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                f.put(char(x < 128 || x >= 384 ? 255 : (x - 128 + 3 * y) & 0xFF));
    }
    auto cam = open_camera("image:" + path);
    Digitiser dev(*cam);
    Bus bus{dev};
    const auto raw = acquire(bus);
    std::remove(path.c_str());
    for (int i = 0; i < 65535; ++i) {
        const int x = i % 256, y = i / 256;
        ASSERT_EQ(raw[i], ((x + 3 * y) & 0xFF) >> 2) << x << "," << y;
    }
}

TEST(Digitiser, SurvivesAnyByteSequenceAndStillAcquires)
{
    FakeCamera cam;
    Digitiser dev(cam);
    Bus bus{dev};
    std::mt19937 rng(7);
    // Mostly the protocol's own bytes, so commands are completed and cut short in every way.
    const std::uint8_t alphabet[] = {0x60, 0x61, 0x63, 0x64, 0x65, 0x6D, 0xE4, 0xE5, 0x00, 0xFF};
    for (int i = 0; i < 200'000; ++i) {
        const auto r = rng();
        if (r % 3 == 0)
            bus.out(alphabet[(r >> 8) % std::size(alphabet)]);
        else
            bus.in();
    }
    bus.out(0x65);
    cam.scene = 4;
    const auto raw = acquire(bus);
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(raw[i], FakeCamera::pixel(4, i) >> 2) << i;
}

}  // namespace
