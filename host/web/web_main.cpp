// host/web/web_main.cpp — FRAMEGET on a web page: the machine in real time with the data
// files built in, the page's camera behind the digitiser, the DOS current directory an
// in-memory folder, and the program run until it exits; the page then shows how it ended.
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/auto_filter.h"
#include "host/cameras/web/web_camera.h"
#include "host/run_program.h"
#include "host/web/page.h"
#include "host/web/web_clock.h"
#include "host/web/web_frontend.h"
#include "platform/devices/digitiser.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"

namespace {

constexpr const char* dos_directory = "/dos";
constexpr const char* data_directory = "/data";  // embedded at link time

}  // namespace

int main()
{
    std::error_code ec;
    std::filesystem::create_directories(dos_directory, ec);
    std::filesystem::create_directories(
        std::filesystem::path(WebCamera::picture_path).parent_path(), ec);

    MachineConfig config;
    config.current_dir = dos_directory;
    config.data_dir = data_directory;
    config.virtual_time = false;
    config.start_ticks = start_ticks(false);
    auto page_clock = std::make_unique<PageWallClock>();
    PageWallClock& clock = *page_clock;
    // The PC is switched on as the page opens: the program's start (a few milliseconds of the
    // PC's port and retrace time) makes up the time the page took to load, as after any
    // stall, instead of spinning the page's thread for it.
    Machine machine(config, std::make_unique<RealClock>(std::move(page_clock), 0));
    // The page's sound takes the speaker's changes; none is kept once it has read them.
    machine.speaker.set_history(SpeakerHistory::until_read);

    WebCamera camera;
    Digitiser digitiser(camera, Filter::none);
    machine.plug_digitiser(&digitiser);
    const auto turn = [&digitiser](Filter f) {
        digitiser.set_filter(f);
        fg_filter_shown(static_cast<int>(f));
    };
    AutoFilterWheel wheel(turn, [&digitiser] { return digitiser.filter(); });
    WebFrontend frontend(
        machine,
        [&turn](int filter) {
            if (filter >= 0 && filter <= 3) turn(static_cast<Filter>(filter));
        },
        [&wheel](Scene scene) { wheel.on_scene(scene); });
    machine.scene_listener = [&frontend](Scene scene, std::uint16_t detail) {
        frontend.scene(scene, detail);
    };
    clock.set_sleeper([&frontend](std::uint64_t clocks) { frontend.pace_sleep(clocks); });

    const int status = run_program(machine, frontend).status;
    clock.set_sleeper(nullptr);
    machine.scene_listener = nullptr;
    machine.plug_digitiser(nullptr);
    // The last screen (the closing text screen, or a fatal message) stays on the canvas.
    frontend.present();
    std::fputs(machine.dos_output.c_str(), stdout);
    std::fflush(stdout);
    fg_program_ended(status);
    return status;
}
