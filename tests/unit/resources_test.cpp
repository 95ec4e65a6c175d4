// The resource loaders: the menu picture's runs and palette, the sprite library's directory,
// raw and packed entries, the failure codes, and files that are short, empty or garbage.
// Short files must never make a loader read past what the file gave or write past its
// destination: sentinels around every destination check the second.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "gfx/resources.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/file_bytes.h"
#include "support/sprite_library_file.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A byte of a block addressed from its start, however long the block.
std::uint8_t far_byte(std::uint16_t seg, std::uint32_t i)
{
    return peek8(static_cast<std::uint16_t>(seg + (i >> 4)), static_cast<std::uint16_t>(i & 15));
}
void set_far_byte(std::uint16_t seg, std::uint32_t i, std::uint8_t v)
{
    poke8(static_cast<std::uint16_t>(seg + (i >> 4)), static_cast<std::uint16_t>(i & 15), v);
}

// A menu picture file: 128 header bytes, the given codes, 0x0C and the palette.
Bytes menu_file(const Bytes& codes, const Bytes& palette)
{
    Bytes f(128, 0);
    f[0] = 0x0A;
    f[1] = 5;
    f.insert(f.end(), codes.begin(), codes.end());
    f.push_back(0x0C);
    f.insert(f.end(), palette.begin(), palette.end());
    return f;
}

// Codes for n pixels of value v in runs of at most 63.
void add_run(Bytes& codes, std::uint32_t n, std::uint8_t v)
{
    while (n > 0) {
        const std::uint32_t k = n < 63 ? n : 63;
        codes.push_back(static_cast<std::uint8_t>(0xC0 + k));
        codes.push_back(v);
        n -= k;
    }
}

class MenuLoader : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // Work buffers as start-up leaves them, and sentinels over the menu buffer and the
    // bytes behind it.
    void fresh()
    {
        reset_program_state();
        machine.allocate_work_buffers();
        for (std::uint32_t i = 0; i < 64000 + 1024; ++i) set_far_byte(app.menu_buf, i, 0xEE);
    }
    bool load(const Bytes& file, std::uint16_t with_palette = 1)
    {
        write_file(machine.dir() / "FRAMEGET.MNU", file);
        return load_menu_picture("FRAMEGET.MNU", app.menu_buf, with_palette);
    }
    std::uint8_t pixel(std::uint32_t i) const { return far_byte(app.menu_buf, i); }
    void expect_nothing_behind_the_picture()
    {
        for (std::uint32_t i = 64000; i < 64000 + 1024; ++i)
            ASSERT_EQ(pixel(i), 0xEE) << "byte " << i << " behind the picture was written";
    }
    Rgb6 dac(int e) { return machine->vga.dac()[e]; }
    TestMachine machine;
};

TEST_F(MenuLoader, ExactPictureWithWhitePaletteGivesSixtyThree)
{
    Bytes codes;
    add_run(codes, 32000, 0x21);
    add_run(codes, 32000, 0x42);
    ASSERT_TRUE(load(menu_file(codes, Bytes(768, 255))));
    EXPECT_EQ(pixel(0), 0x21);
    EXPECT_EQ(pixel(31999), 0x21);
    EXPECT_EQ(pixel(32000), 0x42);
    EXPECT_EQ(pixel(63999), 0x42);
    expect_nothing_behind_the_picture();
    for (int e = 0; e < 256; ++e) {
        ASSERT_EQ(dac(e).r, 63) << e;
        ASSERT_EQ(dac(e).g, 63) << e;
        ASSERT_EQ(dac(e).b, 63) << e;
    }
}

TEST_F(MenuLoader, PaletteBytesAreDividedByFour)
{
    const std::uint8_t values[] = {0, 1, 3, 4, 7, 128, 191, 251, 252, 255};
    Bytes palette(768, 0);
    for (std::size_t i = 0; i < std::size(values); ++i) palette[3 * i + 1] = values[i];
    Bytes codes;
    add_run(codes, 64000, 0x11);
    ASSERT_TRUE(load(menu_file(codes, palette)));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(dac(static_cast<int>(i)).g, values[i] >> 2) << int(values[i]);
        EXPECT_EQ(dac(static_cast<int>(i)).r, 0);
    }
}

