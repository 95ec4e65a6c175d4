// The name entry field: typing, upper-case folding, the full field, erasing, Esc and Enter,
// and the tick-driven cursor with its blink rhythm, as the screen and the speaker show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/font8x8.h"
#include "pictures/name_field.h"
#include "platform/memory.h"
#include "support/test_machine.h"

namespace {

constexpr std::uint16_t fx = 150, fy = 118;  // the save command's field
constexpr std::uint8_t ink = 7, paper = 15;
constexpr std::uint64_t tick = 65'536;
constexpr std::uint8_t backdrop = 0x33;

struct TimedKey {
    std::uint64_t clock;
    BiosKey key;
};

struct OutOfTime : std::runtime_error {
    OutOfTime() : std::runtime_error("the field never ended") {}
};

// Puts keys into the BIOS buffer at their machine times and lets a test look after every
// platform call; gives up at the deadline so that a field that never ends fails the test.
class KeyFeeder final : public Frontend {
public:
    KeyFeeder(Machine& m, std::vector<TimedKey> keys, std::uint64_t deadline)
        : m_(m), keys_(std::move(keys)), deadline_(deadline)
    {
        m_.attach_frontend(this);
    }
    ~KeyFeeder() override { m_.attach_frontend(nullptr); }
    // The watch runs at keyboard polls only: by then the field has finished its drawing.
    void on_call(CallKind kind) override
    {
        while (next_ < keys_.size() && keys_[next_].clock <= m_.now())
            m_.keyboard.push(keys_[next_++].key);
        if (watch && kind == CallKind::input_poll) watch();
        if (m_.now() > deadline_) throw OutOfTime{};
    }
    std::function<void()> watch;

private:
    Machine& m_;
    std::vector<TimedKey> keys_;
    std::size_t next_ = 0;
    std::uint64_t deadline_;
};

BiosKey chr(char c)
{
    return BiosKey{0x1E, static_cast<std::uint8_t>(c)};
}
const BiosKey enter{0x1C, 0x0D}, esc{0x01, 0x1B}, backspace{0x0E, 0x08};
const BiosKey keypad_delete_num_lock{0x53, '.'}, keypad_delete{0x53, 0x00};

// Keys 20 ms apart from the start, as a person types them.
std::vector<TimedKey> typed(const std::vector<BiosKey>& keys, std::uint64_t start = 0)
{
    std::vector<TimedKey> timed;
    for (std::size_t i = 0; i < keys.size(); ++i)
        timed.push_back({start + clocks_from_ms(20 * (i + 1)), keys[i]});
    return timed;
}

std::vector<BiosKey> text_keys(const std::string& text)
{
    std::vector<BiosKey> keys;
    for (char c : text) keys.push_back(chr(c));
    return keys;
}

std::uint8_t pixel(int x, int y)
{
    return peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x));
}

// Rows first_row to end_row - 1 of cell i, 8 pixels each, top row first.
std::vector<std::uint8_t> cell(int i, int first_row = 0, int end_row = 8)
{
    std::vector<std::uint8_t> px;
    for (int row = first_row; row < end_row; ++row)
        for (int col = 0; col < 8; ++col) px.push_back(pixel(fx + 9 * i + col, fy + row));
    return px;
}

std::vector<std::uint8_t> glyph_cell(std::uint8_t code, bool inverted, int first_row = 0,
                                     int end_row = 8)
{
    std::vector<std::uint8_t> px;
    for (int row = first_row; row < end_row; ++row)
        for (int col = 0; col < 8; ++col) {
            const bool set = glyph_of(code)[row] & (0x80 >> col);
            px.push_back(set != inverted ? ink : paper);
        }
    return px;
}

std::vector<std::uint8_t> solid(std::uint8_t colour, int rows)
{
    return std::vector<std::uint8_t>(8 * rows, colour);
}

