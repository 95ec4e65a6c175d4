// A long run of the whole program in one process: ten thousand captures, full sequences
// and saves failing on a full disk, with no growth in memory or open handles.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>

#include "app/start_up.h"
#include "host/cameras/camera_kinds.h"
#include "platform/devices/digitiser.h"
#include "platform/machine/exits.h"
#include "platform/mouse.h"
#include "support/arena.h"
#include "support/run_start_up.h"
#include "support/test_machine.h"

namespace {

// Under AddressSanitizer freed memory waits in a quarantine of hundreds of megabytes, so the
// resident size says nothing there; LeakSanitizer checks the leaks instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool measure_resident = false;
#else
constexpr bool measure_resident = true;
#endif

int open_host_fds()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Plays a list of steps, one at a time, as the program polls: a key when the buffer is
// empty, a click as a press held for a few polls, or a call into the test.
class SoakDriver final : public Frontend {
public:
    struct Step {
        enum class Kind { key, click, call } kind;
        BiosKey key{};
        int x = 0, y = 0;
        std::function<void()> call;
    };
    explicit SoakDriver(Machine& m) : m_(m) {}
    void key(std::uint8_t scan, std::uint8_t character, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            steps_.push_back({Step::Kind::key, BiosKey{scan, character}});
    }
    void type(const std::string& text)
    {
        static const std::uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        for (char c : text) key(scans[c - 'a'], static_cast<std::uint8_t>(c));
    }
    void click(int x, int y) { steps_.push_back({Step::Kind::click, {}, x, y}); }
    void call(std::function<void()> f)
    {
        steps_.push_back({Step::Kind::call, {}, 0, 0, std::move(f)});
    }
    bool done() const { return steps_.empty(); }

    void on_call(CallKind kind) override
    {
        if (kind != CallKind::input_poll) return;
        if (held_ > 0) {
            if (--held_ == 0) m_.mouse.release(left_button);
            return;
        }
        if (steps_.empty() || m_.keyboard.size() > 0 || m_.mouse.buttons()) return;
        Step s = std::move(steps_.front());
        steps_.pop_front();
        switch (s.kind) {
        case Step::Kind::key:
            m_.keyboard.push(s.key);
            break;
        case Step::Kind::click:
            m_.mouse.move_to(s.x, s.y);
            m_.mouse.press(left_button);
            held_ = 4;
            break;
        case Step::Kind::call:
            s.call();
            break;
        }
    }

private:
    Machine& m_;
    std::deque<Step> steps_;
    int held_ = 0;
};

constexpr std::uint8_t esc = 0x01, space = 0x39, enter = 0x1C;

// Under AddressSanitizer the run is shorter: the resident size is not measured there, and
// the handles and the arena show a leak within a few thousand captures as well.
constexpr int half_sequences = measure_resident ? 2 : 1;
constexpr int half_singles = measure_resident ? 3000 : 500;

TEST(SoakE2E, TenThousandCapturesKeepTheResidentSizeFlatAndLeakNothing)
{
    TestMachine m({.data_dir = FRAMEGET_DATA_DIR});
    // As a headless run without a recording: no sink wants the speaker's history.
    m->speaker.set_history(SpeakerHistory::none);
    auto camera = open_camera("pattern");
    Digitiser digitiser(*camera);
    m->plug_digitiser(&digitiser);
    SoakDriver driver(*m);

    struct Checkpoint {
        int dos_handles, host_fds;
        long rss_kib;
        std::uint16_t rover;
        int captures;
    };
    std::vector<Checkpoint> checkpoints;
    int captures = 0;
    auto checkpoint = [&] {
        checkpoints.push_back(
            {m->files.open_count(), open_host_fds(), resident_kib(), arena.rover, captures});
    };
    auto count = [&](int n) { driver.call([&captures, n] { captures += n; }); };

    // Full plain sequences of 1,000 pictures each, the same names overwritten, and single
    // captures in the live view.
    auto sequences = [&](int runs) {
        driver.click(25, 72);  // Sequence
        for (int run = 0; run < runs; ++run) {
            driver.key(space, ' ');  // the live view asks for the prefix
            driver.type("soak");
            driver.key(enter, 0x0D);
            driver.key(space, ' ', 1001);  // 1,000 written, the next capture ends the sequence
            count(1001);
        }
        driver.click(25, 57);  // Single
    };
    auto singles = [&](int n) {
        driver.key(space, ' ');
        driver.key(space, ' ', n);
        driver.key(esc, 0x1B);
        count(n + 1);
    };
    // Two halves of the same work, from the first menu on, with a checkpoint after each.
    driver.call(checkpoint);
    for (int half = 0; half < 2; ++half) {
        sequences(half_sequences);
        singles(half_singles);
        driver.call(checkpoint);
    }
    // Saves on a full disk: every one fails, shows its sprite and tones, and goes on.
    driver.call([&] { m->files.faults().disk_free_bytes = 0; });
    for (int i = 0; i < 100; ++i) {
        driver.click(183, 56);
        driver.type("full");
        driver.key(enter, 0x0D);
    }
    driver.call(checkpoint);
    driver.call([&] { m->files.faults().disk_free_bytes.reset(); });
    driver.key(esc, 0x1B);

    m->attach_frontend(&driver);
    const StartUpEnding ending = run_start_up();
    m->attach_frontend(nullptr);
    m->plug_digitiser(nullptr);

    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.exit_code, 0);
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(checkpoints.size(), 4u);
    for (const Checkpoint& c : checkpoints) {
        EXPECT_EQ(c.dos_handles, 0);
        EXPECT_EQ(c.host_fds, checkpoints.front().host_fds);
        EXPECT_EQ(c.rover, checkpoints.front().rover) << "the arena never grows after start-up";
    }
    EXPECT_EQ(m->speaker.kept(), 0u) << "no speaker history is held";
    if (measure_resident) {
        EXPECT_GE(checkpoints[2].captures, 10'000);
        // Flat: whatever the run takes as it warms up comes in the first half; the second,
        // the same work again, grows by less than half of that, or by less than 1% of the
        // resident size. A leak grows both halves alike (a few hundred bytes a capture make
        // megabytes); neither bound is a fixed number of bytes.
        const long first_half = checkpoints[1].rss_kib - checkpoints[0].rss_kib;
        const long second_half = checkpoints[2].rss_kib - checkpoints[1].rss_kib;
        EXPECT_LE(second_half, std::max(first_half / 2, checkpoints[1].rss_kib / 100))
            << "resident KiB at the start and after each half: " << checkpoints[0].rss_kib << ", "
            << checkpoints[1].rss_kib << ", " << checkpoints[2].rss_kib;
    }
    EXPECT_TRUE(std::filesystem::exists(m.dir() / "SOAK999.PCX"));
    EXPECT_FALSE(std::filesystem::exists(m.dir() / "SOAK1000.PCX"));
    EXPECT_FALSE(std::filesystem::exists(m.dir() / "FULL.PCX"))
        << "nothing fit on the full disk, and no cut picture stands under the name";
}

}  // namespace
