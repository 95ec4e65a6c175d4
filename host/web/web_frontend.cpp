// host/web/web_frontend.cpp — the page's events in, the canvas and the sound out, and the
// waits that keep an idle program from burning the page's thread.
#include "host/web/web_frontend.h"

#include <algorithm>

#include "host/keyboard/pc_keys.h"
#include "host/render/screen_image.h"
#include "host/web/page.h"
#include "platform/machine/machine.h"

namespace {

constexpr double pump_interval_other_ms = 4.0;  // during every call but input polls
constexpr double spinning_gap_ms = 2.0;         // polls closer than this: the program waits
// A poll that has seen no input for a while hands the page's thread back to the browser until the
// next page event or a short slice.
constexpr double idle_after_ms = 20.0;  // no input for this long: sleep in polls
// A page event ends a sleep at once, so the slices only bound how late the program sees
// time pass while it polls for input: within a display frame, and after a longer lull
// within the BIOS tick (55 ms) that such loops count in.
constexpr double sleep_slice_ms = 16.0;
constexpr double long_idle_ms = 1000.0;
constexpr double long_sleep_slice_ms = 50.0;
// A poll that spins while input comes still lets the page's events in this often.
constexpr double busy_yield_ms = 8.0;
constexpr double audio_interval_ms = 2.0;
constexpr double frame_ms = 1000.0 / 60;
constexpr unsigned other_calls_per_clock_read = 16;
// The timer's pacing wakes a little before a delay ends and spins the rest; a browser's
// timers can fire a few milliseconds late, so a shorter sleep is only a yield.
constexpr double pace_margin_ms = 4.0;
// Sleeps while a tone plays are cut this short, so its samples go out in time.
constexpr double audio_slice_ms = 8.0;
// How long a grab waits for a camera being opened before it takes what there is.
constexpr double camera_open_ms = 4000.0;

}  // namespace

WebFrontend::WebFrontend(Machine& machine, std::function<void(int)> turn_filter,
                         std::function<void(Scene)> auto_scene)
    : m_(machine), turn_filter_(std::move(turn_filter)), auto_scene_(std::move(auto_scene)),
      audio_(machine), keys_(machine.keyboard), clicks_(machine.mouse)
{
    std::vector<char> names(4096);
    fg_key_names(names.data(), static_cast<int>(names.size()));
    std::string all(names.data());
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        key_table_.push_back(find_pc_key(all.substr(start, end - start)));
        start = end + 1;
    }
    held_keys_.resize(key_table_.size());
    rgba_.resize(640 * 400 * 4);
}

double WebFrontend::now_ms() const
{
    return fg_now_ms();
}

void WebFrontend::wait(double ms)
{
    fg_wait(ms);
    last_yield_ = now_ms();
}

void WebFrontend::note_closed_files()
{
    const int open = m_.files.open_count();
    if (open < open_files_) fg_files_closed();
    open_files_ = open;
}

void WebFrontend::scene(Scene scene, std::uint16_t detail)
{
    // A picture saved from the name field is closed before the next scene is told: the
    // page learns of it while the name field is still the scene.
    note_closed_files();
    if (auto_filter_ && auto_scene_) auto_scene_(scene);
    if (fg_scene(static_cast<int>(scene), detail)) camera_pending_ = true;
}

// The camera is let go of outside the live view; a grab soon after it is wanted again waits
// here, at the digitiser's port, for its first frames (at most camera_open_ms).
void WebFrontend::wait_for_camera()
{
    const double start = now_ms();
    while (!fg_camera_ready() && now_ms() - start < camera_open_ms) {
        wait(10);
        pump(now_ms());
    }
    camera_pending_ = false;
}

void WebFrontend::on_call(CallKind kind)
{
    if (camera_pending_ && kind == CallKind::port) wait_for_camera();
    // A picture is complete when its file is closed; a call is seen before it acts, so a
    // close shows at the next DOS call or input poll.
    if (kind == CallKind::dos || kind == CallKind::input_poll) note_closed_files();
    if (kind != CallKind::input_poll) {
        if (++other_calls_ % other_calls_per_clock_read != 0) return;
        const double now = now_ms();
        if (now - last_audio_ >= audio_interval_ms) {
            audio_.feed();
            last_audio_ = now;
        }
        if (now - last_pump_ >= pump_interval_other_ms) {
            pump(now);
            // The page paints only when the program hands its thread back; before the program
            // first waits for the user nothing is on the canvas yet, and its first screen is
            // put there at that first poll.
            if (polled_) maybe_present(now);
        }
        return;
    }

    if (!polled_) {
        // The program waits for the user for the first time: what it drew goes on the
        // canvas now, not a display frame later, and then the page is told the menu is up.
        polled_ = true;
        if (shown_.changed(m_)) {
            present();
            last_present_ = now_ms();
        }
        fg_menu_ready();
    }
    double now = now_ms();
    const bool spinning = now - last_poll_ < spinning_gap_ms;
    last_poll_ = now;
    pump(now);
    if (now - last_audio_ >= audio_interval_ms) {
        audio_.feed();
        last_audio_ = now;
    }
    maybe_present(now);
    if (!spinning) return;
    if (now - last_input_ >= idle_after_ms) {
        // A sound still being made needs its samples sent while the program waits.
        const double slice = now - last_input_ >= long_idle_ms && !m_.timer.speaker_on()
                                 ? long_sleep_slice_ms
                                 : sleep_slice_ms;
        wait(slice);
        m_.clock().note_host_sleep();
        now = now_ms();
        pump(now);
    } else if (now - last_yield_ >= busy_yield_ms) {
        wait(0);
        m_.clock().note_host_sleep();
        pump(now_ms());
    }
}

