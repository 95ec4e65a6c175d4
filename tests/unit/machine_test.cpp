// The emulated PC under the platform operations: memory, DOS memory, video, mouse,
// keyboard, timer and speaker.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/ports.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "support/test_machine.h"
#include "util/stop_request.h"

namespace {

// Offsets are 16 bits wide and linear addresses 20 bits, so there are two separate wraps: one
// inside the segment and one at 1 MiB.
TEST(Machine, SegmentOffsetWrapsAtOneMegabyte)
{
    TestMachine m;
    poke8(0xFFFF, 0x0010, 0x5A);  // FFFF:0010 is linear 0x100000, which wraps to 0
    EXPECT_EQ(m->memory.data()[0], 0x5A);
    poke16(0x2000, 0xFFFF, 0x1234);  // the high byte's offset wraps within the segment
    EXPECT_EQ(peek8(0x2000, 0xFFFF), 0x34);
    EXPECT_EQ(peek8(0x2000, 0x0000), 0x12);
    // Four bytes from FFFE land at FFFE, FFFF, 0000 and 0001, so offset 0002 is the first one the
    // fill must leave alone.
    mem_fill(0x3000, 0xFFFE, 0x77, 4);
    EXPECT_EQ(peek8(0x3000, 0xFFFF), 0x77);
    EXPECT_EQ(peek8(0x3000, 0x0001), 0x77);
    EXPECT_EQ(peek8(0x3000, 0x0002), 0x00);
}

TEST(Machine, ProgramBlockResizesAsDosDoes)
{
    TestMachine m({.free_paragraphs = 1000});
    const std::uint16_t psp = dos_program_prefix();
    // Segments count paragraphs of 16 bytes, so the difference of two segments is already a block
    // size in the unit DOS uses.
    const std::uint16_t image = program_image_end() - psp;
    EXPECT_EQ(read_block_size(psp), image + 1000) << "a loaded program owns all memory";
    std::uint16_t largest = 0;
    EXPECT_FALSE(dos_resize(psp, image, &largest).failed);
    EXPECT_EQ(read_block_size(psp), image);
    // 0xFFFF paragraphs is almost the whole 1 MiB, more than can be free. Error 8 is DOS's
    // "insufficient memory". The largest size reported is the block itself plus the 1000
    // paragraphs given back just before, not the free part alone.
    const DosResult refused = dos_resize(psp, 0xFFFF, &largest);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.value, 8);
    EXPECT_EQ(largest, image + 1000);
    EXPECT_EQ(read_block_size(psp), image) << "a refused resize changes nothing";
}

TEST(Machine, ModeSetClearsAndLoadsTheDefaultPalette)
{
    TestMachine m;
    set_video_mode(0x13);
    poke8(graphics_screen, 1234, 9);
    std::uint8_t colours[768];
    // A DAC component has 6 bits, hence the values 0 to 63.
    for (int i = 0; i < 768; ++i) colours[i] = static_cast<std::uint8_t>(i % 64);
    for (int i = 0; i < 768; ++i) poke8(0x2000, static_cast<std::uint16_t>(i), colours[i]);
    write_dac(0x2000, 0);
    // Blue of entry 255 is the last byte of the table: 255 * 3 + 2 = 767, and 767 % 64 = 63.
    EXPECT_EQ(m->vga.dac()[255].b, 767 % 64);
    set_border_colour(0x37);
    // Setting the mode that is already active must still clear the screen, the border and the
    // palette.
    set_video_mode(0x13);
    EXPECT_EQ(peek8(graphics_screen, 1234), 0);
    EXPECT_EQ(m->vga.border(), 0);
    EXPECT_EQ(m->vga.dac()[15].r, 63) << "white";
    EXPECT_EQ(m->vga.dac()[1].b, 42) << "blue";
    read_dac_block(0, 256, 0x2000, 0);
    // Byte 45 is the red of entry 15. The loop above left 45 there, so reading 63 shows that the
    // block was really read back from the DAC.
    EXPECT_EQ(peek8(0x2000, 3 * 15), 63);

    set_video_mode(0x03);
    // Cleared text cells hold a space with attribute 7, light grey on black.
    EXPECT_EQ(peek8(text_screen, 0), 0x20);
    EXPECT_EQ(peek8(text_screen, 1), 0x07);
    EXPECT_EQ(m->vga.mode(), 0x03);
}