TEST_F(MenuLoader, SingleBytesBelowC0AndRunsAcrossRows)
{
    Bytes codes;
    for (int i = 0; i < 319; ++i) codes.push_back(static_cast<std::uint8_t>(i % 0xC0));
    add_run(codes, 2, 0xF0);  // the last pixel of row 0 and the first of row 1
    add_run(codes, 64000 - 321, 0x30);
    ASSERT_TRUE(load(menu_file(codes, Bytes(768, 0))));
    for (int i = 0; i < 319; ++i) ASSERT_EQ(pixel(i), i % 0xC0) << i;
    EXPECT_EQ(pixel(319), 0xF0);
    EXPECT_EQ(pixel(320), 0xF0);
    EXPECT_EQ(pixel(321), 0x30);
    EXPECT_EQ(pixel(63999), 0x30);
}

TEST_F(MenuLoader, RunOfZeroWritesNothingAndUsesItsByte)
{
    Bytes codes = {0xC0, 0x99, 0x12};
    add_run(codes, 63999, 0x34);
    Bytes palette(768, 0);
    palette[0] = 200;
    ASSERT_TRUE(load(menu_file(codes, palette)));
    EXPECT_EQ(pixel(0), 0x12);
    EXPECT_EQ(pixel(1), 0x34);
    EXPECT_EQ(dac(0).r, 50);  // the palette still starts right after the marker
}

TEST_F(MenuLoader, RunPastTheLastPixelIsCutAndThePaletteFollowsIt)
{
    Bytes codes;
    add_run(codes, 63990, 0x20);
    codes.push_back(0xFF);  // 63 pixels, only 10 fit
    codes.push_back(0x55);
    Bytes palette(768, 0);
    palette[0] = 40;
    palette[767] = 252;
    ASSERT_TRUE(load(menu_file(codes, palette)));
    EXPECT_EQ(pixel(63989), 0x20);
    EXPECT_EQ(pixel(63990), 0x55);
    EXPECT_EQ(pixel(63999), 0x55);
    expect_nothing_behind_the_picture();
    EXPECT_EQ(dac(0).r, 10);
    EXPECT_EQ(dac(255).b, 63);
}

TEST_F(MenuLoader, WithoutPaletteTheColoursStay)
{
    // Only 1 asks for the colours; any other value leaves the DAC alone.
    for (const std::uint16_t with_palette : {0, 2, 0xFFFF}) {
        fresh();
        const Rgb6 before = dac(7);
        Bytes codes;
        add_run(codes, 64000, 0x20);
        ASSERT_TRUE(load(menu_file(codes, Bytes(768, 255)), with_palette)) << with_palette;
        EXPECT_EQ(pixel(100), 0x20) << with_palette;
        EXPECT_EQ(dac(7).r, before.r) << with_palette;
        EXPECT_EQ(dac(7).g, before.g) << with_palette;
    }
}

TEST_F(MenuLoader, MissingFileFails)
{
    EXPECT_FALSE(load_menu_picture("FRAMEGET.MNU", app.menu_buf, 1));
    EXPECT_EQ(pixel(0), 0xEE);  // nothing was decoded
}

TEST_F(MenuLoader, ShortFilesLeaveZeroPixelsAndZeroColours)
{
    struct ShortCase {
        const char* what;
        std::size_t keep;      // bytes of the full file kept
        std::uint32_t pixels;  // pixels decoded from them
    };
    Bytes codes;
    add_run(codes, 64000, 0x2A);  // 1016 runs of 63 and one of 56: 2,032 code bytes
    const Bytes full = menu_file(codes, Bytes(768, 128));
    const ShortCase cases[] = {
        {"empty", 0, 0},
        {"header only", 128, 0},
        {"half a header", 60, 0},
        {"ten runs", 128 + 20, 630},
        {"a run byte without its value", 128 + 21, 630},
        {"pixels, no marker", 128 + codes.size(), 64000},
        {"half the palette", 128 + codes.size() + 1 + 384, 64000},
    };
    for (const ShortCase& c : cases) {
        fresh();
        ASSERT_TRUE(load(Bytes(full.begin(), full.begin() + c.keep))) << c.what;
        for (std::uint32_t i = 0; i < 64000; ++i)
            ASSERT_EQ(pixel(i), i < c.pixels ? 0x2A : 0) << c.what << ", pixel " << i;
        expect_nothing_behind_the_picture();
        const std::size_t colours =
            c.keep > 128 + codes.size() + 1 ? c.keep - (128 + codes.size() + 1) : 0;
        for (int i = 0; i < 768; ++i) {
            const Rgb6 d = dac(i / 3);
            const std::uint8_t v = i % 3 == 0 ? d.r : i % 3 == 1 ? d.g : d.b;
            ASSERT_EQ(v, static_cast<std::size_t>(i) < colours ? 32 : 0)
                << c.what << ", byte " << i;
        }
    }
}

