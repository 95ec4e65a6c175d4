// host/run.cpp — builds the machine, plugs in the camera, picks the front-end, runs.
#include "host/run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "app/start_up.h"
#include "host/audio/wav_writer.h"
#include "host/auto_filter.h"
#include "host/cameras/camera_kinds.h"
#include "host/cameras/capture_devices.h"
#include "host/folders.h"
#include "host/headless.h"
#include "host/list_sources.h"
#include "host/on_save.h"
#include "host/png_writer.h"
#include "host/render/screen_image.h"
#include "host/run_program.h"
#include "host/script.h"
#include "host/stop_signals.h"
#include "host/terminal_screen.h"
#include "host/unattended.h"
#include "platform/devices/digitiser.h"
#include "platform/machine/exits.h"
#include "platform/machine/machine.h"
#include "platform/timer.h"
#include "util/printable.h"

#ifdef FRAMEGET_HAVE_WINDOW
#include "host/window_part.h"
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the window stays on the program's last screen, unless a key or a click ends it.
[[maybe_unused]] constexpr double last_screen_ms = 2000;

void print_dos_output(const std::string& text)
{
    std::string clean;
    for (char c : text)
        if (c != '\r') clean.push_back(c);
    while (!clean.empty() && clean.front() == '\n') clean.erase(clean.begin());
    if (!clean.empty()) std::fputs(clean.c_str(), stderr);
}

// 15264 -> "15,264".
std::string with_thousands(std::uintmax_t n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// Whether a resolved source is a capture device (or auto, which takes one), the only
// cameras a mode can be asked of.
bool takes_device_mode(const std::string& source)
{
    if (source == "auto") return true;
    if (source.rfind("video:", 0) != 0) return false;
    const std::string input = source.substr(6);
    return input.find("://") == std::string::npos &&
           (is_character_device(input) || input.rfind("/dev/video", 0) == 0);
}

// Whether a resolved source delivers live (a device, a URL, a pipe, auto's webcam), so that
// a snap waits for it to settle.
bool live_source(const std::string& source)
{
    if (source == "auto" || source == "y4m:-") return true;
    if (source.rfind("y4m:", 0) == 0) {
        struct stat st {};
        return ::stat(source.c_str() + 4, &st) == 0 && !S_ISREG(st.st_mode);
    }
    if (source.rfind("video:", 0) != 0) return false;
    return source.find("://") != std::string::npos || takes_device_mode(source);
}

// Whether two names are one file: the same device and inode where both exist, else the same
// absolute path once links in their folders are followed.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ea, eb;
    if (std::filesystem::exists(a, ea) && std::filesystem::exists(b, eb))
        return std::filesystem::equivalent(a, b, ea) && !ea;
    const auto full_a = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const auto full_b = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    if (ea || eb) return a == b;
    return full_a == full_b;
}

// A camera opened for the run: what feeds the digitiser (none for -s none), the source as
// resolved, and what the window's title calls it.
struct OpenedSource {
    std::unique_ptr<Camera> camera;
    std::string source;
    std::string title;
};