TEST(Machine, RetraceRecursAt70HzOfMachineTime)
{
    TestMachine m;
    wait_vertical_retrace();
    const std::uint64_t first = m->now();
    EXPECT_TRUE(Vga::in_retrace(first));
    // The first wait ends inside a retrace, so this one has to let that retrace pass and stop at
    // the next. Returning at once would make the period almost 0.
    wait_vertical_retrace();
    const double period = static_cast<double>(m->now() - first);
    // 1,193,182 / 70 is about 17,045.5 clocks; the margin of 3 covers rounding and the cost of
    // polling.
    EXPECT_NEAR(period, 1'193'182.0 / 70, 3.0);
}

TEST(Machine, MouseDriverCounterRangesAndPosition)
{
    TestMachine m;
    mouse_reset();
    EXPECT_FALSE(m->mouse.visible());
    MouseState s = mouse_state();
    EXPECT_EQ(s.x, 160);
    EXPECT_EQ(s.y, 100);
    // The pointer shows only while the counter is 0. From -1 after the reset the calls give 0, 0
    // (capped), -1, -2, -1 and 0, so the first show after two hides is not enough.
    mouse_show();
    EXPECT_TRUE(m->mouse.visible());
    mouse_show();  // at most 0
    mouse_hide();
    EXPECT_FALSE(m->mouse.visible());
    mouse_hide();
    mouse_show();
    EXPECT_FALSE(m->mouse.visible()) << "hides nest";
    mouse_show();
    EXPECT_TRUE(m->mouse.visible());

    mouse_set_x_range(1, 312);
    mouse_set_y_range(1, 195);
    // A position outside the ranges is clamped on each axis by itself: x falls to 312 and y rises
    // to 1.
    m->mouse.move_to(400, -5);
    s = mouse_state();
    EXPECT_EQ(s.x, 312);
    EXPECT_EQ(s.y, 1);
    m->mouse.press(left_button | right_button);
    EXPECT_EQ(mouse_state().buttons, 3);
    const std::uint16_t masks[32] = {0x8000};
    mouse_set_cursor(1, 1, masks);
    EXPECT_EQ(m->mouse.hot_x(), 1);
    EXPECT_EQ(m->mouse.masks()[0], 0x8000);
}

TEST(Machine, KeyboardBufferHoldsFifteenKeys)
{
    TestMachine m;
    // The sixteenth push must be refused and must not overwrite a waiting key; the loop below then
    // finds scan codes 1 to 15 in the order they were pushed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m->keyboard.push(BiosKey{static_cast<std::uint8_t>(i + 1), 'a'}), i < 15) << i;
    for (int i = 0; i < 15; ++i) {
        const auto k = key_poll();
        ASSERT_TRUE(k);
        EXPECT_EQ(k->scan_code, i + 1);
    }
    EXPECT_FALSE(key_poll());
}

TEST(Machine, TimerAndTicksComeFromOneClock)
{
    TestMachine m({.start_ticks = 1000});
    // The count falls by 2 per clock from 65,536, which reads as 0 in 16 bits: clock 1 gives
    // 65,534, clock 32,767 gives 2, and clock 32,768 starts the next round.
    EXPECT_EQ(Timer::channel0_count(0), 0);
    EXPECT_EQ(Timer::channel0_count(1), 0xFFFE);
    EXPECT_EQ(Timer::channel0_count(32767), 2);
    EXPECT_EQ(Timer::channel0_count(32768), 0);
    const std::uint32_t t0 = read_ticks();
    EXPECT_EQ(t0, 1000u);
    // A tick lasts 65,536 clocks, so three of them take the count from 1000 to 1003.
    m->clock().advance_to(65536 * 3);
    EXPECT_EQ(read_ticks(), 1003u);
    // Successive reads fall by 2 per clock of their cost.
    const std::uint16_t a = pit_read_ch0();
    const std::uint16_t b = pit_read_ch0();
    // The cast keeps the difference at 2 even when the counter passes 0 between the two reads.
    EXPECT_EQ(static_cast<std::uint16_t>(a - b), 2);
}

TEST(Machine, SpeakerChangesGoIntoTheTimeline)
{
    TestMachine m;
    speaker_tone(596);
    m->clock().advance_to(m->now() + 11930);
    speaker_tone(1193);
    speaker_off();
    speaker_off();  // no change, no event
    const auto events = m->speaker.all();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].on);
    EXPECT_EQ(events[0].divisor, 596u);
    EXPECT_TRUE(events[1].on);
    EXPECT_EQ(events[1].divisor, 1193u);
    // At least, not exactly: the speaker calls may take machine time of their own.
    EXPECT_GE(events[1].clock - events[0].clock, 11930u);
    EXPECT_FALSE(events[2].on);
    speaker_tone(0);
    // 65,536 does not fit in 16 bits, so the event has to hold the divisor in a wider type than
    // the timer's register.
    EXPECT_EQ(m->speaker.all().back().divisor, 65536u) << "a divisor of 0 counts 65,536";
}

