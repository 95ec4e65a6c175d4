// The name entry field, pass by pass: what an erase leaves on the screen before and after
// the next cursor change, and that a pass reads the tick count once, polls the keyboard
// once and draws only for a key that changes the field or for a due cursor change.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/font8x8.h"
#include "pictures/name_field.h"
#include "platform/memory.h"
#include "support/test_machine.h"

namespace {

constexpr std::uint16_t fx = 150, fy = 118;
constexpr std::uint8_t ink = 7, paper = 15, backdrop = 0x33;

struct TimedKey {
    std::uint64_t clock;
    BiosKey key;
};

struct OutOfTime : std::runtime_error {
    OutOfTime() : std::runtime_error("the field never ended") {}
};

// Feeds keys at their machine times and watches every keyboard poll. A poll is reported
// before it takes its key, so `consumed` is the key the previous poll took (handled since).
class PassWatcher final : public Frontend {
public:
    PassWatcher(Machine& m, std::vector<TimedKey> keys) : m_(m), keys_(std::move(keys))
    {
        deadline_ = m_.now() + clocks_from_ms(60'000);
        m_.attach_frontend(this);
    }
    ~PassWatcher() override { m_.attach_frontend(nullptr); }
    void on_call(CallKind kind) override
    {
        if (kind == CallKind::timer) ++tick_reads;
        if (kind == CallKind::input_poll) {
            std::optional<BiosKey> consumed;
            if (m_.keyboard.size() < queued_.size()) {
                consumed = queued_.front();
                queued_.pop_front();
            }
            if (on_poll) on_poll(consumed);
            tick_reads = 0;
        }
        while (next_ < keys_.size() && keys_[next_].clock <= m_.now()) {
            m_.keyboard.push(keys_[next_].key);
            queued_.push_back(keys_[next_++].key);
        }
        if (m_.now() > deadline_) throw OutOfTime{};
    }
    std::function<void(std::optional<BiosKey>)> on_poll;
    int tick_reads = 0;

private:
    Machine& m_;
    std::vector<TimedKey> keys_;
    std::deque<BiosKey> queued_;
    std::size_t next_ = 0;
    std::uint64_t deadline_ = 0;
};

BiosKey chr(char c)
{
    return BiosKey{0x1E, static_cast<std::uint8_t>(c)};
}
const BiosKey enter{0x1C, 0x0D}, esc{0x01, 0x1B}, backspace{0x0E, 0x08}, keypad_delete{0x53, '.'},
    f1{0x3B, 0x00}, high_code{0x2E, 0x81};

std::vector<TimedKey> spaced(const std::vector<BiosKey>& keys, std::uint64_t ms_apart)
{
    std::vector<TimedKey> timed;
    for (std::size_t i = 0; i < keys.size(); ++i)
        timed.push_back({clocks_from_ms(ms_apart * (i + 1)), keys[i]});
    return timed;
}

std::uint8_t pixel(int x, int y)
{
    return peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
}

std::vector<std::uint8_t> cell(int i, int first_row = 0, int end_row = 8)
{
    std::vector<std::uint8_t> px;
    for (int row = first_row; row < end_row; ++row)
        for (int col = 0; col < 8; ++col) px.push_back(pixel(fx + 9 * i + col, fy + row));
    return px;
}

std::vector<std::uint8_t> glyph_cell(std::uint8_t code, int first_row = 0, int end_row = 8)
{
    std::vector<std::uint8_t> px;
    for (int row = first_row; row < end_row; ++row)
        for (int col = 0; col < 8; ++col)
            px.push_back(glyph_of(code)[row] & (0x80 >> col) ? ink : paper);
    return px;
}

std::vector<std::uint8_t> screen(Machine& m)
{
    const std::uint8_t* at = m.memory.segment(graphics_screen);
    return std::vector<std::uint8_t>(at, at + 64000);
}

bool is_erase(const BiosKey& k)
{
    return k.scan_code == 0x0E || k.scan_code == 0x53;
}

bool is_printable(const BiosKey& k)
{
    return !is_erase(k) && k.scan_code != 0x01 && k.scan_code != 0x1C && k.character >= 0x20 &&
           k.character <= 0x80;
}

class NameFieldPasses : public ::testing::Test {
protected:
    NameFieldPasses()
    {
        name_field = NameField{};
        mem_fill(graphics_screen, 0, backdrop, 64000);
    }
    TestMachine m;
};

}  // namespace

// Below a full field, an erase clears the cursor's whole cell at once (row 0 too) and leaves
// the erased character standing; the next change paints rows 1 to 7 of that cell as the
// cursor, its row 0 keeping the glyph's top row, and the next character replaces it all.
TEST_F(NameFieldPasses, EraseBelowAFullFieldMovesTheCursorBackAtItsNextChange)
{
    enum class Stage { typing, erased, changed, retyped };
    Stage stage = Stage::typing;
    std::uint16_t phase_before = 0;
    std::vector<std::uint8_t> erased_cell, cursor_cell, changed_row0, changed_rows, old_cursor;
    PassWatcher watcher(*m, {{clocks_from_ms(20), chr('a')},
                             {clocks_from_ms(40), chr('b')},
                             {clocks_from_ms(1010), backspace},
                             {clocks_from_ms(2000), chr('c')},
                             {clocks_from_ms(2100), enter}});
    watcher.on_poll = [&](std::optional<BiosKey>) {
        switch (stage) {
        case Stage::typing:
            if (name_field.length == 1 && name_field.text[1] == 'B') {
                // The first pass after the erase; its cursor change must not be due yet.
                stage = Stage::erased;
                if (phase_before == name_field.blink_phase) {
                    erased_cell = cell(1);
                    old_cursor = cell(2);
                }
            }
            phase_before = name_field.blink_phase;
            break;
        case Stage::erased:
            if (name_field.blink_phase != phase_before) {
                stage = Stage::changed;
                changed_row0 = cell(1, 0, 1);
                changed_rows = cell(1, 1, 8);
                cursor_cell = cell(2);
            }
            break;
        case Stage::changed:
        case Stage::retyped:
            break;
        }
    };
    const char* text = edit_name(fx, fy, 8, ink, paper);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "AC");
    ASSERT_FALSE(erased_cell.empty()) << "the erase was not seen before a cursor change";
    EXPECT_EQ(erased_cell, glyph_cell('B')) << "the erased character stays until the change";
    EXPECT_EQ(old_cursor, std::vector<std::uint8_t>(64, paper))
        << "the cursor's cell is cleared whole at the erase";
    ASSERT_EQ(stage, Stage::changed);
    EXPECT_EQ(changed_row0, glyph_cell('B', 0, 1)) << "row 0 is never part of the cursor";
    EXPECT_TRUE(changed_rows == std::vector<std::uint8_t>(56, ink) ||
                changed_rows == std::vector<std::uint8_t>(56, paper))
        << "rows 1 to 7 become a plain cursor picture";
    EXPECT_EQ(cursor_cell, std::vector<std::uint8_t>(64, paper));
    EXPECT_EQ(cell(1), glyph_cell('C')) << "the next character replaces the whole cell";
    EXPECT_EQ(cell(2), std::vector<std::uint8_t>(64, paper));
}

