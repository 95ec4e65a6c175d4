// host/web/web_frontend.h — the front-end of the web page: the page's keyboard, mouse and
// touch as the PC's, the screen on the canvas, the speaker on the page's sound, and the
// saved pictures offered to the user. The machine runs in real time.
//
// The program busy-polls on the page's only thread, so this hook hands the thread back to
// the browser (fg_wait, through Asyncify): an input poll that spins with no new input for a
// while sleeps until the next page event or a short time, as the window does; a spinning
// poll that still sees input yields briefly every few milliseconds so that events arrive.
// Every other call never sleeps (a tone keeps its length); long silent delays sleep in the
// timer's own pacing, which the web clock hands to pace_sleep.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/click_hold.h"
#include "host/keyboard/typematic.h"
#include "host/render/shown_screen.h"
#include "host/web/web_audio.h"
#include "platform/machine/frontend.h"
#include "platform/machine/scene.h"

class Machine;

class WebFrontend final : public Frontend {
public:
    // turn_filter: the wheel by hand; auto_scene: the automatic wheel's look at each scene.
    WebFrontend(Machine& machine, std::function<void(int)> turn_filter,
                std::function<void(Scene)> auto_scene);
    void on_call(CallKind kind) override;
    // Presents whatever the screen shows now, changed or not.
    void present();
    // The timer's pacing in real time: sleeps about this many machine clocks, waking a
    // little early, and keeps the sound fed and the page's events coming meanwhile.
    void pace_sleep(std::uint64_t clocks);
    // The program's scene, to the page and to the automatic wheel.
    void scene(Scene scene, std::uint16_t detail);

private:
    double now_ms() const;
    void pump(double now);
    void handle(const std::int32_t* e, double now);
    void maybe_present(double now);
    void wait(double ms);
    void wait_for_camera();
    void note_closed_files();

    Machine& m_;
    std::function<void(int)> turn_filter_;
    std::function<void(Scene)> auto_scene_;
    bool auto_filter_ = true;
    bool camera_pending_ = false;  // a grab waits until the camera the page opens gives frames
    WebAudio audio_;
    KeyboardFeeder keys_;
    ClickHold clicks_;
    std::vector<const PcKey*> key_table_;  // the page's key indices
    std::vector<PcKey> held_keys_;         // each index as the layout typed it
    Modifiers mods_;
    bool num_lock_ = true;

    double last_pump_ = -1e9, last_present_ = -1e9, last_input_ = 0, last_poll_ = -1e9;
    double last_yield_ = 0, last_audio_ = -1e9;
    unsigned other_calls_ = 0;
    int open_files_ = 0;
    bool polled_ = false;

    ShownScreen shown_;  // what the last present showed
    std::vector<std::uint8_t> rgba_;
};