TEST(Machine, TheSpeakerTimelineKeepsOnlyWhatItsSinksNeed)
{
    // A long run makes millions of changes: with no sink reading them (headless without a
    // recording) nothing is kept; a sound device's changes go once it has read them; a
    // stalled device loses the oldest beyond a bound.
    struct Case {
        SpeakerHistory history;
        std::size_t kept_after_record, kept_after_read;
    };
    const std::size_t n = 1000;
    const Case cases[] = {{SpeakerHistory::all, n, n},
                          {SpeakerHistory::until_read, n, 0},
                          {SpeakerHistory::none, 0, 0}};
    for (const Case& c : cases) {
        SpeakerTimeline t;
        t.set_history(c.history);
        std::size_t heard = 0;
        t.set_listener([&](const SpeakerEvent&) { ++heard; });
        for (std::size_t i = 0; i < n; ++i) t.record({i, i % 2 == 0, 596});
        EXPECT_EQ(heard, n) << "the listener sees every change";
        EXPECT_EQ(t.kept(), c.kept_after_record) << int(c.history);
        std::vector<SpeakerEvent> read;
        // The returned position counts every change recorded so far, and the next call takes it as
        // its starting point.
        const std::size_t next = t.copy_since(0, read);
        EXPECT_EQ(read.size(), c.kept_after_record) << int(c.history);
        EXPECT_EQ(t.kept(), c.kept_after_read) << int(c.history);
        if (c.history != SpeakerHistory::none) {
            EXPECT_EQ(next, n);
            t.record({n, true, 100});
            read.clear();
            EXPECT_EQ(t.copy_since(next, read), n + 1);
            ASSERT_EQ(read.size(), 1u) << "only what came since";
            EXPECT_EQ(read[0].divisor, 100u);
        }
    }
    SpeakerTimeline stalled;
    stalled.set_history(SpeakerHistory::until_read);
    // Ten more than the bound, so exactly the events with clocks 0 to 9 must be dropped.
    const std::size_t too_many = SpeakerTimeline::max_unread + 10;
    for (std::size_t i = 0; i < too_many; ++i) stalled.record({i, true, 596});
    EXPECT_EQ(stalled.kept(), SpeakerTimeline::max_unread);
    std::vector<SpeakerEvent> read;
    // Dropped events still count in the position, so a reader that fell behind goes on from the
    // right place.
    EXPECT_EQ(stalled.copy_since(0, read), too_many);
    ASSERT_EQ(read.size(), SpeakerTimeline::max_unread);
    EXPECT_EQ(read.front().clock, 10u) << "the oldest went";
}

TEST(Machine, AStopRequestEndsTheRunAtTheNextPlatformCall)
{
    TestMachine m;
    EXPECT_EQ(port_in(0x3EF), 0xFF);
    request_stop(143);
    request_stop(129);  // the first request wins
    // Stays -1 if the port read fails to throw, which the check below then reports.
    int status = -1;
    try {
        port_in(0x3EF);
    } catch (const HostStop& s) {
        status = s.status;
    }
    // The request outlives the exception; left set, it would stop the next platform call too, here
    // or in a later test.
    clear_stop_request();
    EXPECT_EQ(status, 143);
    EXPECT_EQ(port_in(0x3EF), 0xFF) << "nothing stops once the request is cleared";
}

TEST(Machine, NothingOnAPortFloatsHigh)
{
    TestMachine m;
    EXPECT_EQ(port_in(0x3EF), 0xFF);
    port_out(0x3EF, 0x64);  // ignored
    EXPECT_EQ(port_in(0x300), 0xFF);
}

TEST(Machine, DosPrintGoesToTheTextScreenAndTheRecord)
{
    TestMachine m;
    set_video_mode(0x03);
    // DOS ends a printed string at the dollar sign, so the text after it must reach neither the
    // screen nor the record.
    dos_print("\r\nAB\r\n$ignored");
    EXPECT_EQ(m->dos_output, "\r\nAB\r\n");
    // A row is 80 cells of two bytes, character then attribute, so row 1 starts at 160 and its
    // second character is at 162.
    EXPECT_EQ(peek8(text_screen, 160), 'A');
    EXPECT_EQ(peek8(text_screen, 162), 'B');
    EXPECT_EQ(m->vga.cursor_row(), 2);
    EXPECT_EQ(m->vga.cursor_column(), 0);
}

}  // namespace
