// host/window/window_frontend.cpp — the SDL window: event pump, presentation, pointer,
// keyboard, host keys and the idle sleep of a program that busy-polls.
//
// Everything runs on the program's thread, from the hook the machine calls after every
// platform call. Input polls pump the host's events (at least every half millisecond),
// present the screen when something shown has changed (at most once per display frame,
// pumping just before; what the program draws with the pointer hidden waits for the pointer
// to come back, a moment at most), and, while the program spins on polls that find nothing
// new, block until the next thing that can matter to it (a host event, the script's next
// event, the next BIOS tick, a text-mode blink, a change to present, a delayed release or a
// typematic repeat, at most 50 ms), so an idle program costs next to no CPU while input
// still reaches it at once. Other calls only pump every few milliseconds, so the pointer
// keeps moving during long delays, and not at all while a sound plays; they never sleep,
// since delays count real time. Where OpenGL could only be a
// software rasteriser, SDL's software renderer draws into the window's framebuffer.
#include "host/window/window_frontend.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <vector>

#include "host/click_hold.h"
#include "host/keyboard/keymap.h"
#include "host/keyboard/typematic.h"
#include "host/png_writer.h"
#include "host/render/layout.h"
#include "host/render/screen_image.h"
#include "host/render/shown_screen.h"
#include "host/render/text_mode.h"
#include "host/window/audio_output.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"
#include "util/stop_request.h"