void WebFrontend::pump(double now)
{
    std::int32_t events[64 * 4];
    for (;;) {
        const int n = fg_take_events(events, 64);
        for (int i = 0; i < n; ++i) handle(events + i * 4, now);
        if (n < 64) break;
    }
    clicks_.release_due(now);
    keys_.tick(mods_, num_lock_, now);
    last_pump_ = now;
}

void WebFrontend::handle(const std::int32_t* e, double now)
{
    const auto key_at = [this](std::int32_t index) -> const PcKey* {
        if (index < 0 || static_cast<std::size_t>(index) >= key_table_.size()) return nullptr;
        return key_table_[static_cast<std::size_t>(index)];
    };
    switch (e[0]) {
    case page_event::key_down: {
        last_input_ = now;
        mods_ = Modifiers{(e[2] & page_event::mods_shift) != 0, (e[2] & page_event::mods_ctrl) != 0,
                          (e[2] & page_event::mods_alt) != 0};
        num_lock_ = (e[2] & page_event::mods_num_lock) != 0;
        if (const PcKey* k = key_at(e[1])) {
            PcKey& held = held_keys_[static_cast<std::size_t>(e[1])];
            held = key_with_typed_character(*k, static_cast<std::uint32_t>(e[3]));
            // A key of the layout that types no ASCII character (a letter with an accent, a
            // dead key) types nothing, as on a PC whose BIOS knows only the US characters.
            if (e[3] == page_event::typed_nothing) held.normal = held.shifted = 0;
            keys_.key_down(held, mods_, num_lock_, now);
        }
        break;
    }
    case page_event::key_up:
        last_input_ = now;
        if (key_at(e[1])) keys_.key_up(held_keys_[static_cast<std::size_t>(e[1])]);
        if (e[2] == 0) {
            // Alt was let go: a code typed on the keypad meanwhile goes in.
            if (mods_.alt) keys_.alt_released();
            mods_.alt = false;
        }
        break;
    case page_event::pointer:
        last_input_ = now;
        if (e[1] != m_.mouse.x() || e[2] != m_.mouse.y()) m_.mouse.move_to(e[1], e[2]);
        break;
    case page_event::button_down:
    case page_event::button_up:
        last_input_ = now;
        if (e[2] != m_.mouse.x() || e[3] != m_.mouse.y()) m_.mouse.move_to(e[2], e[3]);
        clicks_.button(static_cast<std::uint16_t>(e[1]), e[0] == page_event::button_down, now);
        break;
    case page_event::filter:
        if (turn_filter_) turn_filter_(e[1]);
        break;
    case page_event::auto_filter:
        auto_filter_ = e[1] != 0;
        break;
    case page_event::camera_opening:
        camera_pending_ = true;
        break;
    case page_event::blur:
        clicks_.release_all();
        keys_.release_all();
        mods_ = Modifiers{};
        break;
    default:
        break;
    }
}

void WebFrontend::maybe_present(double now)
{
    if (now - last_present_ < frame_ms) return;
    last_present_ = now;
    if (shown_.changed(m_)) present();
}

void WebFrontend::present()
{
    const BlinkPhase blink = blink_phase_at(m_.now());
    const RgbImage img = render_screen(m_, blink.characters_visible, blink.cursor_visible);
    shown_.mark_shown(m_, blink);

    const std::size_t pixels = static_cast<std::size_t>(img.width) * img.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba_[i * 4 + 0] = img.rgb[i * 3 + 0];
        rgba_[i * 4 + 1] = img.rgb[i * 3 + 1];
        rgba_[i * 4 + 2] = img.rgb[i * 3 + 2];
        rgba_[i * 4 + 3] = 255;
    }
    const Rgb6 b = m_.vga.dac()[m_.vga.border()];
    const std::uint32_t border = std::uint32_t{dac_to_8bit(b.r)} << 16 |
                                 std::uint32_t{dac_to_8bit(b.g)} << 8 | dac_to_8bit(b.b);
    fg_present(rgba_.data(), img.width, img.height, border);
}

void WebFrontend::pace_sleep(std::uint64_t clocks)
{
    const double start = now_ms();
    const double until = start + ms_from_clocks(clocks) - pace_margin_ms;
    if (until <= start) {
        wait(0);
        return;
    }
    for (double now = start; now < until; now = now_ms()) {
        wait(std::min(until - now, audio_slice_ms));
        now = now_ms();
        audio_.feed();
        last_audio_ = now;
        pump(now);
        maybe_present(now);
    }
}