TEST_F(MenuLoader, OnlyTheFirst65535BytesAreRead)
{
    // Every pixel as a run of one: 128,000 code bytes, of which the read takes 65,407, that
    // is 32,703 whole runs and the run byte of the next.
    Bytes codes;
    for (int i = 0; i < 64000; ++i) codes.insert(codes.end(), {0xC1, 0x10});
    ASSERT_TRUE(load(menu_file(codes, Bytes(768, 200))));
    for (std::uint32_t i = 0; i < 64000; ++i) ASSERT_EQ(pixel(i), i < 32703 ? 0x10 : 0) << i;
    expect_nothing_behind_the_picture();
    EXPECT_EQ(dac(0).r, 0);
    EXPECT_EQ(dac(255).b, 0);
}

// ---- The sprite library ----

class SpriteLoader : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // Work buffers as start-up leaves them, an empty table, and sentinels over the free
    // arena where the sprites' blocks will go.
    void fresh()
    {
        reset_program_state();
        machine.allocate_work_buffers();
        tail = static_cast<std::uint16_t>(arena.rover + 1);
        for (std::uint32_t i = 0; i < 60000; ++i) set_far_byte(tail, i, 0xEE);
    }
    std::uint8_t load(const Bytes& file, std::uint16_t first = 0, std::uint16_t count = 13)
    {
        write_file(machine.dir() / "FRAMEGET.GLB", file);
        return load_sprite_library("FRAMEGET.GLB", first, count, app.sprite_table);
    }
    // The block of table entry k holds the entry's width, height and pixels, and its
    // 12 spare bytes are as they were.
    void expect_block(int k, const Entry& e)
    {
        const std::uint16_t seg = app.sprite_table[k];
        ASSERT_NE(seg, 0) << "entry " << k;
        EXPECT_EQ(peek16(seg, 0), e.w) << "entry " << k;
        EXPECT_EQ(peek16(seg, 2), e.h) << "entry " << k;
        for (std::uint32_t i = 0; i < e.pixels.size(); ++i)
            ASSERT_EQ(far_byte(seg, 4 + i), e.pixels[i]) << "entry " << k << ", pixel " << i;
        for (std::uint32_t i = 0; i < 12; ++i)
            ASSERT_EQ(far_byte(seg, 4 + e.pixels.size() + i), 0xEE) << "entry " << k;
    }
    TestMachine machine;
    std::uint16_t tail = 0;
};

TEST_F(SpriteLoader, ThirteenEntriesFromSlotsOneToThirteen)
{
    std::vector<Entry> entries;
    for (int k = 0; k < 13; ++k)
        entries.push_back(make_entry(static_cast<std::uint16_t>(3 + k),
                                     static_cast<std::uint16_t>(2 + k % 4), k, k % 2 == 1));
    // Slot 0 and slots 14 to 255 keep their garbage offsets: reading them would fail.
    ASSERT_EQ(load(library_file(entries)), 0);
    for (int k = 0; k < 13; ++k) expect_block(k, entries[k]);
    for (int k = 13; k < 20; ++k) EXPECT_EQ(app.sprite_table[k], 0);
    // One block each, in order, from the arena's tail.
    EXPECT_EQ(app.sprite_table[0], tail);
    for (int k = 1; k < 13; ++k) EXPECT_GT(app.sprite_table[k], app.sprite_table[k - 1]);
}

TEST_F(SpriteLoader, FirstAndCountSelectTheSlots)
{
    std::vector<Entry> entries;
    for (int k = 0; k < 6; ++k) entries.push_back(make_entry(4, 4, k, false));
    ASSERT_EQ(load(library_file(entries), 2, 3), 0);  // slots 3, 4 and 5
    expect_block(0, entries[2]);
    expect_block(1, entries[3]);
    expect_block(2, entries[4]);
    EXPECT_EQ(app.sprite_table[3], 0);
}