namespace {

constexpr double pump_interval_poll_ms = 0.5;   // during input polls
constexpr double pump_interval_other_ms = 4.0;  // during every other call
constexpr double spinning_gap_ms = 2.0;         // polls closer than this: the program is waiting
constexpr double idle_after_ms = 20.0;          // no host input for this long: sleep in polls
// The longest an idle poll waits; it wakes sooner for a host event, the next BIOS tick, a
// blink of the text mode, a click's delayed release or a typematic repeat.
constexpr double longest_idle_wait_ms = 50.0;
constexpr unsigned other_calls_per_clock_read = 16;
// How often a poll compares the screen with what was presented.
constexpr double present_check_ms = 0.5;
// The program hides the pointer while it draws; a change waits this long at most for the
// pointer to come back, so that the finished picture is presented, not the part before it.
constexpr double drawing_grace_ms = 20.0;
// Silences shorter than this after a speaker change belong to the sound that plays.
constexpr double sound_gap_ms = 5.0;

// sdl_window_available left SDL's video running for the window about to open.
bool video_kept = false;

// Whether OpenGL here could be a GPU's: a render node or card the user may open, and Mesa
// not told to rasterise in software.
bool hardware_gl_likely()
{
    if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
        soft && std::strcmp(soft, "0") != 0)
        return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) &&
            ::access(entry.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

// The first character of SDL's UTF-8 text, or 0.
std::uint32_t first_code_point(const char* text)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    if (u[0] < 0x80) return u[0];
    int n = u[0] >= 0xF0 ? 3 : u[0] >= 0xE0 ? 2 : u[0] >= 0xC0 ? 1 : -1;
    if (n < 0) return 0;
    std::uint32_t c = u[0] & (0x3F >> n);
    for (int i = 1; i <= n; ++i) {
        if ((u[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (u[i] & 0x3F);
    }
    return c;
}

std::uint16_t button_bit(std::uint8_t sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
    default:
        return 0;
    }
}

class SdlWindow final : public WindowFrontend {
public:
    SdlWindow(Machine& machine, const WindowOptions& options)
        : m_(machine), opt_(options), audio_(machine.speaker), keys_(machine.keyboard),
          clicks_(machine.mouse), start_(std::chrono::steady_clock::now()), filter_(options.filter)
    {
    }
    ~SdlWindow() override { close(); }

    bool open(std::string* error);
    void on_call(CallKind kind) override;
    void show_last_screen(double max_ms) override;
    void close() override;
    bool closed_by_user() const override { return closing_; }

private:
    double host_ms() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    }
    // Whether a sound effect is playing: the speaker on, or changed a moment ago (the short
    // silences between a sound's tones). A pump or a present then would stretch it.
    bool sound_playing(double now)
    {
        const std::uint64_t changes = m_.timer.speaker_changes();
        if (changes != speaker_changes_) {
            speaker_changes_ = changes;
            speaker_changed_ms_ = now;
        }
        return m_.timer.speaker_on() || now - speaker_changed_ms_ < sound_gap_ms;
    }
    void pump(double now);
    void service_timers(double now);     // delayed releases and typematic repeats now due
    int idle_wait_ms(double now) const;  // 0: no wait
    void handle(const SDL_Event& e, double now);
    void handle_key(const SDL_KeyboardEvent& e, bool down, double now);
    void move_pointer(int window_x, int window_y);
    void maybe_present(double now);
    void present();
    // The window's contents are lost or moved: the next present draws all of it.
    void invalidate()
    {
        shown_.invalidate();
        drawn_rgb_.clear();
    }
    Layout current_layout() const;
    // --fill: the picture at any scale, drawn sharp bilinear.
    bool filling() const { return opt_.fill; }
    void toggle_fullscreen();
    void take_screenshot();
    void turn_filter(const char* name);
    void update_title();

    Machine& m_;
    WindowOptions opt_;
    AudioOutput audio_;
    KeyboardFeeder keys_;
    ClickHold clicks_;
    std::chrono::steady_clock::time_point start_;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* screen_ = nullptr;     // the mode's pixels, one to one
    SDL_Texture* prescaled_ = nullptr;  // integer multiple of them, for the smooth path
    int screen_w_ = 0, screen_h_ = 0, prescaled_w_ = 0, prescaled_h_ = 0;
    bool targets_ = false;
    bool video_ready_ = false;
    bool software_gl_ = false;  // no GPU to be seen: SDL's software renderer
    // SDL's software renderer draws onto the window's surface, which keeps what was drawn:
    // a present then redraws only the rows that changed (a blinking cursor, the pointer).
    bool software_renderer_ = false;
    std::vector<std::uint8_t> drawn_rgb_;  // the picture on the surface; empty: draw it all
    Rect drawn_picture_, drawn_overscan_;
    Rgb6 drawn_border_{};

    double frame_ms_ = 1000.0 / 60;
    double last_pump_ = -1e9, last_present_ = -1e9, last_input_ = 0, last_poll_ = -1e9;
    double last_check_ = -1e9;
    double hidden_since_ = -1;       // host time the pointer was first seen hidden; -1: shown
    double present_due_ = -1;        // a change not yet presented, due then; -1: none
    bool presented_hidden_ = false;  // the last present was made with the pointer hidden
    unsigned other_calls_ = 0;
    std::uint64_t speaker_changes_ = 0, audio_changes_ = 0;
    double speaker_changed_ms_ = -1e9;

    // What the last present showed.
    ShownScreen shown_;  // what the last present showed

    // A key that types a character waits for the layout's text (SDL_TEXTINPUT) until the end
    // of the pump it came in; each held key as it was pressed, for its release.
    struct PendingKey {
        const PcKey* key = nullptr;
        int scancode = 0;
        SDL_Keycode sym = 0;
        Modifiers mods;
        bool num_lock = false;
        double at = 0;
    };
    void press_typed(const PendingKey& p, std::uint32_t typed);
    void resolve_pending();
    PendingKey pending_;
    std::vector<PcKey> held_keys_ = std::vector<PcKey>(SDL_NUM_SCANCODES);

    bool closing_ = false;
    bool host_cursor_hidden_ = false;
    std::string filter_;
};

bool SdlWindow::open(std::string* error)
{
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Where OpenGL could only be Mesa's software rasteriser, SDL's own software renderer on
    // the window's framebuffer does the same work without loading it (tens of megabytes and
    // a thread per core). A renderer asked for by name (SDL_RENDER_DRIVER) is taken as it is.
    software_gl_ = !std::getenv("SDL_RENDER_DRIVER") && !hardware_gl_likely();
    if (software_gl_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (video_kept) {
        video_kept = false;  // sdl_window_available's initialisation, taken over
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    video_ready_ = true;

    int scale = opt_.scale;
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    if (scale <= 0) {
        scale = scale_to_fit(usable.w * 9 / 10, usable.h * 9 / 10);
    } else if (scale_within(scale, usable.w, usable.h) < scale) {
        const int fits = scale_within(scale, usable.w, usable.h);
        std::fprintf(stderr, "frameget: --scale=%d does not fit the screen (%d x %d); using %d\n",
                     scale, usable.w, usable.h, fits);
        scale = fits;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("FRAMEGET", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               window_width_for(scale), window_height_for(scale), flags);
    if (!window_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    if (!software_gl_) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        software_renderer_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }

    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate > 0)
        frame_ms_ = 1000.0 / mode.refresh_rate;

    SDL_StartTextInput();
    std::string why;
    // Muted from the start, no sound device is opened (nor the sound library loaded) until F9.
    audio_.set_muted(opt_.mute);
    if (!opt_.mute) audio_.open(&why);
    update_title();
    // The first present is the program's first screen, from its first poll (or its drawing's
    // grace), not a blank one before it: a full present is most of a window's start.
    return true;
}

void SdlWindow::close()
{
    audio_.close();
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (screen_) SDL_DestroyTexture(screen_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    prescaled_ = screen_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ready_ = false;
}

void SdlWindow::on_call(CallKind kind)
{
    if (opt_.inner) opt_.inner->on_call(kind);
    if (const std::uint64_t changes = m_.timer.speaker_changes(); changes != audio_changes_) {
        audio_changes_ = changes;  // a tone wakes a paused sound device
        audio_.speaker_changed(m_.now(), m_.timer.speaker_on());
    }
    // Every change so far is in the timeline (none waits aside): the sound may play to here.
    if (m_.speaker.flush()) audio_.machine_at(m_.now());
    if (!window_) return;
    if (kind != CallKind::input_poll) {
        if (++other_calls_ % other_calls_per_clock_read != 0) return;
        const double now = host_ms();
        if (sound_playing(now)) return;
        if (now - last_pump_ >= pump_interval_other_ms) {
            pump(now);
            maybe_present(now);
        }
        return;
    }

    double now = host_ms();
    const bool spinning = now - last_poll_ < spinning_gap_ms;
    last_poll_ = now;
    if (now - last_pump_ >= pump_interval_poll_ms) pump(now);
    if (closing_) throw HostStop{0};
    maybe_present(now);
    if (spinning && now - last_input_ >= idle_after_ms) {
        // Blocks until the next thing that can matter to the waiting program.
        const int wait = idle_wait_ms(now);
        if (wait <= 0) return;
        SDL_Event e;
        const bool woken = SDL_WaitEventTimeout(&e, wait) != 0;
        m_.clock().note_host_sleep();  // a wait chosen here: machine time catches up at once
        now = host_ms();
        if (woken) {
            handle(e, now);
            pump(now);  // once per wake-up: the rest of the queue
        } else {
            service_timers(now);
            last_pump_ = now;
        }
        last_poll_ = now;
        if (closing_) throw HostStop{0};
        maybe_present(now);
    }
}

int SdlWindow::idle_wait_ms(double now) const
{
    double wait = longest_idle_wait_ms;
    const std::uint64_t clock = m_.now();
    // The next BIOS tick, when the loop that polls reads the ticks (the menu does not).
    if (m_.polling_reads_ticks()) wait = std::min(wait, ms_from_clocks(65'536 - clock % 65'536));
    if (m_.vga.mode() != 0x13)
        wait = std::min(wait, ms_from_clocks(next_blink_change(clock) - clock));
    wait = std::min(wait, clicks_.next_release_ms(now + wait) - now);
    if (keys_.repeating()) wait = std::min(wait, keys_.next_repeat_ms() - now);
    if (present_due_ >= 0) wait = std::min(wait, present_due_ - now);
    int ms =
        std::clamp(static_cast<int>(std::ceil(wait)), 1, static_cast<int>(longest_idle_wait_ms));
    // The script's next event, in machine time: woken before it, never after.
    if (opt_.inner) {
        const std::uint64_t due = opt_.inner->wake_clock;
        if (due <= clock) return 0;
        const double to_event = ms_from_clocks(due - clock);
        if (to_event < ms) ms = static_cast<int>(std::floor(to_event));
    }
    return ms;
}

void SdlWindow::show_last_screen(double max_ms)
{
    if (!window_ || closing_) return;
    present();
    const double end = host_ms() + max_ms;
    for (;;) {
        const double now = host_ms();
        if (now >= end || stop_requested()) return;  // a quit request (a signal) ends it too
        SDL_Event e;
        // Woken at least every display frame or so, for the text mode's blinking cursor.
        if (SDL_WaitEventTimeout(&e, std::clamp(static_cast<int>(end - now) + 1, 1, 50))) {
            switch (e.type) {
            case SDL_KEYDOWN:
                if (!e.key.repeat) return;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_QUIT:
                return;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
                invalidate();
                break;
            default:
                break;
            }
        }
        maybe_present(host_ms());
    }
}

void SdlWindow::pump(double now)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, now);
    resolve_pending();
    service_timers(now);
    last_pump_ = now;
}

void SdlWindow::service_timers(double now)
{
    clicks_.release_due(now);
    const SDL_Keymod mod = SDL_GetModState();
    keys_.tick(Modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0},
               (mod & KMOD_NUM) != 0, now);
}

void SdlWindow::handle(const SDL_Event& e, double now)
{
    switch (e.type) {
    case SDL_QUIT:
        closing_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closing_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            clicks_.release_all();
            keys_.release_all();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (host_cursor_hidden_) SDL_ShowCursor(SDL_ENABLE);
            host_cursor_hidden_ = false;
            break;
        default:
            invalidate();
            break;  // shown, exposed, resized, moved to another display
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        invalidate();
        break;
    case SDL_MOUSEMOTION:
        move_pointer(e.motion.x, e.motion.y);
        last_input_ = now;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        move_pointer(e.button.x, e.button.y);
        clicks_.button(button_bit(e.button.button), e.type == SDL_MOUSEBUTTONDOWN, now);
        last_input_ = now;
        break;
    case SDL_KEYDOWN:
        handle_key(e.key, true, now);
        break;
    case SDL_KEYUP:
        handle_key(e.key, false, now);
        break;
    case SDL_TEXTINPUT:
        if (pending_.key) {
            press_typed(pending_, first_code_point(e.text.text));
            pending_.key = nullptr;
        }
        break;
    default:
        break;
    }
}

void SdlWindow::press_typed(const PendingKey& p, std::uint32_t typed)
{
    PcKey& held = held_keys_[static_cast<std::size_t>(p.scancode)];
    held = key_with_typed_character(*p.key, typed);
    keys_.key_down(held, p.mods, p.num_lock, p.at);
}

void SdlWindow::resolve_pending()
{
    if (!pending_.key) return;
    // No text came with the key: the key symbol, where it is a letter, says what the layout
    // put there; anything else types as the US key.
    std::uint32_t typed = 0;
    if (pending_.sym >= SDLK_a && pending_.sym <= SDLK_z)
        typed = static_cast<std::uint32_t>(pending_.sym - (pending_.mods.shift ? 32 : 0));
    press_typed(pending_, typed);
    pending_.key = nullptr;
}

void SdlWindow::handle_key(const SDL_KeyboardEvent& e, bool down, double now)
{
    last_input_ = now;
    const int sc = e.keysym.scancode;
    resolve_pending();  // a key that typed no text before this one
    if (!down) {
        if (sc == usb_key::left_alt || sc == usb_key::right_alt) keys_.alt_released();
        if (pc_key_for_scancode(sc)) keys_.key_up(held_keys_[static_cast<std::size_t>(sc)]);
        return;
    }
    if (e.repeat) return;  // the typematic repeat is ours, from the key-down time
    const SDL_Keymod mod = SDL_GetModState();
    const bool alt = (mod & KMOD_ALT) != 0;
    // Host keys.
    if (sc == usb_key::f11 || (alt && (sc == usb_key::enter || sc == usb_key::kp_enter))) {
        toggle_fullscreen();
        return;
    }
    switch (sc) {
    case usb_key::f12:
        take_screenshot();
        return;
    case usb_key::f5:
        turn_filter("none");
        return;
    case usb_key::f6:
        turn_filter("red");
        return;
    case usb_key::f7:
        turn_filter("green");
        return;
    case usb_key::f8:
        turn_filter("blue");
        return;
    case usb_key::f9:
        audio_.set_muted(!audio_.muted());
        if (!audio_.muted()) audio_.open(nullptr);  // the device, if the run began muted
        update_title();
        return;
    default:
        break;
    }
    const PcKey* k = pc_key_for_scancode(sc);
    if (!k) return;
    const PendingKey p{k,
                       sc,
                       e.keysym.sym,
                       Modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, alt},
                       (mod & KMOD_NUM) != 0,
                       now};
    // Changed on purpose [typed-layout]: a PC typed by its US table; here the character of a key
    // that types one is the user's layout's, as SDL's text input gives it (the scan code stays the
    // position's).
    if (!p.mods.ctrl && !alt && !k->keypad && !k->grey && k->normal >= 0x20 && k->normal < 0x7F)
        pending_ = p;
    else
        press_typed(p, 0);
}

