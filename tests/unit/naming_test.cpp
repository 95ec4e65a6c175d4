// Picture names: the sequence names and the save command, driven by a
// typed script on a fresh machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "host/headless.h"
#include "host/script.h"
#include "pictures/name_field.h"
#include "pictures/naming.h"
#include "pictures/pcx_writer.h"
#include "platform/machine/exits.h"
#include "platform/memory.h"
#include "support/arena.h"
#include "support/file_bytes.h"
#include "support/strings.h"
#include "support/test_machine.h"

namespace {

std::string sequence_name(const char* prefix, std::uint16_t number, const char* extension)
{
    char name[32];
    // Nonzero filler makes the terminating zero make_sequence_name's own work: a stale zero can't
    // end the string for it.
    std::memset(name, 0x55, sizeof name);
    make_sequence_name(name, prefix, number, extension);
    return name;
}

}  // namespace

TEST(SequenceName, PrefixThreeDigitsAndExtension)
{
    struct Case {
        const char* prefix;
        std::uint16_t number;
        const char* extension;
        const char* want;
    };
    // The numbers sit on both sides of each change in digit count (9 and 10, 99 and 100), where
    // the zero padding changes.
    const Case cases[] = {
        {"CAT", 7, ".PCX", "CAT007.PCX"},       {"ABCDE", 42, ".TGA", "ABCDE042.TGA"},
        {"X", 0, ".PCX", "X000.PCX"},           {"X", 9, ".PCX", "X009.PCX"},
        {"X", 10, ".PCX", "X010.PCX"},          {"X", 99, ".TGA", "X099.TGA"},
        {"X", 100, ".PCX", "X100.PCX"},         {"X", 999, ".PCX", "X999.PCX"},
        {"ABCDE", 999, ".PCX", "ABCDE999.PCX"},
    };
    for (const auto& c : cases) EXPECT_EQ(sequence_name(c.prefix, c.number, c.extension), c.want);
    // Five prefix characters and three digits fill the eight that a DOS base name may have, so the
    // dot lands at index 8.
    EXPECT_EQ(sequence_name("ABCDE", 999, ".PCX").find('.'), 8u);
}