TEST_F(SpriteLoader, RawAndPackedEntriesGiveTheSameBlocks)
{
    const Entry shapes[] = {make_entry(12, 12, 1, false), make_entry(200, 50, 2, false),
                            make_entry(1, 1, 3, false)};
    std::vector<Entry> entries;
    for (const Entry& e : shapes) {
        entries.push_back(e);
        Entry p = e;
        p.packed = true;
        entries.push_back(p);
    }
    // Long runs of one colour, and colours from 0xC0 up, which pack as runs of one.
    Entry runs{100, 3, Bytes(300, 0xC7), false};
    for (int i = 0; i < 100; ++i) runs.pixels[i] = 0xFF;
    runs.pixels[150] = 0x01;
    entries.push_back(runs);
    runs.packed = true;
    entries.push_back(runs);
    ASSERT_EQ(load(library_file(entries), 0, static_cast<std::uint16_t>(entries.size())), 0);
    for (std::size_t k = 0; k < entries.size(); k += 2) {
        expect_block(static_cast<int>(k), entries[k]);
        expect_block(static_cast<int>(k + 1), entries[k]);
    }
}

// A packed entry given with hand-made codes.
Bytes packed_entry_file(std::uint16_t w, std::uint16_t h, const Bytes& codes)
{
    Bytes f;
    put16(f, 1);
    f.resize(2 + 256 * 4, 0);
    f[6] = static_cast<std::uint8_t>(1026 & 0xFF);
    f[7] = static_cast<std::uint8_t>(1026 >> 8);
    put16(f, static_cast<unsigned>(w * h));
    put16(f, static_cast<unsigned>(codes.size()));
    put16(f, w);
    put16(f, h);
    put16(f, 0);
    put16(f, 0);
    f.push_back(1);
    f.insert(f.end(), codes.begin(), codes.end());
    return f;
}

