// The digitiser's byte protocol as the program speaks it: the probe's read budgets and its
// failure feedback, the acquisition's command bytes, waits and stored encoding, and the
// bounded waits for a device that stops answering.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "capture/digitiser.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "support/capture_test_support.h"
#include "support/scripted_digitiser.h"
#include "support/test_machine.h"

namespace {

// The sprite's opaque values run from 0x80 to 0x80 + 5 * 16 + 15 = 0xDF, so none equals the
// transparent 0xFF, the failure screen's index 1 or the 0x77 fill.
constexpr std::uint16_t sprite_w = 16, sprite_h = 6;

// Sprite 12 with a known image, one column transparent.
std::uint8_t sprite12_pixel(std::uint16_t x, std::uint16_t y)
{
    // Each opaque pixel has its own value, so a sprite drawn shifted or with the wrong row width
    // shows up as a mismatch.
    return x == 3 ? 0xFF : static_cast<std::uint8_t>(0x80 + y * sprite_w + x);
}

// Each case builds a fresh rig, so reads, clock, speaker events and screen contents never carry
// over from the case before.
struct Rig {
    TestMachine m;
    Rig()
    {
        m.allocate_work_buffers();
        install_sprite(12, sprite_w, sprite_h, sprite12_pixel);
        set_video_mode(0x13);
        // 64,000 bytes are the full 320 x 200 screen.
        mem_fill(graphics_screen, 0, 0x77, 64000);  // a screen the probe must leave alone
    }
};

}  // namespace

TEST(ProbeDigitiser, BudgetsCountReadsAndTheBitIsTestedAfterTheBudget)
{
    struct Case {
        const char* what;
        // The answer depends only on n, the number of the read counted from 1 across both phases.
        std::uint8_t (*answer)(std::uint64_t n);
        bool found;
        std::uint64_t reads;
    };
    // Phase 1 may make 1,000 reads and phase 2 10,000, and the read that spends a budget fails
    // whatever its bit says. So a first 1 on read 1,000 is too late, while one on read 999 leaves
    // read 1,000 to end phase 2. A constant 0xFF passes phase 1 on its first read and then spends
    // all of phase 2, 1 + 10,000 reads.
    const Case cases[] = {
        {"always 0x00", [](std::uint64_t) -> std::uint8_t { return 0x00; }, false, 1000},
        {"always 0xFF", [](std::uint64_t) -> std::uint8_t { return 0xFF; }, false, 10001},
        {"0x80 then 0x00", [](std::uint64_t n) -> std::uint8_t { return n == 1 ? 0x80 : 0x00; },
         true, 2},
        {"first 1 on read 1000",
         [](std::uint64_t n) -> std::uint8_t { return n >= 1000 ? 0x80 : 0x00; }, false, 1000},
        {"first 1 on read 999, 0 next",
         [](std::uint64_t n) -> std::uint8_t { return n == 999 ? 0x80 : 0x00; }, true, 1000},
        // Phase 2 begins with read 2: its 9,999th read is read 10,000, its last read 10,001.
        {"0 on phase 2's 9,999th read",
         [](std::uint64_t n) -> std::uint8_t { return n < 10000 ? 0x80 : 0x00; }, true, 10000},
        {"0 on phase 2's last read",
         [](std::uint64_t n) -> std::uint8_t { return n < 10001 ? 0x80 : 0x00; }, false, 10001},
        {"only bit 7 counts", [](std::uint64_t n) -> std::uint8_t { return n == 1 ? 0x80 : 0x7F; },
         true, 2},
    };
    for (const auto& c : cases) {
        Rig rig;
        ScriptedPort port(c.answer);
        rig.m->plug_digitiser(&port);
        EXPECT_EQ(probe_digitiser(), c.found) << c.what;
        EXPECT_EQ(port.reads, c.reads) << c.what;
        EXPECT_TRUE(port.writes.empty()) << c.what << ": the probe wrote to the port";
        // The port is declared after the rig and so is destroyed first; unplugging it keeps the
        // machine from holding a pointer to a dead object.
        rig.m->plug_digitiser(nullptr);
    }
}

