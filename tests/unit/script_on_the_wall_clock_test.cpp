// A script on the wall clock, whose program may fall behind it: an event waits until the
// program has taken the one before (a button change until a read of the mouse has seen the
// change before it, a key while the BIOS buffer is full), so no click or key is lost where a
// program on time would have taken them. The clock is real-time to the script player (not
// virtual) but set by hand, so the program's slowness is exact. Virtual time never holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/script.h"
#include "platform/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/mouse.h"

namespace {

class HandClock final : public MachineClock {
public:
    std::uint64_t now_clocks() const override { return now; }
    void charge(std::uint32_t) override {}
    void advance_to(std::uint64_t) override {}
    bool is_virtual() const override { return false; }
    void sleep(std::uint64_t) override {}
    std::uint64_t now = 0;
};

struct WallClockRun {
    std::unique_ptr<Machine> machine;
    HandClock* clock = nullptr;
    std::unique_ptr<HeadlessFrontend> player;

    explicit WallClockRun(const std::string& script_text)
    {
        auto c = std::make_unique<HandClock>();
        clock = c.get();
        machine = std::make_unique<Machine>(MachineConfig{}, std::move(c));
        Script script;
        std::string error;
        EXPECT_TRUE(parse_script(script_text, script, &error)) << error;
        // As in a window: the user stays in charge when the script has run out.
        player = std::make_unique<HeadlessFrontend>(*machine, script, nullptr, false);
        machine->attach_frontend(player.get());
    }
    ~WallClockRun() { machine->attach_frontend(nullptr); }
    void at_ms(std::uint64_t ms) { clock->now = clocks_from_ms(ms); }
};

}  // namespace

TEST(ScriptOnTheWallClock, ClicksWaitForTheProgramToSeeEachButtonChange)
{
    // Two clicks (press 0, release 50, press 100, release 150 ms); the program reads the
    // mouse first at 400 ms, then polls as fast as it can.
    WallClockRun run("click left\nclick left\n");
    run.at_ms(0);
    key_poll();  // the first press goes in
    run.at_ms(400);
    std::vector<std::uint16_t> seen;
    for (int i = 0; i < 8; ++i) {
        seen.push_back(mouse_state().buttons);
        key_poll();
    }
    // Late as it is, the program sees both clicks, each press and release once.
    const std::vector<std::uint16_t> want = {1, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(seen, want);
}

TEST(ScriptOnTheWallClock, KeysWaitForRoomInTheBiosBuffer)
{
    // 20 taps 40 ms apart; the program reads no key until 2 s, when the buffer holds 15.
    WallClockRun run("key a 20\n");
    for (std::uint64_t ms = 0; ms <= 2000; ms += 10) {
        run.at_ms(ms);
        mouse_state();
    }
    EXPECT_EQ(run.machine->keyboard.size(), KeyboardBuffer::capacity);
    int keys = 0;
    for (int i = 0; i < 40; ++i)
        if (key_poll()) ++keys;
    EXPECT_EQ(keys, 20) << "every tap reached the program, none dropped";
}

TEST(ScriptOnTheWallClock, AProgramThatNeverReadsTheMouseHoldsUpTheScriptTenSecondsAtMost)
{
    WallClockRun run("click left\nkey a\n");
    run.at_ms(0);
    key_poll();
    run.at_ms(9'000);
    key_poll();
    EXPECT_EQ(run.machine->mouse.buttons(), 1) << "the release waits for a read of the press";
    run.at_ms(10'100);
    EXPECT_TRUE(key_poll().has_value()) << "then it goes, and the key behind it";
    EXPECT_EQ(run.machine->mouse.buttons(), 0);
}