namespace {

// Indexed like app.sprite_table; 0 marks an entry the fixture does not load. The four colours
// differ from each other and from the 0x05 backdrop, so one pixel tells which sprite was drawn.
constexpr std::uint8_t colour_of_sprite[9] = {0, 0x61, 0, 0x63, 0, 0, 0, 0x67, 0x68};

// The save command with its sprites as single pixels of their own colour, and the menu's
// screen as a plain backdrop.
class SaveCommand : public ::testing::Test {
protected:
    SaveCommand()
    {
        m.allocate_work_buffers();
        // Each sprite takes five bytes: two words of 1, then its single pixel at offset 4.
        for (std::uint16_t i : {1, 3, 7, 8}) {
            const std::uint16_t seg = *arena_alloc(5);
            poke16(seg, 0, 1);
            poke16(seg, 2, 1);
            poke8(seg, 4, colour_of_sprite[i]);
            app.sprite_table[i] = seg;
        }
        // The field's state is global and outlives a call, so each test has to start it afresh.
        name_field = NameField{};
        mem_fill(graphics_screen, 0, 0x05, 64000);
        mem_fill(app.frame_buf, 0, 0x30, 65536);
        // Raises the show counter from -1 to 0, so that -1 after a save means the command hid the
        // pointer.
        m->mouse.show();
    }
    // Types the script, runs the command; it must return by itself (to menu_entry).
    void save(const std::string& script_text)
    {
        Script script;
        std::string error;
        // The added wait keeps the script running after its last key, leaving the command 10 s to
        // finish and return.
        ASSERT_TRUE(parse_script(script_text + "\nwait 10s\n", script, &error)) << error;
        // A test may save more than once on the same machine, whose clock has then moved on.
        script.start_clock = m->now();  // the script starts now
        HeadlessFrontend frontend(*m, script, {});
        m->attach_frontend(&frontend);
        try {
            save_picture();
        } catch (const HostStop&) {
            // Detach before FAIL, which returns from here: the frontend is a local and the machine
            // must not keep a pointer to it.
            m->attach_frontend(nullptr);
            FAIL() << "the save command did not return";
        }
        m->attach_frontend(nullptr);
    }
    bool sprite_at(std::uint16_t index, int x, int y)
    {
        return peek8(graphics_screen, static_cast<std::uint16_t>(y * 320 + x)) ==
               colour_of_sprite[index];
    }
    std::vector<std::uint32_t> divisors()
    {
        // Covers the machine's whole life, so a test with several saves notes the count before
        // each one and looks only past it.
        std::vector<std::uint32_t> d;
        for (const auto& e : m->speaker.all())
            if (e.on) d.push_back(e.divisor);
        return d;
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m.dir()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no set order; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    TestMachine m;
};

// Timer input clock over frequency, rounded down: 1,193,182 / 2000 gives 596.
constexpr std::uint32_t click = 1'193'182 / 2000;
const std::vector<std::uint32_t> error_tones = {1'193'182 / 900, 1'193'182 / 450};

}  // namespace

TEST_F(SaveCommand, AcceptedNameWritesNamePcx)
{
    save("type abc\nkey enter");
    ASSERT_EQ(files(), std::vector<std::string>{"ABC.PCX"});
    // Written only after the directory check, which would otherwise list REF.PCX too.
    ASSERT_TRUE(write_pcx("REF.PCX"));
    const std::string saved = read_file(m.dir() / "ABC.PCX"), ref = read_file(m.dir() / "REF.PCX");
    EXPECT_EQ(saved.size(), 3697u);
    EXPECT_TRUE(saved == ref) << "the command saves what write_pcx writes";
    EXPECT_TRUE(sprite_at(1, 178, 51));
    EXPECT_TRUE(sprite_at(3, 129, 92));
    EXPECT_FALSE(sprite_at(8, 133, 96));
    EXPECT_FALSE(sprite_at(7, 90, 120));
    // One click comes with every save, the second only once a name is accepted; a cancel has just
    // the first.
    EXPECT_EQ(divisors(), (std::vector<std::uint32_t>{click, click}));
    EXPECT_EQ(m->mouse.show_counter(), -1) << "the pointer stays hidden for menu_entry to show";
}

TEST_F(SaveCommand, CancelWritesNothingAndSweeps)
{
    for (const char* keys : {"key esc", "key enter", "type a\nkey backspace\nkey enter"}) {
        const std::size_t before = divisors().size();
        // Wipes the previous round's sprites, so that a match below belongs to this round.
        mem_fill(graphics_screen, 0, 0x05, 64000);
        m->mouse.show();
        save(keys);
        EXPECT_TRUE(files().empty()) << keys;
        EXPECT_TRUE(sprite_at(8, 133, 96)) << keys;
        const auto d = divisors();
        ASSERT_EQ(d.size(), before + 21) << keys << ": the click and the 20 tones of the sweep";
        EXPECT_EQ(d[before], click) << keys;
        EXPECT_EQ(d.back(), 1'193'182u / 5700) << keys;
        EXPECT_EQ(m->mouse.show_counter(), -1) << keys;
    }
}

TEST_F(SaveCommand, ColourModeWritesNameTga)
{
    app.rgb_mode = 1;
    save("type rgb1\nkey enter");
    ASSERT_EQ(files(), std::vector<std::string>{"RGB1.TGA"});
    // An 18-byte TGA header and 320 x 200 pixels of 3 bytes: 18 + 192,000.
    EXPECT_EQ(std::filesystem::file_size(m.dir() / "RGB1.TGA"), 192'018u);
}

TEST_F(SaveCommand, NamesTheFileSystemRefusesFailAtCreation)
{
    // The name field accepts all of these characters, so the refusal comes later, when the file is
    // created. "a.b", for one, would become A.B.PCX with two dots.
    for (const char* typed : {"a b", "con", "a.b", "nul", "[x]"}) {
        const std::size_t before = divisors().size();
        mem_fill(graphics_screen, 0, 0x05, 64000);
        save(std::string("type ") + typed + "\nkey enter");
        EXPECT_TRUE(files().empty()) << typed;
        EXPECT_TRUE(sprite_at(7, 90, 120)) << typed;
        const auto d = divisors();
        ASSERT_EQ(d.size(), before + 4) << typed;
        // Skips the two clicks of an accepted name, leaving the two error tones in order.
        EXPECT_EQ(std::vector<std::uint32_t>(d.begin() + static_cast<long>(before) + 2, d.end()),
                  error_tones)
            << typed;
    }
    EXPECT_EQ(m->files.open_count(), 0);
}

TEST_F(SaveCommand, FailedWriteLeavesNoPictureAndReturns)
{
    // Creation succeeds and the first write fails, so the empty directory below shows that the
    // partial file was removed. The fault strikes once: the second save needs no reset.
    m->files.faults().fail_write_number = 1;
    save("type short\nkey enter");
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(sprite_at(7, 90, 120));
    EXPECT_EQ(m->files.open_count(), 0);
    // The next save goes through.
    save("type short\nkey enter");
    EXPECT_EQ(std::filesystem::file_size(m.dir() / "SHORT.PCX"), 3697u);
}

TEST_F(SaveCommand, ExistingFileIsOverwritten)
{
    // Longer than the new picture, so a final size of 3,697 shows that the old contents were cut
    // off and not just written over at the front.
    std::ofstream(m.dir() / "OLD.PCX") << std::string(100'000, 'x');
    save("type old\nkey enter");
    ASSERT_EQ(files(), std::vector<std::string>{"OLD.PCX"});
    EXPECT_EQ(std::filesystem::file_size(m.dir() / "OLD.PCX"), 3697u);
}