TEST_F(SpriteLoader, PackedRunsOfZeroAndRunsPastTheLastPixel)
{
    struct PackCase {
        const char* what;
        Bytes codes;
        Bytes pixels;  // 6 pixels of a 3 x 2 sprite
    };
    const PackCase cases[] = {
        {"a run of zero uses its byte",
         {0xC0, 0x44, 0xC6, 0x10},
         {0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
        {"a run past the end is cut", {0x01, 0xFF, 0x09}, {0x01, 0x09, 0x09, 0x09, 0x09, 0x09}},
        {"codes after the last pixel are ignored",
         {0xC6, 0x02, 0x05, 0xFF, 0x07},
         {2, 2, 2, 2, 2, 2}},
        {"data that end early leave zeros", {0xC2, 0x08, 0x03}, {0x08, 0x08, 0x03, 0, 0, 0}},
        {"a run byte without its value", {0x04, 0xC5}, {0x04, 0, 0, 0, 0, 0}},
    };
    for (const PackCase& c : cases) {
        fresh();
        ASSERT_EQ(load(packed_entry_file(3, 2, c.codes), 0, 1), 0) << c.what;
        Entry want{3, 2, c.pixels, true};
        SCOPED_TRACE(c.what);
        expect_block(0, want);
    }
}

TEST_F(SpriteLoader, MissingFileIsCodeOne)
{
    EXPECT_EQ(load_sprite_library("FRAMEGET.GLB", 0, 13, app.sprite_table), 1);
    EXPECT_EQ(app.sprite_table[0], 0);
}

TEST_F(SpriteLoader, NoArenaForTheFifthSpriteIsCodeTwo)
{
    // Sprites of 160 pixels take 12 paragraphs; leave room for four and a little more.
    const std::uint16_t free_now = peek16(arena.rover, 14) & 0x7FFF;
    const std::uint16_t keep = 4 * 12 + 11;
    ASSERT_TRUE(arena_alloc(16u * (free_now - keep) - 17).has_value());
    std::vector<Entry> entries;
    for (int k = 0; k < 13; ++k) entries.push_back(make_entry(16, 10, k, k % 2 == 0));
    EXPECT_EQ(load(library_file(entries)), 2);
    for (int k = 0; k < 4; ++k) EXPECT_NE(app.sprite_table[k], 0) << k;
    for (int k = 4; k < 20; ++k) EXPECT_EQ(app.sprite_table[k], 0) << k;
}

TEST_F(SpriteLoader, FileFailuresAreCodeOne)
{
    std::vector<Entry> entries;
    for (int k = 0; k < 13; ++k) entries.push_back(make_entry(5, 5, k, k % 3 == 0));
    const Bytes good = library_file(entries);
    struct FailCase {
        const char* what;
        Bytes file;
    };
    std::vector<FailCase> cases;
    cases.push_back({"empty", {}});
    {
        Bytes f = good;  // slot 13 names the end of the file: the header read finds nothing
        const std::uint32_t end = static_cast<std::uint32_t>(f.size());
        for (int i = 0; i < 4; ++i) f[2 + 4 * 13 + i] = static_cast<std::uint8_t>(end >> 8 * i);
        cases.push_back({"slot 13 at the end", f});
    }
    {
        Bytes f = good;  // the last entry's pixels are missing entirely
        const std::uint32_t last = f[54] | f[55] << 8 | f[56] << 16 | f[57] << 24;
        f.resize(last + 13);
        cases.push_back({"last pixels missing", f});
    }
    cases.push_back({"directory only", Bytes(good.begin(), good.begin() + 1026)});
    for (const FailCase& c : cases) {
        fresh();
        EXPECT_EQ(load(c.file), 1) << c.what;
    }
}

TEST_F(SpriteLoader, ShortDataCountAsRead)
{
    // A raw entry whose pixels stop early: the read is short but not empty; the rest is 0.
    Entry e = make_entry(10, 10, 4, false);
    Bytes f = library_file({e});
    f.resize(f.size() - 40);
    ASSERT_EQ(load(f, 0, 1), 0);
    Entry want = e;
    std::fill(want.pixels.begin() + 60, want.pixels.end(), 0);
    expect_block(0, want);

    // A short directory: what was not read counts as offset 0, the file's first bytes.
    fresh();
    Bytes tiny = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(load(tiny, 0, 1), 0);
    EXPECT_EQ(peek16(app.sprite_table[0], 0), 0);  // width and height from those zeros
}

TEST_F(SpriteLoader, EntriesBeyondTheTableOrTheDirectoryAreRefused)
{
    std::vector<Entry> entries;
    for (int k = 0; k < 21; ++k) entries.push_back(make_entry(2, 2, k, false));
    Bytes f = library_file(entries);
    EXPECT_EQ(load(f, 0, 21), 1);  // the table has 20 entries
    for (int k = 0; k < 20; ++k) EXPECT_NE(app.sprite_table[k], 0);

    fresh();
    for (int i = 0; i < 4; ++i) f[2 + 4 * 255 + i] = f[2 + 4 * 1 + i];  // slot 255: entry 1
    EXPECT_EQ(load(f, 254, 3), 1);  // slot 255, then 256, which the directory lacks
    EXPECT_NE(app.sprite_table[0], 0);
    EXPECT_EQ(app.sprite_table[1], 0);
}

TEST_F(SpriteLoader, GarbageNeverEscapesTheBlocks)
{
    // Random files, some built on a real library: every result is a code, and no byte
    // outside the sprites' blocks and the scratch buffer changes.
    std::mt19937 rng(1234);
    std::vector<Entry> entries;
    for (int k = 0; k < 13; ++k) entries.push_back(make_entry(20, 7, k, k % 2 == 0));
    const Bytes good = library_file(entries);
    for (int round = 0; round < 60; ++round) {
        fresh();
        Bytes f = round % 2 ? good : Bytes(rng() % 3000);
        if (round % 2 == 0)
            for (auto& b : f) b = static_cast<std::uint8_t>(rng());
        else
            for (int flips = 0; flips < 20; ++flips)
                f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
        const std::uint8_t code = load(f);
        ASSERT_LE(code, 2) << "round " << round;
        // The blocks' extents come from the arena headers; outside them the sentinels hold.
        std::uint16_t p = static_cast<std::uint16_t>(tail - 1);
        std::uint32_t used = 0;
        while ((peek16(p, 14) & 0x8000) != 0) {
            const std::uint16_t n = peek16(p, 14) & 0x7FFF;
            used += 16u * n;
            p = static_cast<std::uint16_t>(p + n);
        }
        for (std::uint32_t i = used; i < 60000; ++i)
            if (i % 16 < 14 && far_byte(tail, i) != 0xEE)
                FAIL() << "round " << round << ": byte " << i << " behind the blocks changed";
    }
}

// ---- DOS failures part way through a load ----

enum class Fault { read, seek, close };

// Sets one DOS fault just before the n-th DOS call from now (1 = the open), so that call and
// every later one of its kind fail.
struct FaultAtCall final : Frontend {
    Machine& machine;
    int call;
    Fault fault;
    int seen = 0;
    FaultAtCall(Machine& m, int n, Fault f) : machine(m), call(n), fault(f) {}
    void on_call(CallKind kind) override
    {
        if (kind != CallKind::dos || ++seen != call) return;
        DosFaults& faults = machine.files.faults();
        (fault == Fault::read   ? faults.fail_read
         : fault == Fault::seek ? faults.fail_seek
                                : faults.fail_close) = true;
    }
};

TEST_F(MenuLoader, AReadErrorOrAFailedCloseFailsBeforeAnythingIsDecoded)
{
    // The calls: 1 open, 2 read, 3 close. The close comes before the decoding, so a failed
    // close leaves the destination and the colours as they were.
    Bytes codes;
    add_run(codes, 64000, 0x21);
    const Bytes file = menu_file(codes, Bytes(768, 255));
    const struct {
        const char* what;
        int call;
        Fault fault;
    } cases[] = {{"read error", 2, Fault::read}, {"close fails", 3, Fault::close}};
    for (const auto& c : cases) {
        fresh();
        machine->files.faults() = {};
        const Rgb6 before = dac(9);
        FaultAtCall hook(*machine, c.call, c.fault);
        machine->attach_frontend(&hook);
        EXPECT_FALSE(load(file)) << c.what;
        machine->attach_frontend(nullptr);
        for (std::uint32_t i = 0; i < 64000; i += 997)
            ASSERT_EQ(pixel(i), 0xEE) << c.what << ", pixel " << i;
        EXPECT_EQ(dac(9).r, before.r) << c.what;
        EXPECT_EQ(dac(9).b, before.b) << c.what;
    }
}

TEST_F(SpriteLoader, DosErrorsAtEachStepAreCodeOneAndKeepTheEntriesFilled)
{
    // Entry 1 raw, entry 2 packed. The calls: 1 open, 2 directory, then per entry a seek, a
    // header read and a data read (3, 4, 5 and 6, 7, 8), then the close. Each failure
    // returns at once; the entries filled before it stay filled.
    std::vector<Entry> entries;
    for (int k = 0; k < 3; ++k) entries.push_back(make_entry(6, 4, k, k == 1));
    const Bytes file = library_file(entries);
    const struct {
        const char* what;
        int call;
        Fault fault;
        int filled;
    } cases[] = {
        {"directory read", 2, Fault::read, 0},     {"first seek", 3, Fault::seek, 0},
        {"first header read", 4, Fault::read, 0},  {"raw pixels read", 5, Fault::read, 1},
        {"second seek", 6, Fault::seek, 1},        {"second header read", 7, Fault::read, 1},
        {"packed pixels read", 8, Fault::read, 2},
    };
    for (const auto& c : cases) {
        fresh();
        machine->files.faults() = {};
        FaultAtCall hook(*machine, c.call, c.fault);
        machine->attach_frontend(&hook);
        EXPECT_EQ(load(file, 0, 3), 1) << c.what;
        machine->attach_frontend(nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(app.sprite_table[k] != 0, k < c.filled) << c.what << ", entry " << k;
        if (c.filled > 0) {
            // A block is named in the table, with its width and height, before its pixels
            // are read.
            EXPECT_EQ(peek16(app.sprite_table[c.filled - 1], 0), 6) << c.what;
            EXPECT_EQ(peek16(app.sprite_table[c.filled - 1], 2), 4) << c.what;
        }
        if (c.call >= 6) {
            SCOPED_TRACE(c.what);
            expect_block(0, entries[0]);
        }
    }
}

TEST_F(SpriteLoader, AFailedCloseIsNotExamined)
{
    std::vector<Entry> entries;
    for (int k = 0; k < 2; ++k) entries.push_back(make_entry(5, 3, k, k == 0));
    machine->files.faults().fail_close = true;
    ASSERT_EQ(load(library_file(entries), 0, 2), 0);
    expect_block(0, entries[0]);
    expect_block(1, entries[1]);
}

}  // namespace