Layout SdlWindow::current_layout() const
{
    int dw = 1, dh = 1;
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    return layout_for(dw, dh, m_.vga.mode(), filling());
}

void SdlWindow::move_pointer(int window_x, int window_y)
{
    // Window points to drawable pixels (they differ on HiDPI displays).
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    const double px = (window_x + 0.5) * dw / std::max(ww, 1);
    const double py = (window_y + 0.5) * dh / std::max(wh, 1);
    const ScreenPoint p = screen_point_at(layout_for(dw, dh, m_.vga.mode(), filling()), px, py);
    if (p.x != m_.mouse.x() || p.y != m_.mouse.y()) m_.mouse.move_to(p.x, p.y);
    if (p.inside != host_cursor_hidden_) {
        SDL_ShowCursor(p.inside ? SDL_DISABLE : SDL_ENABLE);
        host_cursor_hidden_ = p.inside;
    }
}

// The window presents from any platform call, not only input polls, so
// the pointer moves during long delays as the PC's driver moved it.
void SdlWindow::maybe_present(double now)
{
    if (m_.mouse.visible())
        hidden_since_ = -1;
    else if (hidden_since_ < 0)
        hidden_since_ = now;
    if (now - last_check_ < present_check_ms) return;
    last_check_ = now;
    present_due_ = -1;
    if (!shown_.changed(m_)) return;
    // A picture drawn with the pointer hidden waits for it to come back (a moment at most),
    // then at most one display frame after the last present; but a present made while the
    // program still drew (its grace ran out) does not hold up the finished picture.
    const bool hidden = hidden_since_ >= 0;
    double due = presented_hidden_ && !hidden ? now : last_present_ + frame_ms_;
    if (hidden) due = std::max(due, hidden_since_ + drawing_grace_ms);
    if (now < due) {
        present_due_ = due;
        return;
    }
    // Input that came meanwhile goes to the machine before the present, which may be slow.
    if (last_pump_ < now) pump(now);
    present();
    last_present_ = now;
    presented_hidden_ = hidden;
}