// One tick read and one keyboard poll a pass (the mouse is never read); the screen changes
// only after a key that changes the field or at a due cursor change, and only in the box.
TEST_F(NameFieldPasses, EachPassReadsOnceAndDrawsOnlyWhatChanges)
{
    // Six erases on the empty field, 70 ms apart, so that some find the cursor shown.
    const std::vector<BiosKey> keys = {backspace, keypad_delete, backspace, keypad_delete,
                                       backspace, keypad_delete, f1,        high_code,
                                       chr('a'),  chr('b'),      backspace, chr('c'),
                                       chr('d'),  chr('e'),      chr('f'),  chr('g'),
                                       chr('h'),  chr('i'),      high_code, f1,
                                       backspace, backspace,     chr('z'),  enter};
    // chr('i') fills the field; no key is typed into a full one, so no tone adds tick reads.
    PassWatcher watcher(*m, spaced(keys, 70));
    auto last = screen(*m);
    std::uint16_t last_phase = name_field.blink_phase;
    std::uint16_t length_at_last_poll = 0;
    std::uint16_t max_at_last_poll = 8;
    int passes = 0, wrong_reads = 0, stray_drawings = 0, outside_box = 0, keys_seen = 0;
    watcher.on_poll = [&](std::optional<BiosKey> consumed) {
        ++passes;
        if (watcher.tick_reads != 1) ++wrong_reads;
        if (passes == 1) {  // the field's box and perhaps the first cursor change
            last = screen(*m);
            last_phase = name_field.blink_phase;
            return;
        }
        const bool blinked = name_field.blink_phase != last_phase;
        bool key_draws = false;
        if (consumed) {
            ++keys_seen;
            key_draws = (is_printable(*consumed) && length_at_last_poll < max_at_last_poll) ||
                        (is_erase(*consumed) && length_at_last_poll > 0 &&
                         length_at_last_poll < max_at_last_poll);
        }
        const std::uint8_t* now = m->memory.segment(graphics_screen);
        if (std::memcmp(now, last.data(), last.size()) != 0) {
            if (!blinked && !key_draws) ++stray_drawings;
            for (int i = 0; i < 64000; ++i)
                if (now[i] != last[i]) {
                    const int x = i % 320, y = i / 320;
                    if (x < fx || x >= fx + 72 || y < fy || y >= fy + 8) ++outside_box;
                }
            last.assign(now, now + 64000);
        }
        last_phase = name_field.blink_phase;
        length_at_last_poll = name_field.length;
        max_at_last_poll = name_field.max_length;
    };
    const char* text = edit_name(fx, fy, 8, ink, paper);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "ACDEFGZ");
    EXPECT_GT(passes, 1000) << passes;
    EXPECT_EQ(keys_seen, static_cast<int>(keys.size()) - 1) << "every key but the Enter";
    EXPECT_EQ(wrong_reads, 0) << "a pass is one tick read and one poll";
    EXPECT_EQ(stray_drawings, 0) << "a pass without a change drew";
    EXPECT_EQ(outside_box, 0);
    EXPECT_EQ(m->mouse.show_counter(), -1) << "the pointer stays as the caller left it";
}