TEST(ProbeDigitiser, NoDeviceFloatsHighAndFailsAfter10001Reads)
{
    Rig rig;
    const std::uint64_t start = rig.m->now();
    EXPECT_FALSE(probe_digitiser());
    // Each port read costs one clock; the failure feedback's tone and pause come after.
    const auto events = rig.m->speaker.all();
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    // The floating line reads with bit 7 set, so phase 1 takes one read and phase 2 its whole
    // budget of 10,000.
    EXPECT_GE(events.front().clock - start, 10001u);
    EXPECT_LE(events.front().clock - start, 10001u + 40) << "more reads than 10,001";
}

TEST(ProbeDigitiser, SuccessDrawsNothingAndIsSilent)
{
    Rig rig;
    // Odd reads show 1 and even reads 0, so the probe succeeds after two reads.
    ScriptedPort port([](std::uint64_t n) -> std::uint8_t { return n % 2 ? 0x80 : 0x00; });
    rig.m->plug_digitiser(&port);
    ASSERT_TRUE(probe_digitiser());
    for (std::uint16_t i = 0; i < 64000; ++i)
        ASSERT_EQ(peek8(graphics_screen, i), 0x77) << "screen byte " << i;
    EXPECT_TRUE(rig.m->speaker.all().empty());
    rig.m->plug_digitiser(nullptr);
}