void SdlWindow::present()
{
    const BlinkPhase blink = blink_phase_at(m_.now());
    RgbImage img = render_screen(m_, blink.characters_visible, blink.cursor_visible);
    shown_.mark_shown(m_, blink);

    const Layout l = current_layout();
    const Rgb6 border = m_.vga.dac()[m_.vga.border()];
    const int pw = l.source_width * l.prescale_x, ph = l.source_height * l.prescale_y;
    const bool exact = pw == l.picture.w && ph == l.picture.h;
    const bool prescaling = (opt_.smooth || filling()) && targets_ && !exact;
    // The picture's rows go to the window in blocks whose ends fall on whole pixels at both
    // sizes (5 rows to 18 at 200 to 720), so a block redrawn alone looks as it did drawn
    // with the rest.
    const int block_rows = img.height / std::max(1, std::gcd(img.height, std::max(1, l.picture.h)));
    const int block_height = block_rows * l.picture.h / std::max(1, img.height);
    int first_row = 0, end_row = img.height;
    const bool partial = software_renderer_ && !prescaling && drawn_rgb_.size() == img.rgb.size() &&
                         img.width == screen_w_ && img.height == screen_h_ &&
                         l.picture == drawn_picture_ && l.overscan == drawn_overscan_ &&
                         border.r == drawn_border_.r && border.g == drawn_border_.g &&
                         border.b == drawn_border_.b;
    if (partial) {
        const std::size_t row_bytes = static_cast<std::size_t>(img.width) * 3;
        auto row_same = [&](int y) {
            const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
            return std::memcmp(img.rgb.data() + at, drawn_rgb_.data() + at, row_bytes) == 0;
        };
        while (first_row < end_row && row_same(first_row)) ++first_row;
        if (first_row == end_row) return;  // nothing on the screen changed
        while (row_same(end_row - 1)) --end_row;
        first_row -= first_row % block_rows;
        end_row = std::min(img.height, (end_row + block_rows - 1) / block_rows * block_rows);
    }

    if (img.width != screen_w_ || img.height != screen_h_ || !screen_) {
        if (screen_) SDL_DestroyTexture(screen_);
        // 32 bits a pixel, as window surfaces and GPUs keep them: the software renderer then
        // scales with a plain stretch instead of converting every pixel it scales.
        screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    img.width, img.height);
        if (!screen_) return;
        SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
        screen_w_ = img.width;
        screen_h_ = img.height;
    }
    const SDL_Rect band{0, first_row, img.width, end_row - first_row};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen_, &band, &pixels, &pitch) != 0) return;
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* from = img.rgb.data() + static_cast<std::size_t>(y) * img.width * 3;
        auto* to = reinterpret_cast<std::uint32_t*>(
            static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y - first_row) * pitch);
        for (int x = 0; x < img.width; ++x, from += 3)
            to[x] = std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
    }
    SDL_UnlockTexture(screen_);

    SDL_SetRenderTarget(renderer_, nullptr);
    const SDL_Rect picture{l.picture.x, l.picture.y, l.picture.w, l.picture.h};
    if (!partial) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, dac_to_8bit(border.r), dac_to_8bit(border.g),
                               dac_to_8bit(border.b), 255);
        const SDL_Rect overscan{l.overscan.x, l.overscan.y, l.overscan.w, l.overscan.h};
        SDL_RenderFillRect(renderer_, &overscan);
    }

    if (prescaling) {
        if (!prescaled_ || prescaled_w_ != pw || prescaled_h_ != ph) {
            if (prescaled_) SDL_DestroyTexture(prescaled_);
            prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                           SDL_TEXTUREACCESS_TARGET, pw, ph);
            if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
            prescaled_w_ = pw;
            prescaled_h_ = ph;
        }
        if (prescaled_ && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
            SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, prescaled_, nullptr, &picture);
        } else {
            SDL_RenderCopy(renderer_, screen_, nullptr, &picture);
        }
    } else if (software_renderer_) {
        for (int y = first_row; y < end_row; y += block_rows) {
            const SDL_Rect from{0, y, img.width, block_rows};
            const SDL_Rect to{l.picture.x, l.picture.y + y / block_rows * block_height, l.picture.w,
                              block_height};
            SDL_RenderCopy(renderer_, screen_, &from, &to);
        }
    } else {
        SDL_RenderCopy(renderer_, screen_, nullptr, &picture);
    }
    if (partial) {
        // Only the redrawn band goes to the display (the software renderer's present would
        // send the whole window, megabytes at a time, and hold up the X server meanwhile).
        const SDL_Rect sent{l.picture.x, l.picture.y + first_row / block_rows * block_height,
                            l.picture.w, (end_row - first_row) / block_rows * block_height};
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurfaceRects(window_, &sent, 1);
    } else {
        SDL_RenderPresent(renderer_);
    }
    if (software_renderer_ && !prescaling) {
        drawn_rgb_ = std::move(img.rgb);  // the last use of the picture
        drawn_picture_ = l.picture;
        drawn_overscan_ = l.overscan;
        drawn_border_ = border;
    }
}