class NameFieldEditing : public ::testing::Test {
protected:
    explicit NameFieldEditing(std::uint32_t start_ticks = 0)
        : m(TestMachineOptions{default_free_paragraphs, {}, start_ticks, 6})
    {
        name_field = NameField{};
        mem_fill(graphics_screen, 0, backdrop, 64000);
    }
    // Runs the field with these keys; the text, or "<cancelled>".
    std::string run(const std::vector<TimedKey>& keys, std::uint16_t max_length = 8,
                    std::function<void()> watch = {}, std::uint16_t x = fx)
    {
        KeyFeeder feeder(*m, keys, m->now() + clocks_from_ms(60'000));
        feeder.watch = std::move(watch);
        const char* text = edit_name(x, fy, max_length, ink, paper);
        return text ? std::string(text) : "<cancelled>";
    }
    std::size_t tones(std::uint32_t divisor)
    {
        std::size_t n = 0;
        for (const auto& e : m->speaker.all()) n += e.on && e.divisor == divisor;
        return n;
    }
    TestMachine m;
};

constexpr std::uint32_t field_full_divisor = 1'193'182 / 300;

// The field pass by pass.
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

const BiosKey f1{0x3B, 0x00}, high_code{0x2E, 0x81};

std::vector<TimedKey> spaced(const std::vector<BiosKey>& keys, std::uint64_t ms_apart)
{
    std::vector<TimedKey> timed;
    for (std::size_t i = 0; i < keys.size(); ++i)
        timed.push_back({clocks_from_ms(ms_apart * (i + 1)), keys[i]});
    return timed;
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

TEST_F(NameFieldEditing, TypedTextComesBackInUpperCase)
{
    struct Case {
        std::vector<BiosKey> keys;
        std::string want;
    };
    const Case cases[] = {
        {{chr('a'), chr('b'), chr('c'), enter}, "ABC"},
        {{chr('{'), enter}, "["},
        {{chr('1'), chr(' '), chr('9'), chr('-'), enter}, "1 9-"},
        {{chr('A'), chr('z'), chr('_'), chr('~'), enter}, "AZ_^"},
        {{chr('x'), BiosKey{0x2D, 0x80}, enter}, "X\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(typed(c.keys)), c.want) << c.want;
    EXPECT_EQ(tones(field_full_divisor), 0u);
}

TEST_F(NameFieldEditing, FoldingOfEveryAcceptedCode)
{
    // Typed code and stored code; a to z fold to A to Z below.
    struct Fold {
        std::uint8_t typed, stored;
    };
    std::vector<Fold> folds = {{0x20, 0x20}, {0x2E, 0x2E}, {0x30, 0x30}, {0x3F, 0x3F},
                               {0x40, 0x40}, {0x41, 0x41}, {0x5A, 0x5A}, {0x5B, 0x5B},
                               {0x5F, 0x5F}, {0x60, 0x40}, {0x7B, 0x5B}, {0x7C, 0x5C},
                               {0x7D, 0x5D}, {0x7E, 0x5E}, {0x7F, 0x5F}, {0x80, 0x80}};
    for (std::uint8_t c = 'a'; c <= 'z'; ++c)
        folds.push_back({c, static_cast<std::uint8_t>(c - 0x20)});
    for (const auto& f : folds) {
        const std::string text = run(typed({BiosKey{0x10, f.typed}, enter}));
        ASSERT_EQ(text.size(), 1u) << int(f.typed);
        EXPECT_EQ(static_cast<std::uint8_t>(text[0]), f.stored) << "typed " << int(f.typed);
    }
}

TEST_F(NameFieldEditing, ControlAndHighCodesAreIgnored)
{
    const std::vector<BiosKey> ignored = {
        BiosKey{0x2E, 0x81}, BiosKey{0x2E, 0xFF}, BiosKey{0x48, 0x00}, BiosKey{0x3B, 0x00},
        BiosKey{0x0F, 0x09}, BiosKey{0x1F, 0x13}, BiosKey{0x2E, 0x1F}, BiosKey{0x39, 0x00}};
    std::vector<BiosKey> keys = ignored;
    keys.push_back(chr('q'));
    keys.push_back(enter);
    EXPECT_EQ(run(typed(keys)), "Q");
}

TEST_F(NameFieldEditing, GlyphsInTheTextColourOnTheField)
{
    EXPECT_EQ(run(typed({chr('a'), chr('{'), BiosKey{0x2D, 0x80}, chr('7'), enter})), "A[\x80"
                                                                                      "7");
    EXPECT_EQ(cell(0), glyph_cell('A', false));
    EXPECT_EQ(cell(1), glyph_cell('[', false));
    EXPECT_EQ(cell(2), solid(paper, 8)) << "0x80 has no glyph: a blank cell";
    EXPECT_EQ(cell(3), glyph_cell('7', false));
    // The field's box is 9 x 8 columns by 8 rows, and nothing outside it is drawn.
    for (int y = fy - 1; y <= fy + 8; ++y)
        for (int x = fx - 1; x <= fx + 72; ++x) {
            const bool inside = x >= fx && x < fx + 72 && y >= fy && y < fy + 8;
            if (!inside) {
                ASSERT_EQ(pixel(x, y), backdrop) << x << "," << y;
            } else if ((x - fx) % 9 == 8) {
                ASSERT_EQ(pixel(x, y), paper) << x << "," << y;
            }
        }
}

TEST_F(NameFieldEditing, EnterOnAnEmptyFieldCancelsLikeEsc)
{
    struct Case {
        const char* what;
        std::vector<BiosKey> keys;
    };
    const Case cases[] = {
        {"Esc", {esc}},
        {"Esc after text", {chr('a'), chr('b'), esc}},
        {"Enter on empty", {enter}},
        {"Enter after one erased", {chr('a'), backspace, enter}},
        {"Enter after one deleted", {chr('a'), keypad_delete_num_lock, enter}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(typed(c.keys)), "<cancelled>") << c.what;
}

TEST_F(NameFieldEditing, BackspaceAndDeleteErase)
{
    struct Case {
        const char* what;
        std::vector<BiosKey> keys;
        std::string want;
    };
    const Case cases[] = {
        {"backspace", {chr('a'), chr('b'), backspace, chr('c'), enter}, "AC"},
        {"delete with Num Lock on", {chr('a'), chr('b'), keypad_delete_num_lock, enter}, "A"},
        {"grey delete", {chr('a'), chr('b'), keypad_delete, enter}, "A"},
        {"on an empty field", {backspace, keypad_delete_num_lock, chr('x'), enter}, "X"},
        {"all and more", {chr('a'), backspace, backspace, chr('b'), enter}, "B"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(typed(c.keys)), c.want) << c.what;
}

TEST_F(NameFieldEditing, NinthKeyOfASaveNameSoundsTheFullTone)
{
    auto keys = text_keys("abcdefghi");
    keys.push_back(enter);
    EXPECT_EQ(run(typed(keys)), "ABCDEFGH");
    EXPECT_EQ(tones(field_full_divisor), 1u);

    // Backspace then frees the eighth cell for another character.
    keys = text_keys("abcdefghij");
    keys.push_back(backspace);
    keys.push_back(chr('z'));
    keys.push_back(enter);
    EXPECT_EQ(run(typed(keys)), "ABCDEFGZ");
    EXPECT_EQ(tones(field_full_divisor), 3u);
    EXPECT_EQ(cell(7), glyph_cell('Z', false)) << "the cell of the last character";
}

TEST_F(NameFieldEditing, PrefixFieldTakesFive)
{
    auto keys = text_keys("abcdef");
    keys.push_back(enter);
    EXPECT_EQ(run(typed(keys), 5), "ABCDE");
    EXPECT_EQ(tones(field_full_divisor), 1u);
}

// A longer max_length than the text buffer holds takes 8, as a save name does.
TEST_F(NameFieldEditing, AMaxLengthPastTheBufferTakesEight)
{
    auto keys = text_keys("abcdefghijk");
    keys.push_back(enter);
    EXPECT_EQ(run(typed(keys), 40), "ABCDEFGH");
    EXPECT_EQ(tones(field_full_divisor), 3u);
}

// The cursor in the cell after the text: rows 1 to 7 shown for three ticks, hidden for
// three, about 165 ms each; row 0 is never part of it.
TEST_F(NameFieldEditing, CursorBlinksEveryThreeTicks)
{
    struct Change {
        std::uint64_t clock;
        std::uint8_t colour;
    };
    std::vector<Change> changes;
    bool row0_touched = false;
    std::uint8_t last = backdrop;
    auto watch = [&] {
        const std::uint8_t now = pixel(fx + 9 * 2 + 3, fy + 4);
        if (now != last) changes.push_back({m->now(), now});
        last = now;
        for (int col = 0; col < 8; ++col) row0_touched |= pixel(fx + 18 + col, fy) == ink;
        for (int row = 1; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (pixel(fx + 18 + col, fy + row) != now) ADD_FAILURE() << "cursor not a block";
    };
    const auto keys = typed({chr('a'), chr('b')});
    std::vector<TimedKey> all = keys;
    all.push_back({clocks_from_ms(3000), esc});
    run(all, 8, watch);
    EXPECT_FALSE(row0_touched);
    // First the cell is cleared to the field colour; then shown and hidden in turn.
    ASSERT_GE(changes.size(), 10u);
    std::size_t first = 0;
    while (first < changes.size() && changes[first].colour != ink) ++first;
    ASSERT_LT(first + 8, changes.size());
    for (std::size_t i = first + 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].colour, changes[i - 1].colour == ink ? paper : ink) << i;
        const std::uint64_t gap = changes[i].clock - changes[i - 1].clock;
        EXPECT_GE(gap, 3 * tick - 100) << i;
        EXPECT_LE(gap, 3 * tick + 100) << i;
        EXPECT_NEAR(ms_from_clocks(gap), 164.8, 0.5) << i;
    }
}

// A full field blinks its last character: inverted for two changes, plain for two.
TEST_F(NameFieldEditing, FullFieldAlternatesTheLastCharacterInvertedAndPlain)
{
    std::vector<std::vector<std::uint8_t>> pictures;
    std::uint64_t last_blink = 0;
    auto watch = [&] {
        if (name_field.length == 8 && name_field.next_blink_tick != last_blink) {
            last_blink = name_field.next_blink_tick;
            pictures.push_back(cell(7, 1));
        }
    };
    std::vector<TimedKey> keys = typed(text_keys("abcdefgh"));
    keys.push_back({clocks_from_ms(4000), enter});
    EXPECT_EQ(run(keys, 8, watch), "ABCDEFGH");
    const auto plain = glyph_cell('H', false, 1), inverted = glyph_cell('H', true, 1);
    ASSERT_GE(pictures.size(), 12u);
    std::string seen;
    for (const auto& p : pictures) seen += p == plain ? 'p' : p == inverted ? 'i' : '?';
    EXPECT_EQ(seen.find('?'), std::string::npos) << seen;
    // Pairs of equal pictures, the pairs alternating (the first pair may be cut short).
    const std::size_t start = seen[0] == seen[1] ? 0 : 1;
    for (std::size_t i = start; i + 2 < seen.size(); i += 2) {
        EXPECT_EQ(seen[i], seen[i + 1]) << seen;
        EXPECT_NE(seen[i + 1], seen[i + 2]) << seen;
    }
    EXPECT_NE(seen.find('i'), std::string::npos) << seen;
    // Row 0 of the last cell keeps the glyph's top row.
    const auto row0 = cell(7), plain_row0 = glyph_cell('H', false);
    EXPECT_TRUE(std::equal(row0.begin(), row0.begin() + 8, plain_row0.begin()));
}

TEST_F(NameFieldEditing, BackspaceInAFullFieldWaitsForTheNextCursorChange)
{
    std::vector<std::uint8_t> after_erase, after_change;
    std::uint16_t blink_at_erase = 0;
    bool full = false, erased = false;
    auto watch = [&] {
        full |= name_field.length == 8;
        if (full && !erased && name_field.length == 7) {
            erased = true;
            blink_at_erase = name_field.next_blink_tick;
            after_erase = cell(7, 1);
        }
        if (erased && after_change.empty() && name_field.next_blink_tick != blink_at_erase)
            after_change = cell(7, 1);
    };
    std::vector<TimedKey> keys = typed(text_keys("abcdefgh"));
    keys.push_back({clocks_from_ms(1000), backspace});
    keys.push_back({clocks_from_ms(2000), enter});
    EXPECT_EQ(run(keys, 8, watch), "ABCDEFG");
    const auto plain = glyph_cell('H', false, 1), inverted = glyph_cell('H', true, 1);
    EXPECT_TRUE(after_erase == plain || after_erase == inverted) << "nothing erased at once";
    EXPECT_TRUE(after_change == solid(ink, 7) || after_change == solid(paper, 7))
        << "the next change paints a plain cursor";
}

// The blink state and the text buffer carry over from one call to the next.
TEST_F(NameFieldEditing, BlinkRhythmRunsOnAcrossCalls)
{
    EXPECT_EQ(run(typed({chr('a'), chr('b'), chr('c'), enter})), "ABC");
    const NameField after = name_field;
    EXPECT_NE(after.next_blink_tick, 1);
    // A second call typed at once: the first change waits for the rhythm of the first call.
    EXPECT_EQ(run({{m->now(), chr('x')}, {m->now(), enter}}), "X");
    EXPECT_EQ(name_field.next_blink_tick, after.next_blink_tick);
    EXPECT_EQ(name_field.blink_phase, after.blink_phase);
    EXPECT_EQ(name_field.text[2], 'C') << "only the first length bytes count";
}

class NameFieldNearTheWrap : public NameFieldEditing {
protected:
    NameFieldNearTheWrap() : NameFieldEditing(0x1'0000 - 6) {}  // low 16 bits 65,530 at power-on
};

// From 65,533 on, t + 3 wraps below t: the cursor changes at every pass until the count
// wraps too; then the next change waits for t = 2.
TEST_F(NameFieldNearTheWrap, CursorChangesAtEveryPassUntilTheCountWraps)
{
    std::vector<int> changes_in_tick(12, 0);
    std::uint16_t last_blink = name_field.next_blink_tick;
    std::uint16_t last_phase = name_field.blink_phase;
    auto watch = [&] {
        if (name_field.next_blink_tick == last_blink && name_field.blink_phase == last_phase)
            return;
        last_blink = name_field.next_blink_tick;
        last_phase = name_field.blink_phase;
        // The count the change saw, as ticks after 65,530.
        const auto t = static_cast<std::uint16_t>(name_field.next_blink_tick - 3 - 65'530);
        if (t < changes_in_tick.size()) ++changes_in_tick[t];
    };
    run({{clocks_from_ms(800), esc}}, 8, watch);
    // 65,530: one change; 65,531 and 65,532: none; 65,533 to 65,535: one a pass;
    // 0 and 1: none; 2: one.
    EXPECT_EQ(changes_in_tick[0], 1);
    EXPECT_EQ(changes_in_tick[1], 0);
    EXPECT_EQ(changes_in_tick[2], 0);
    for (int t = 3; t <= 5; ++t) EXPECT_GT(changes_in_tick[t], 100) << 65'530 + t;
    EXPECT_EQ(changes_in_tick[6], 0);
    EXPECT_EQ(changes_in_tick[7], 0);
    EXPECT_EQ(changes_in_tick[8], 1);
    EXPECT_EQ(changes_in_tick[9], 0);
    EXPECT_EQ(changes_in_tick[11], 1);
}

// The field pass by pass: what an erase leaves on the screen before and after the next
// cursor change, and that a pass reads the tick count once, polls the keyboard once and
// draws only for a key that changes the field or for a due cursor change.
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
    EXPECT_EQ(erased_cell, glyph_cell('B', false)) << "the erased character stays until the change";
    EXPECT_EQ(old_cursor, std::vector<std::uint8_t>(64, paper))
        << "the cursor's cell is cleared whole at the erase";
    ASSERT_EQ(stage, Stage::changed);
    EXPECT_EQ(changed_row0, glyph_cell('B', false, 0, 1)) << "row 0 is never part of the cursor";
    EXPECT_TRUE(changed_rows == std::vector<std::uint8_t>(56, ink) ||
                changed_rows == std::vector<std::uint8_t>(56, paper))
        << "rows 1 to 7 become a plain cursor picture";
    EXPECT_EQ(cursor_cell, std::vector<std::uint8_t>(64, paper));
    EXPECT_EQ(cell(1), glyph_cell('C', false)) << "the next character replaces the whole cell";
    EXPECT_EQ(cell(2), std::vector<std::uint8_t>(64, paper));
}

// One tick read and one keyboard poll a pass (the mouse is never read); the screen changes
// only after a key that changes the field or at a due cursor change, and only in the box.
TEST_F(NameFieldPasses, EachPassReadsOnceAndDrawsOnlyWhatChanges)
{
    // Six erases on the empty field, 70 ms apart, so that some find the cursor shown.
    const std::vector<BiosKey> keys = {backspace, keypad_delete_num_lock,
                                       backspace, keypad_delete_num_lock,
                                       backspace, keypad_delete_num_lock,
                                       f1,        high_code,
                                       chr('a'),  chr('b'),
                                       backspace, chr('c'),
                                       chr('d'),  chr('e'),
                                       chr('f'),  chr('g'),
                                       chr('h'),  chr('i'),
                                       high_code, f1,
                                       backspace, backspace,
                                       chr('z'),  enter};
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
