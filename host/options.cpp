// host/options.cpp — parsing and checking the command line.
#include "host/options.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "host/cameras/camera_kinds.h"
#include "host/folders.h"
#include "host/unattended.h"
#include "platform/machine/dos_memory.h"
#include "util/printable.h"

namespace {

// Reads a whole decimal number within min to max, both included. On failure it returns false and
// leaves out untouched, so the caller can refuse the option without a half-read value.
bool parse_number(const char* text, long min, long max, long& out)
{
    // strtol reads an empty text as 0 with nothing left over, which would pass the tests below
    // wherever 0 is in range, as it is for --free-memory.
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // A character left at end means trailing text: "3x" stops at the x and is refused, while "3"
    // reaches the terminator. Overflow shows only in errno, because strtol then returns the
    // nearest long.
    if (errno || *end || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// The text is built on the first call and kept in a static string, so the returned pointer stays
// valid for later use and must not be freed.
const char* usage_text()
{
    // The source forms come from the table of camera kinds, wrapped under the option.
    static const std::string text =
        std::string("Usage: frameget [OPTION]...\n"
                    "Still capture from a video digitiser, on an emulated PC.\n"
                    "\n"
                    "  -s, --source=SPEC        camera: ") +
        source_forms_help(35, 27, 88) + "\n" +
        "      --list-sources       the capture devices and the other sources, then exit\n"
        "  -f, --filter=COLOUR      filter wheel at start: none (default) | red | green | blue\n"
        "      --auto-filter        the wheel turns by itself to the filter each colour prompt\n"
        "                           asks for, and back after the prompts\n"
        "  -C, --directory=DIR      the program's current directory: pictures are saved there\n"
        "                           and the data files looked for there (created if missing);\n"
        "                           %Y %m %d %H %M %S %j ... are the date and time at start\n"
        "      --snap=NAME          one picture saved as NAME.PCX, its path printed, then quit\n"
        "      --warm-up=DURATION   wait before --snap's capture (default: 1s for a live\n"
        "                           camera, else 0s)\n"
        "      --camera-size=WxH  --camera-format=NAME  --camera-rate=FPS\n"
        "                           the mode a capture device is asked for (mjpeg, yuyv422 "
        "...)\n"
        "      --data-dir=DIR       where FRAMEGET.MNU and FRAMEGET.GLB are found when the\n"
        "                           current directory has neither (default: the installed data "
        "folder)\n"
        "      --free-memory=N      paragraphs free behind the program (default 36607)\n"
        "      --headless           no window, no sound device; needs --script or --snap\n"
        "      --clock=KIND         headless: real (the wall clock: a script's waits take\n"
        "                           their time) | virtual (default; real for a live camera)\n"
        "      --script=FILE        input script (- reads standard input); in a window the\n"
        "                           user can still act\n"
        "      --record-audio=FILE  the speaker's sound as a WAV file\n"
        "      --screenshot-at-exit=FILE  a PNG of the last screen\n"
        "      --scale=N            window scale (default: fit the screen; reduced to fit)\n"
        "      --smooth             integer scale, then a light linear pass\n"
        "      --fullscreen         start in fullscreen\n"
        "      --fill               fill the screen (fullscreen) or window at any scale,\n"
        "                           sharp bilinear: whole-pixel pre-scale, one linear pass\n"
        "      --mute               no sound from the sound device\n"
        "      --on-save=CMD        after each picture saved: sh -c CMD with its full path\n"
        "                           as $1, not waited for; a failure gets one line\n"
        "  -v, --verbose            a line for each saved picture, the camera and the folders\n"
        "  -q, --quiet              errors only: no closing screen on the terminal at quit\n"
        "  -h, --help               this text\n"
        "  -V, --version            the version\n"
        "\n"
        "Host keys in the window: F11 or Alt+Enter fullscreen, F12 screenshot,\n"
        "F5 to F8 filter wheel none, red, green, blue, F9 mute.\n"
        "\n"
        "Exit status: the program's own (0 quit, 1 data file, 2 sprite memory, 36 memory);\n"
        "64 bad option or script line; 66 a source or data folder that cannot be opened;\n"
        "69 no window can be opened; 73 a folder or output file that cannot be written,\n"
        "or a picture not written whole (each told in a line);\n"
        "75 a headless script ran out while the program still ran; 128 + n ended by\n"
        "signal n.\n";
    // The pointer belongs to the static string; with a plain local it would dangle on return.
    return text.c_str();
}

// Works in two stages: the loop checks each option's own value and stores it in o, then the tests
// after the loop compare options with each other. The first problem ends the parse with its reason
// in error and no Options at all. When a valued option is repeated, the last one wins: --scale=2
// --scale=3 gives 3.
std::optional<Options> parse_options(int argc, char** argv, std::string* error)
{
    // Codes for options without a short letter. They start at 1000, above any character code, so
    // one switch can tell them from letters such as 's' and from the ':' and '?' that getopt_long
    // returns.
    enum {
        o_data_dir = 1000,
        o_free,
        o_headless,
        o_script,
        o_audio,
        o_shot,
        o_scale,
        o_smooth,
        o_full,
        o_fill,
        o_mute,
        o_list_sources,
        o_on_save,
        o_snap,
        o_warm_up,
        o_camera_size,
        o_camera_format,
        o_camera_rate,
        o_clock,
        o_auto_filter
    };
    // With a null flag pointer, getopt_long returns the last field. An entry holding a letter
    // therefore lands in the same case as its short option. The row of nulls ends the table and
    // must stay last.
    static const option longs[] = {
        {"source", required_argument, nullptr, 's'},
        {"filter", required_argument, nullptr, 'f'},
        {"directory", required_argument, nullptr, 'C'},
        {"data-dir", required_argument, nullptr, o_data_dir},
        {"free-memory", required_argument, nullptr, o_free},
        {"headless", no_argument, nullptr, o_headless},
        {"clock", required_argument, nullptr, o_clock},
        {"script", required_argument, nullptr, o_script},
        {"record-audio", required_argument, nullptr, o_audio},
        {"screenshot-at-exit", required_argument, nullptr, o_shot},
        {"scale", required_argument, nullptr, o_scale},
        {"smooth", no_argument, nullptr, o_smooth},
        {"fullscreen", no_argument, nullptr, o_full},
        {"fill", no_argument, nullptr, o_fill},
        {"mute", no_argument, nullptr, o_mute},
        {"list-sources", no_argument, nullptr, o_list_sources},
        {"on-save", required_argument, nullptr, o_on_save},
        {"snap", required_argument, nullptr, o_snap},
        {"warm-up", required_argument, nullptr, o_warm_up},
        {"camera-size", required_argument, nullptr, o_camera_size},
        {"camera-format", required_argument, nullptr, o_camera_format},
        {"camera-rate", required_argument, nullptr, o_camera_rate},
        {"auto-filter", no_argument, nullptr, o_auto_filter},
        {"verbose", no_argument, nullptr, 'v'},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // Options not given on the command line keep the defaults that Options starts with.
    Options o;
    // Lets a failing check store its reason and leave in one return statement. The caller may pass
    // a null error when it does not want the text.
    auto bad = [&](std::string why) -> std::optional<Options> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // Stops getopt_long from printing its own messages; the caller reports the text left in error
    // instead.
    opterr = 0;
    // The scan position is a global of getopt, so it is set back to the first argument for a
    // second call in the same process.
    optind = 1;
    for (;;) {
        int index = 0;
        // The leading colon makes a missing value come back as ':' rather than '?', which keeps
        // the two error messages apart. Of the short options, s, f and C take a value.
        const int c = getopt_long(argc, argv, ":s:f:C:vqhV", longs, &index);
        if (c == -1) break;
        const char* arg = optarg;
        long n = 0;
        switch (c) {
        case 's': {
            // The checkers of this kind return an empty text for an accepted value and the reason
            // otherwise, so the reason goes to the user unchanged.
            const std::string why = source_form_error(arg);
            if (!why.empty()) return bad(why);
            o.source = arg;
            break;
        }
        case 'f': {
            const std::string f = arg;
            // The comparison is exact, so "Red" is refused.
            if (f != "none" && f != "red" && f != "green" && f != "blue")
                return bad("unknown filter '" + printable_excerpt(f) +
                           "' (none, red, green or blue)");
            o.filter = f;
            break;
        }
        case 'C': {
            if (!*arg) return bad("-C takes a folder");
            // The date and time conversions are filled in once, at start.
            const std::time_t now = std::time(nullptr);
            // The clock is read once for the whole folder name, so its date and time parts cannot
            // fall on different sides of midnight.
            std::tm local{};
            localtime_r(&now, &local);
            std::string why;
            const auto expanded = expand_date(arg, local, &why);
            if (!expanded) return bad("-C: " + why);
            // The test above saw only the raw argument; this one refuses an expansion that comes
            // out empty.
            if (expanded->empty()) return bad("-C takes a folder");
            o.directory = *expanded;
            break;
        }
        case o_snap:
            if (const std::string why = snap_name_error(arg); !why.empty()) return bad(why);
            o.snap = arg;
            break;
        case o_warm_up:
            if (const std::string why = warm_up_error(arg); !why.empty()) return bad(why);
            o.warm_up = arg;
            break;
        case o_camera_size:
            if (const std::string why = camera_size_error(arg); !why.empty()) return bad(why);
            o.camera_size = arg;
            break;
        case o_camera_format:
            if (const std::string why = camera_format_error(arg); !why.empty()) return bad(why);
            o.camera_format = arg;
            break;
        case o_camera_rate:
            if (const std::string why = camera_rate_error(arg); !why.empty()) return bad(why);
            o.camera_rate = arg;
            break;
        case o_on_save:
#ifdef __EMSCRIPTEN__
            // In this build the option is refused here, before its value is looked at.
            return bad("--on-save: this build cannot run commands");
#endif
            if (!*arg) return bad("--on-save takes a shell command");
            o.on_save = arg;
            break;
        case o_auto_filter:
            o.auto_filter = true;
            break;
        case 'v':
            o.verbose = true;
            break;
        case 'q':
            o.quiet = true;
            break;
        case o_data_dir:
            o.data_dir = arg;
            break;
        case o_free:
            // The range is checked on the long, before the cast below narrows it to 16 bits.
            if (!parse_number(arg, 0, default_free_paragraphs, n))
                return bad(std::string("--free-memory takes 0 to ") +
                           std::to_string(default_free_paragraphs) + " paragraphs");
            o.free_memory = static_cast<std::uint16_t>(n);
            break;
        case o_headless:
            o.headless = true;
            break;
        case o_clock:
            // Wrapping arg in a string compares the characters; == on two char pointers would
            // compare addresses.
            if (std::string(arg) != "real" && std::string(arg) != "virtual")
                return bad("--clock takes real or virtual");
            o.clock = arg;
            break;
        case o_script:
            o.script = arg;
            break;
        case o_audio:
            o.record_audio = arg;
            break;
        case o_shot:
            o.screenshot_at_exit = arg;
            break;
        case o_scale:
            if (!parse_number(arg, 1, 16, n)) return bad("--scale takes 1 to 16");
            o.scale = static_cast<int>(n);
            break;
        case o_smooth:
            o.smooth = true;
            break;
        case o_full:
            o.fullscreen = true;
            break;
        case o_fill:
            o.fill = true;
            break;
        case o_mute:
            o.mute = true;
            break;
        case o_list_sources:
            o.list_sources = true;
            break;
        // Help and version only set a flag and the scan goes on, so a bad option after --help is
        // still an error.
        case 'h':
            o.help = true;
            break;
        case 'V':
            o.version = true;
            break;
        case ':':
            // A value can be missing only when the option is the last word, and optind has by then
            // moved past it, so the word before optind is the one to name.
            return bad("option '" + printable_excerpt(argv[optind - 1]) + "' needs a value");
        default:
            return bad("unknown option '" + printable_excerpt(argv[optind - 1]) + "'");
        }
    }
    // No argument may stand without an option: a camera is given with -s, not as a bare word.
    if (optind < argc) return bad("unexpected argument '" + printable_excerpt(argv[optind]) + "'");
    // The conflict tests wait until the scan is over, so -q -v is refused just like -v -q.
    if (o.verbose && o.quiet) return bad("-v and -q do not go together");
    if (!o.snap.empty() && !o.script.empty()) return bad("--snap and --script do not go together");
    // Only an explicit "none" is caught here; a source left unset passes.
    if (!o.snap.empty() && o.source == "none") return bad("--snap needs a camera, not -s none");
    if (o.warm_up && o.snap.empty()) return bad("--warm-up goes with --snap");
    // Standard input can feed one reader. Both spellings of a camera on it count, so --script=-
    // with -s y4m:- is refused, while --script=keys.txt with -s - passes.
    if (o.script == "-" && (o.source == "-" || o.source == "y4m:-"))
        return bad("--script - and a camera on standard input cannot both read it");
    // Without a window, a script or a snap has to drive the program. Help, version and the source
    // list are exempt because they need neither, so --headless --help is accepted.
    if (o.headless && o.script.empty() && o.snap.empty() && !o.help && !o.version &&
        !o.list_sources)
        return bad("--headless needs --script or --snap");
    // An empty clock means the option was not given, so a windowed run without --clock passes.
    if (!o.clock.empty() && !o.headless && !o.help && !o.version && !o.list_sources)
        return bad("--clock is for --headless runs; a window always runs on the wall clock");
    return o;
}

std::string default_data_dir(const char* argv0)
{
    namespace fs = std::filesystem;
    // Passing ec selects the exists overload that does not throw. A folder that cannot be examined
    // then counts as lacking the file.
    std::error_code ec;
    const fs::path bindir = program_folder(argv0);
    // An installed frameget finds its data under its prefix (bin/../share/frameget); one
    // in the build tree finds the link to the sources' data folder beside it.
    const fs::path installed = (bindir / FRAMEGET_DATA_FROM_BINDIR).lexically_normal();
    const fs::path build_tree = bindir / "data";
    // The build tree is chosen only when the installed folder lacks the menu file and the build
    // tree has it. If neither has it, the installed path is returned, so a result does not prove
    // that the data is there.
    if (!fs::exists(installed / "FRAMEGET.MNU", ec) && fs::exists(build_tree / "FRAMEGET.MNU", ec))
        return build_tree.string();
    return installed.string();
}