// --help, --version and --list-sources answer and end the run.
std::optional<int> answer_query(const Options& o)
{
    if (o.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("frameget %s\n", FRAMEGET_VERSION);
        return 0;
    }
    if (o.list_sources) {
        std::vector<CaptureDevice> devices = list_capture_devices();
        for (auto& d : devices)
            if (d.accessible) d.formats = device_formats(d.path);
        std::fputs(list_sources_text(devices).c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}

// The camera the options name, opened; or the exit status of a source that cannot be.
std::optional<int> open_source(const Options& o, OpenedSource& opened)
{
    opened.source = o.source;
    const DeviceMode camera_mode{o.camera_size, o.camera_format, o.camera_rate};
    // What the window's title says feeds the digitiser.
    opened.title = o.source == "pattern" ? "built-in pattern"
                   : o.source == "none"  ? "no camera"
                                         : o.source;
    set_camera_info_lines(!o.quiet);
    if (o.source != "none") {
        try {
            const ResolvedSource source = resolve_source(o.source);
            if (!source.chosen.empty() && !o.quiet)
                std::fprintf(stderr, "frameget: camera: %s\n", printable(source.chosen).c_str());
            opened.source = source.source;
            if (!camera_mode.empty() && !takes_device_mode(source.source)) {
                std::fprintf(stderr,
                             "frameget: --camera-size, --camera-format and --camera-rate are "
                             "for capture devices, not '%s'\n",
                             printable(source.source).c_str());
                return exit_bad_usage;
            }
            set_device_mode(camera_mode);
            if (source.source == "auto") {
                const auto devices = list_capture_devices();
                std::string taken;
                opened.camera = open_auto_camera(devices, &taken);
                opened.title = !taken.empty()    ? taken
                               : devices.empty() ? "built-in pattern (no webcam found)"
                                                 : "built-in pattern (no webcam opened)";
            } else {
                opened.camera = open_camera(source.source);
            }
        } catch (const UnknownSourceError& e) {
            std::fprintf(stderr, "frameget: unknown source '%s': %s (try 'frameget --help')\n",
                         printable_excerpt(o.source).c_str(),
                         printable_excerpt(e.what(), 1000).c_str());
            return exit_bad_usage;
        } catch (const CameraError& e) {
            // A signal while the camera waited for its first frame ends the run as it would
            // have ended the program.
            if (stop_requested()) return requested_stop_status();
            std::fprintf(stderr, "frameget: cannot open source '%s': %s\n",
                         printable_excerpt(o.source).c_str(),
                         printable_excerpt(e.what(), 1000).c_str());
            return exit_no_input;
        }
    }
    return std::nullopt;
}

// The outputs named on the command line, finished now that the run has ended: a command-line
// output that could not be written is exit 73.
int finish_outputs(const Options& o, Machine& machine, WavRecording& recording,
                   OutputFile& screenshot_out, int status)
{
    if (!o.record_audio.empty()) {
        std::string error;
        if (!recording.finish(machine.now(), &error)) {
            std::fprintf(stderr, "frameget: --record-audio: %s\n", printable(error).c_str());
            status = exit_cannot_create;
        }
    }
    if (!o.screenshot_at_exit.empty()) {
        std::string error;
        if (!write_png(screenshot_out, render_screen_now(machine), &error)) {
            std::fprintf(stderr, "frameget: --screenshot-at-exit: %s\n", printable(error).c_str());
            status = exit_cannot_create;
        }
    }
    return status;
}

}  // namespace

int run_frameget(const Options& o, const char* argv0)
{
    if (const auto status = answer_query(o)) return *status;
    // SIGINT, SIGTERM and SIGHUP end the run at the next platform call,
    // a file being written abandoned and the outputs finished: 128 + n headless; in a window
    // they quit as closing it does.
    install_stop_signals(o.headless ? 128 : 0);
    catch_file_size_signal();

    // A bad script line is a usage error, told before any source is opened (a live stream
    // may take seconds to deliver its first frame). A script on a FIFO is waited for as a
    // live stream is: a stop signal ends the wait.
    Script script;
    if (!o.script.empty()) {
        std::string error;
        if (!load_script(o.script, script, &error)) {
            if (stop_requested()) return requested_stop_status();
            std::fprintf(stderr, "frameget: %s: %s\n",
                         o.script == "-" ? "the script on standard input"
                                         : printable_excerpt(o.script).c_str(),
                         printable(error).c_str());
            return exit_bad_usage;
        }
    }

    // Two outputs naming one file would leave only the one written last.
    if (!o.screenshot_at_exit.empty() && !o.record_audio.empty() &&
        same_file(o.screenshot_at_exit, o.record_audio)) {
        std::fprintf(stderr,
                     "frameget: --record-audio and --screenshot-at-exit name one file (%s)\n",
                     printable_excerpt(o.record_audio).c_str());
        return exit_bad_usage;
    }

    // The outputs named on the command line are made now, beside their names, so that one
    // that cannot be written fails before the run rather than after it.
    OutputFile screenshot_out;
    WavRecording recording;
    {
        std::string error;
        if (!o.screenshot_at_exit.empty() && !screenshot_out.create(o.screenshot_at_exit, &error)) {
            std::fprintf(stderr, "frameget: --screenshot-at-exit: %s\n", printable(error).c_str());
            return exit_cannot_create;
        }
        if (!o.record_audio.empty() && !recording.open(o.record_audio, &error)) {
            std::fprintf(stderr, "frameget: --record-audio: %s\n", printable(error).c_str());
            return exit_cannot_create;
        }
    }

    // A data folder the user names must be there: otherwise the program would only say
    // that a data file is missing, which points at the wrong thing.
    if (!o.data_dir.empty()) {
        std::string why;
        if (!is_readable_directory(o.data_dir, &why)) {
            std::fprintf(stderr, "frameget: --data-dir %s: %s\n",
                         printable_excerpt(o.data_dir).c_str(), printable(why).c_str());
            return exit_no_input;
        }
    }
    // The program's current directory: this one, or the folder -C names, made ready.
    std::error_code here_error;
    std::filesystem::path current_dir = std::filesystem::current_path(here_error);
    if (here_error) current_dir = ".";
    if (!o.directory.empty()) {
        std::string why;
        const auto ready = prepare_current_dir(o.directory, &why);
        if (!ready) {
            std::fprintf(stderr, "frameget: -C %s: %s\n", printable_excerpt(o.directory).c_str(),
                         printable(why).c_str());
            return exit_cannot_create;
        }
        current_dir = *ready;
    }

    OpenedSource opened;
    if (const auto status = open_source(o, opened)) return *status;
    std::unique_ptr<Camera>& camera = opened.camera;
    const std::string& source_name = opened.source;
    [[maybe_unused]] const std::string& camera_title = opened.title;  // the window's title only
    // --snap is a script of its own: the camera's warm-up, one capture, the save, the quit.
    if (!o.snap.empty()) {
        const std::string warm_up = o.warm_up ? *o.warm_up : live_source(source_name) ? "1s" : "0s";
        std::string error;
        if (!parse_script(snap_script(o.snap, warm_up), script, &error)) {
            std::fprintf(stderr, "frameget: --snap: %s\n", printable(error).c_str());
            return exit_bad_usage;
        }
    }
    [[maybe_unused]] const bool has_script = !o.script.empty() || !o.snap.empty();
    // In a window the PC is switched on as the window starts to open: the program's start
    // (a few milliseconds of the PC's port and retrace time) then makes up the time the
    // window took, as after any stall, and its first screen is not held back behind it.
    const auto window_asked = std::chrono::steady_clock::now();
    if (!o.headless) {
#ifdef FRAMEGET_HAVE_WINDOW
        std::string why;
        if (!window_available(&why)) {
            std::fprintf(stderr,
                         "frameget: no window can be opened (%s); try --headless --script FILE\n",
                         printable(why).c_str());
            return exit_no_display;
        }
#else
        std::fputs("frameget: built without a window; try --headless --script FILE\n", stderr);
        return exit_no_display;
#endif
    }

    // Headless time is virtual unless asked otherwise, or the camera is live: a capture
    // device or a URL shows the world now, which only the wall clock lets a script see.
    const bool live_camera = camera && camera->live();
    const bool virtual_time =
        o.headless && (o.clock == "virtual" || (o.clock.empty() && !live_camera));

#ifndef __EMSCRIPTEN__
    // Outlives the machine, whose file layer tells it of each saved picture.
    std::unique_ptr<SaveCommand> on_save;
    if (!o.on_save.empty()) on_save = std::make_unique<SaveCommand>(o.on_save);
#endif

    MachineConfig config;
    if (o.free_memory) config.free_paragraphs = *o.free_memory;
    config.current_dir = current_dir;
    config.data_dir = o.data_dir.empty() ? default_data_dir(argv0) : o.data_dir;
    config.data_files = {menu_file_name, sprite_file_name};
    config.virtual_time = virtual_time;
    config.start_ticks = start_ticks(virtual_time);
    if (!o.headless) config.switched_on = window_asked;
    Machine machine(config);
    // The speaker's changes are kept only as long as a sink needs them: the recording takes
    // each as it happens, a window's sound device until it has read them.
    if (!o.record_audio.empty())
        machine.speaker.set_listener([&recording](const SpeakerEvent& e) { recording.add(e); });
    machine.speaker.set_history(o.headless ? SpeakerHistory::none : SpeakerHistory::until_read);
    // Runs inside the program's close call, outside machine time: a headless run's files and
    // timing are the same with or without it.
    machine.files.set_saved_observer([&](const std::filesystem::path& picture) {
        if (o.verbose) {
            std::error_code ec;
            const auto bytes = std::filesystem::file_size(picture, ec);
            std::fprintf(stderr, "frameget: saved %s, %s bytes\n",
                         printable(picture.filename().string()).c_str(),
                         ec ? "?" : with_thousands(bytes).c_str());
        }
#ifndef __EMSCRIPTEN__
        if (on_save) on_save->picture_saved(picture);
#endif
        // What --snap made, for the script that called it.
        if (!o.snap.empty()) {
            std::printf("%s\n", std::filesystem::absolute(picture).string().c_str());
            std::fflush(stdout);
        }
    });
    // A picture that could not be written whole is told, even with -q, and fails the run.
    bool picture_failed = false;
    machine.files.set_failed_observer([&](const std::string& name, const std::string& why) {
        picture_failed = true;
        std::fprintf(stderr, "frameget: %s not saved: %s\n", printable(name).c_str(),
                     printable(why).c_str());
    });
    if (o.verbose) {
        const std::string camera_line = camera ? camera->format() : "no digitiser answers";
        std::fprintf(stderr, "frameget: camera %s: %s\n", printable(source_name).c_str(),
                     printable(camera_line).c_str());
        std::fprintf(
            stderr, "frameget: data files from %s\n",
            printable(std::filesystem::absolute(machine.files.data_files_folder()).string())
                .c_str());
        std::fprintf(stderr, "frameget: pictures go into %s\n",
                     printable(std::filesystem::absolute(current_dir).string()).c_str());
        if (o.headless && !virtual_time)
            std::fprintf(stderr, "frameget: clock real%s\n",
                         o.clock.empty() ? ": the camera is live (--clock=virtual for virtual time)"
                                         : "");
    }

    Filter filter = Filter::none;
    parse_filter(o.filter, filter);
    std::unique_ptr<Digitiser> digitiser;
    if (camera) {
        digitiser = std::make_unique<Digitiser>(*camera, filter);
        machine.plug_digitiser(digitiser.get());
    }
    auto turn_filter = [&digitiser](const std::string& name) {
        Filter f = Filter::none;
        if (digitiser && parse_filter(name, f)) digitiser->set_filter(f);
    };

    std::unique_ptr<AutoFilterWheel> auto_wheel;
    if (o.auto_filter && digitiser) {
        auto_wheel =
            std::make_unique<AutoFilterWheel>([&digitiser](Filter f) { digitiser->set_filter(f); },
                                              [&digitiser] { return digitiser->filter(); });
        machine.scene_listener = [&auto_wheel](Scene scene, std::uint16_t) {
            auto_wheel->on_scene(scene);
        };
    }

    HeadlessFrontend script_player(machine, script, turn_filter, o.headless);
    Frontend* frontend = &script_player;
#ifdef FRAMEGET_HAVE_WINDOW
    std::unique_ptr<WindowFrontend> window;
    if (!o.headless) {
        WindowOptions w;
        w.scale = o.scale;
        w.smooth = o.smooth;
        w.fullscreen = o.fullscreen;
        w.fill = o.fill;
        w.mute = o.mute;
        w.filter = o.filter;
        w.camera = printable(camera_title);
        w.turn_filter = turn_filter;
        w.inner = has_script ? &script_player : nullptr;
        std::string error;
        window = make_window_frontend(machine, w, &error);
        if (!window) {
            std::fprintf(stderr, "frameget: %s; try --headless --script FILE\n",
                         printable(error).c_str());
            return exit_no_display;
        }
        frontend = window.get();
    }
#endif

    const RunEnd end = run_program(machine, *frontend);
    int status = end.status;
    [[maybe_unused]] const bool program_ended = end.program_exited;  // read where there is a window
    if (!program_ended) {
        if (stop_requested() && status > 128)
            std::fprintf(stderr, "frameget: ended by signal %d\n", status - 128);
        else if (status == exit_script_ran_out)
            std::fputs("frameget: the script ran out while the program still ran\n", stderr);
    }
#ifdef FRAMEGET_HAVE_WINDOW
    // Changed on purpose [closing-screen-stays]: on the PC the user saw the closing screen after
    // quitting; a window that closed at once would never show it.
    if (window && program_ended && !window->closed_by_user() && o.snap.empty())
        window->show_last_screen(last_screen_ms);
#endif
    machine.plug_digitiser(nullptr);
    machine.files.abandon_open_files();
    if (camera) camera->stop();
#ifdef FRAMEGET_HAVE_WINDOW
    if (window) window->close();
#endif

    if (o.headless) {
        print_dos_output(machine.dos_output);
    } else if (machine.vga.mode() == 0x03 && !((o.quiet || !o.snap.empty()) && status == 0)) {
        // The window has closed: what the text screen showed stays in the terminal (with -q
        // only a fatal message, not the closing screen).
        const bool colours = ::isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
        std::fputs(text_screen_for_terminal(machine, 22, colours).c_str(),
                   status ? stderr : stdout);
    }
    if (status == 0 && picture_failed) status = exit_cannot_create;
    status = finish_outputs(o, machine, recording, screenshot_out, status);
#ifndef __EMSCRIPTEN__
    // The --on-save commands get their time to finish now; a stop signal during that wait
    // ends it and is the run's status, as during the run.
    if (on_save) {
        on_save.reset();
        if (stop_requested() && requested_stop_status() > 128 && status < 128) {
            std::fprintf(stderr, "frameget: ended by signal %d\n", requested_stop_status() - 128);
            status = requested_stop_status();
        }
    }
#endif
    return status;
}
