// app/pending.cpp — TEMPORARY, removed before release: weak stand-ins for routines other
// developers are building right now, so everything links meanwhile. Each one that can be
// reached says so and stops; none is a finished routine.
#include "app/app_state.h"
#include "app/menu.h"
#include "app/text_screens.h"
#include "capture/digitiser.h"
#include "capture/live_view.h"
#include "capture/sequence.h"
#include "gfx/draw.h"
#include "gfx/resources.h"
#include "pictures/name_field.h"
#include "pictures/naming.h"
#include "pictures/pcx_writer.h"
#include "pictures/tga_writer.h"
#include "platform/dos.h"
#include "support/sound_effects.h"
#include "support/timing.h"

namespace {
// Gives the linker a weak fallback for each routine defined below. A strong definition with the
// same name and parameter types elsewhere in the link takes its place; with other parameter types
// it is a separate overload, and the fallback stays. All but the two loaders hand one message to
// not_built, which prints it and ends the program, while the loaders report failure to their
// caller. As not_built does not return, the fallbacks with a result type need no return statement.
[[noreturn]] void not_built(const char* what)
{
    // The text must end in '$', where DOS string output stops; the terminating zero does not end
    // it.
    dos_print(what);
    // 99 keeps this ending apart from quit_program's 0 and the 36 and 1 that start_up passes
    // itself.
    dos_exit(99);
}
}  // namespace

// False sends start_up to fatal_exit with menu_file_message and code 1, so the file is reported
// missing even when it is there.
[[gnu::weak]] bool load_menu_picture(const char*, std::uint16_t, std::uint16_t) { return false; }
// Zero would mean success; the 1 becomes the exit code, printed with sprite_file_message.
[[gnu::weak]] std::uint8_t load_sprite_library(const char*, std::uint16_t, std::uint16_t, std::uint16_t*) { return 1; }
[[gnu::weak]] void save_palette() { not_built("\r\nsave_palette not built\r\n$"); }
// show_help calls this only after the help is closed and mode 0x13 is set again.
[[gnu::weak]] void restore_palette() { not_built("\r\nrestore_palette not built\r\n$"); }
[[gnu::weak]] void set_palette(const std::uint8_t*) { not_built("\r\nset_palette not built\r\n$"); }
[[gnu::weak]] void draw_sprite(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, const std::uint16_t*) { not_built("\r\ndraw_sprite not built\r\n$"); }
[[gnu::weak]] void draw_text(std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t, std::uint16_t, const char*) { not_built("\r\ndraw_text not built\r\n$"); }
[[gnu::weak]] void fill_screen(std::uint16_t, std::uint8_t) { not_built("\r\nfill_screen not built\r\n$"); }
[[gnu::weak]] void menu_entry() { not_built("\r\nThe menu is not built yet.\r\n$"); }
// Must not return: the quit case in run_menu_control has no break and would run on into
// select_single.
[[gnu::weak]] void quit_program() { not_built("\r\nquit_program not built\r\n$"); }
[[gnu::weak]] void set_pointer_shape(const PointerShape&) { not_built("\r\nset_pointer_shape not built\r\n$"); }
[[gnu::weak]] void set_mode_pointer() { not_built("\r\nset_mode_pointer not built\r\n$"); }
[[gnu::weak]] void show_help() { not_built("\r\nshow_help not built\r\n$"); }
[[gnu::weak]] bool probe_digitiser() { not_built("\r\nprobe_digitiser not built\r\n$"); }
[[gnu::weak]] void acquire_frame(std::uint16_t) { not_built("\r\nacquire_frame not built\r\n$"); }
[[gnu::weak]] void enter_capture_mode() { not_built("\r\nenter_capture_mode not built\r\n$"); }
[[gnu::weak]] void show_frame(std::uint16_t) { not_built("\r\nshow_frame not built\r\n$"); }
[[gnu::weak]] void handle_view_key(std::uint8_t) { not_built("\r\nhandle_view_key not built\r\n$"); }
[[gnu::weak]] bool prompt_sequence_prefix() { not_built("\r\nprompt_sequence_prefix not built\r\n$"); }
[[gnu::weak]] bool capture_colour_passes() { not_built("\r\ncapture_colour_passes not built\r\n$"); }
[[gnu::weak]] void run_sequence() { not_built("\r\nrun_sequence not built\r\n$"); }
[[gnu::weak]] bool write_pcx(const char*) { not_built("\r\nwrite_pcx not built\r\n$"); }
[[gnu::weak]] bool write_tga(const char*) { not_built("\r\nwrite_tga not built\r\n$"); }
[[gnu::weak]] bool show_save_error() { not_built("\r\nshow_save_error not built\r\n$"); }
[[gnu::weak]] const char* edit_name(std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t, std::uint8_t) { not_built("\r\nedit_name not built\r\n$"); }
[[gnu::weak]] void save_picture() { not_built("\r\nsave_picture not built\r\n$"); }
[[gnu::weak]] void make_sequence_name(char*, const char*, std::uint16_t, const char*) { not_built("\r\nmake_sequence_name not built\r\n$"); }
[[gnu::weak]] void decimal_text(char*, std::uint16_t, std::uint16_t) { not_built("\r\ndecimal_text not built\r\n$"); }
[[gnu::weak]] void click_tone() { not_built("\r\nclick_tone not built\r\n$"); }
[[gnu::weak]] void noise_burst() { not_built("\r\nnoise_burst not built\r\n$"); }
// quit_program calls this before it leaves graphics mode, so the run ends there with 99 instead of
// 0.
[[gnu::weak]] void rising_sweep() { not_built("\r\nrising_sweep not built\r\n$"); }
[[gnu::weak]] void limit_bump() { not_built("\r\nlimit_bump not built\r\n$"); }
[[gnu::weak]] void field_full_tone() { not_built("\r\nfield_full_tone not built\r\n$"); }
[[gnu::weak]] void save_error_tones() { not_built("\r\nsave_error_tones not built\r\n$"); }
[[gnu::weak]] void digitiser_error_tone() { not_built("\r\ndigitiser_error_tone not built\r\n$"); }