void SdlWindow::toggle_fullscreen()
{
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate();
}

void SdlWindow::take_screenshot()
{
    // The first free frameget-NNN.png in the current directory, at scale 1.
    std::string name;
    for (int n = 1; n < 10000; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "frameget-%03d.png", n);
        std::error_code ec;
        // A link, even a dangling one, takes its number; none is followed.
        if (!std::filesystem::exists(std::filesystem::symlink_status(buf, ec))) {
            name = buf;
            break;
        }
    }
    if (name.empty()) return;
    const BlinkPhase blink = blink_phase_at(m_.now());
    std::string error;
    if (write_png(name, render_screen(m_, blink.characters_visible, blink.cursor_visible), &error,
                  false))
        std::fprintf(stderr, "frameget: screenshot %s\n", name.c_str());
    else
        std::fprintf(stderr, "frameget: screenshot %s\n", error.c_str());
}

void SdlWindow::turn_filter(const char* name)
{
    filter_ = name;
    if (opt_.turn_filter) opt_.turn_filter(filter_);
    update_title();
}

void SdlWindow::update_title()
{
    std::string title = "FRAMEGET";
    if (!opt_.camera.empty()) title += " \u2014 " + opt_.camera;
    if (filter_ != "none") title += " - " + filter_ + " filter";
    if (audio_.muted()) title += " - muted";
    SDL_SetWindowTitle(window_, title.c_str());
}

}  // namespace

bool sdl_window_available(std::string* why)
{
    // SDL falls back to an invisible off-screen driver when there is no display; that is no
    // window for a user. A driver asked for by name (SDL_VIDEODRIVER) is taken as it is.
    const bool forced = std::getenv("SDL_VIDEODRIVER") != nullptr;
#if defined(__unix__) && !defined(__APPLE__)
    if (!forced && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        if (why) *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible =
        !forced && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    const bool ok = !invisible && SDL_GetNumVideoDisplays() > 0;
    if (!ok) {
        if (why) *why = "no display";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    video_kept = true;  // the window that follows takes it over: video starts once
    return true;
}

std::unique_ptr<WindowFrontend>
make_sdl_window_frontend(Machine& machine, const WindowOptions& options, std::string* error)
{
    auto w = std::make_unique<SdlWindow>(machine, options);
    if (!w->open(error)) return nullptr;
    return w;
}