TEST(ProbeDigitiser, FailureShowsIndex1AndSprite12ThenTheToneAndPause)
{
    Rig rig;
    ScriptedPort port([](std::uint64_t) -> std::uint8_t { return 0x00; });
    rig.m->plug_digitiser(&port);
    // Taken before the probe so that any hiding of the pointer must be matched by a showing when
    // it returns.
    const int shown_before = rig.m->mouse.show_counter();
    const std::uint64_t start = rig.m->now();
    ASSERT_FALSE(probe_digitiser());
    const std::uint64_t end = rig.m->now();

    for (std::uint16_t y = 0; y < 200; ++y) {
        for (std::uint16_t x = 0; x < 320; ++x) {
            std::uint8_t want = 1;
            // The sprite's top left corner is at (77, 73), so it covers columns 77 to 92 and rows
            // 73 to 78.
            if (x >= 77 && x < 77 + sprite_w && y >= 73 && y < 73 + sprite_h) {
                const std::uint8_t s = sprite12_pixel(static_cast<std::uint16_t>(x - 77),
                                                      static_cast<std::uint16_t>(y - 73));
                // The transparent column 3 lands on screen column 80, where the background index 1
                // must show through.
                if (s != 0xFF) want = s;
            }
            ASSERT_EQ(peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x)), want)
                << "pixel " << x << "," << y;
        }
    }
    // One tone at 3,024 Hz on the tick clock, then delay_ms(450) in silence (530,569
    // clocks on the timer count) before the probe returns.
    const auto events = rig.m->speaker.all();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].on);
    EXPECT_EQ(events[0].divisor, digitiser_error_divisor);
    EXPECT_FALSE(events[1].on);
    // A constant 0x00 fails in phase 1, so 1,000 reads at one clock each come before the tone; the
    // 40 allows for the other work on the way.
    EXPECT_LE(events[0].clock - start, 1000u + 40) << "the tone follows the last read";
    // Measured from the speaker going off to the probe's return, so the tone's own length does not
    // count.
    const std::uint64_t pause = end - events[1].clock;
    EXPECT_GE(pause, 530'569u);
    EXPECT_LE(pause, 530'569u + 40);
    EXPECT_EQ(rig.m->mouse.show_counter(), shown_before) << "the pointer is left as it was";
    EXPECT_TRUE(port.writes.empty());
    rig.m->plug_digitiser(nullptr);
}

TEST(AcquireFrame, StoresEightyMinusTheLowSixBits)
{
    struct Case {
        std::uint8_t port_byte, stored;
    };
    // Bits 6 and 7 are dropped before the subtraction: 0x7F becomes 0x3F and is stored as 0x50 -
    // 0x3F = 0x11, and 0x21 as 0x50 - 0x21 = 0x2F. Stored values therefore stay within 0x11 to
    // 0x50.
    const Case cases[] = {{0x00, 0x50}, {0x3F, 0x11}, {0xFF, 0x11}, {0xC0, 0x50},
                          {0x80, 0x50}, {0x40, 0x50}, {0x21, 0x2F}, {0x7F, 0x11}};
    for (const auto& c : cases) {
        Rig rig;
        QuickDigitiser dev;
        dev.readout = [&c](std::uint32_t) { return c.port_byte; };
        rig.m->plug_digitiser(&dev);
        // 0xA5 lies outside the stored range, so no pixel written here by mistake could pass for
        // it.
        poke8(app.frame_buf, 65535, 0xA5);
        acquire_frame(app.frame_buf);
        for (std::uint32_t i = 0; i < 65535; ++i)
            ASSERT_EQ(peek8(app.frame_buf, static_cast<std::uint16_t>(i)), c.stored)
                << "port byte " << int(c.port_byte) << " at offset " << i;
        EXPECT_EQ(peek8(app.frame_buf, 65535), 0xA5) << "the last byte is never written";
        rig.m->plug_digitiser(nullptr);
    }
}

TEST(AcquireFrame, PixelsLandRowMajorInTheOrderRead)
{
    Rig rig;
    QuickDigitiser dev;
    // Every byte value, row and column told apart: bits 6 and 7 vary too.
    auto byte_at = [](std::uint32_t i) {
        // 256 * 7 is a multiple of 256, so without the i >> 8 term every row would look alike.
        // Offset 256 gives 1792 + 13 = 1805, which is 13 in eight bits and is stored as 0x43. Rows
        // 64 apart would still match in the low six bits, since 64 * 13 is a multiple of 64; the i
        // >> 11 term sets them 8 apart.
        return static_cast<std::uint8_t>((i * 7 + (i >> 8) * 13 + (i >> 11)) & 0xFF);
    };
    dev.readout = byte_at;
    rig.m->plug_digitiser(&dev);
    poke8(app.encode_buf, 65535, 0x00);
    acquire_frame(app.encode_buf);
    for (std::uint32_t i = 0; i < 65535; ++i)
        ASSERT_EQ(peek8(app.encode_buf, static_cast<std::uint16_t>(i)), 0x50 - (byte_at(i) & 0x3F))
            << "row " << i / 256 << " column " << i % 256;
    EXPECT_EQ(peek8(app.encode_buf, 65535), 0x00);
    EXPECT_EQ(dev.reads - 65535, 4u) << "two reads per pulse, two pulses, then the readout";
    rig.m->plug_digitiser(nullptr);
}

TEST(AcquireFrame, WritesTheTwelveCommandBytesAroundItsWaitsAndReadout)
{
    Rig rig;
    QuickDigitiser dev;
    dev.pulse_reads = 3;  // the line stays up for three reads per pulse
    rig.m->plug_digitiser(&dev);
    acquire_frame(app.frame_buf);
    // In order: two start bytes, three grab bytes, six setup bytes and the end byte.
    const std::vector<std::uint8_t> want = {0x64, 0x6D, 0x64, 0x61, 0x63, 0x60,
                                            0x64, 0x65, 0x64, 0xE4, 0xE5, 0x65};
    EXPECT_EQ(dev.writes, want);

    // Writes back to back; between them only the two waits (3 reads of 1, one of 0) and the
    // readout of 65,535 reads.
    std::vector<std::uint64_t> read_runs;
    // For each run of reads, the number of bytes written before it, which places the run within
    // the command sequence.
    std::vector<std::size_t> run_after_write;
    std::size_t writes_seen = 0;
    for (const auto& a : dev.log) {
        if (a.write) {
            ++writes_seen;
        } else {
            read_runs.push_back(a.count);
            run_after_write.push_back(writes_seen);
        }
    }
    EXPECT_EQ(read_runs, (std::vector<std::uint64_t>{4, 4, 65535}));
    // The waits follow the start and grab commands and the readout follows the setup, which leaves
    // only the twelfth byte, 0x65, after the last pixel.
    EXPECT_EQ(run_after_write, (std::vector<std::size_t>{2, 5, 11}));
    EXPECT_TRUE(rig.m->speaker.all().empty()) << "a working device gives no sound";
    rig.m->plug_digitiser(nullptr);
}

TEST(AcquireFrame, ASlowPulseIsAwaited)
{
    Rig rig;
    QuickDigitiser dev;
    // Long, but well under the 5,000,000 reads after which a wait gives up.
    dev.pulse_reads = 1'000'000;
    dev.readout = [](std::uint32_t) { return std::uint8_t{0x3F}; };
    rig.m->plug_digitiser(&dev);
    acquire_frame(app.frame_buf);
    EXPECT_EQ(dev.readouts, 1u);
    EXPECT_EQ(peek8(app.frame_buf, 0), 0x11);
    EXPECT_TRUE(rig.m->speaker.all().empty());
    rig.m->plug_digitiser(nullptr);
}

// A device that stops answering: each wait gives up after 5,000,000 reads; the end byte
// 0x65 is still sent, the target keeps its picture, and the digitiser failure sound plays.
TEST(AcquireFrame, ADeadDeviceEndsTheAcquisitionWithTheEndByteAndTheFailureSound)
{
    struct Case {
        const char* what;
        QuickDigitiser::Stall stall;
        std::vector<std::uint8_t> writes;
        std::uint64_t reads;
    };
    // Both waits for a 1 run to their limit. In the second case the start pulse has already been
    // answered, costing one read up and one down, hence the extra 2.
    const Case cases[] = {
        {"no pulse after the start", QuickDigitiser::Stall::start, {0x64, 0x6D, 0x65}, 5'000'000},
        {"no pulse after the grab",
         QuickDigitiser::Stall::grab,
         {0x64, 0x6D, 0x64, 0x61, 0x63, 0x65},
         2 + 5'000'000},
    };
    for (const auto& c : cases) {
        Rig rig;
        QuickDigitiser dev;
        dev.stall = c.stall;
        rig.m->plug_digitiser(&dev);
        // The counter is 32 bits wide because a 16-bit one would wrap at 65,536 and never end the
        // loop.
        for (std::uint32_t i = 0; i < 65536; ++i)
            poke8(app.frame_buf, static_cast<std::uint16_t>(i),
                  static_cast<std::uint8_t>(0x11 + i % 64));
        acquire_frame(app.frame_buf);
        EXPECT_EQ(dev.writes, c.writes) << c.what;
        EXPECT_EQ(dev.reads, c.reads) << c.what;
        EXPECT_EQ(dev.readouts, 0u) << c.what;
        bool kept = true;
        // Stops at the first changed byte, so a lost picture gives one failure message instead of
        // thousands.
        for (std::uint32_t i = 0; i < 65536 && kept; ++i)
            kept = peek8(app.frame_buf, static_cast<std::uint16_t>(i)) == 0x11 + i % 64;
        EXPECT_TRUE(kept) << c.what << ": the old picture was overwritten";
        EXPECT_EQ(tone_divisors(*rig.m), (std::vector<std::uint32_t>{digitiser_error_divisor}))
            << c.what;
        rig.m->plug_digitiser(nullptr);
    }
}

// A line stuck at 1 times out on the wait for 0, the same way.
TEST(AcquireFrame, ALineStuckHighTimesOutToo)
{
    Rig rig;
    ScriptedPort port([](std::uint64_t) -> std::uint8_t { return 0xFF; });
    rig.m->plug_digitiser(&port);
    acquire_frame(app.frame_buf);
    EXPECT_EQ(port.writes, (std::vector<std::uint8_t>{0x64, 0x6D, 0x65}));
    // The wait for 1 is met by the first read; the wait for 0 then uses its full limit, before any
    // grab byte is sent.
    EXPECT_EQ(port.reads, 1u + 5'000'000u);
    EXPECT_EQ(tone_divisors(*rig.m), (std::vector<std::uint32_t>{digitiser_error_divisor}));
    rig.m->plug_digitiser(nullptr);
}
