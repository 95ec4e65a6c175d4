// host/window_part.cpp — finding and loading the window part.
#include "host/window_part.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "host/folders.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* part_file_name = "frameget-window.so";

const WindowPartEntry* loaded_entry = nullptr;

// An installed frameget finds the window part under its prefix (bin/../lib/.../frameget); one in
// the build tree finds it beside itself. Only these two places are tried, never a search
// path, so that no other library can stand in for it.
const WindowPartEntry* load_part(std::string* why)
{
    const fs::path bindir = program_folder();
    const fs::path installed =
        (bindir / FRAMEGET_WINDOW_FROM_BINDIR / part_file_name).lexically_normal();
    const fs::path build_tree = bindir / part_file_name;
    std::error_code ec;
    const fs::path& path =
        !fs::exists(installed, ec) && fs::exists(build_tree, ec) ? build_tree : installed;
    // Anything but a regular file (a FIFO would block the loader for ever) is refused.
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        *why = "the window part cannot be loaded: " + path.string() + " is not a regular file";
        return nullptr;
    }
    // Kept loaded for the rest of the run: the window's code and SDL's threads live there.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = ::dlerror();
        *why = std::string("the window part cannot be loaded: ") + (e ? e : path.string());
        return nullptr;
    }
    const auto* entry =
        static_cast<const WindowPartEntry*>(::dlsym(handle, window_part_entry_name));
    if (!entry || !entry->version || std::strcmp(entry->version, FRAMEGET_VERSION) != 0) {
        *why = "the window part " + path.string() + " is not this frameget's";
        ::dlclose(handle);
        return nullptr;
    }
    return entry;
}

}  // namespace

bool window_available(std::string* why)
{
    std::string ignored;
    if (!why) why = &ignored;
    if (!loaded_entry) loaded_entry = load_part(why);
    return loaded_entry && loaded_entry->available(why);
}

std::unique_ptr<WindowFrontend> make_window_frontend(Machine& machine, const WindowOptions& options,
                                                     std::string* error)
{
    if (!loaded_entry) {
        *error = "the window part is not loaded";
        return nullptr;
    }
    return loaded_entry->open(machine, options, error);
}
