// host/folders.h — the folders a run uses: the program's current directory (-C) and the data
// folder, checked and made ready before the program starts, and the folder the program runs from.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

// A folder that exists and can be listed; otherwise false and why not, as one phrase.
bool is_readable_directory(const std::filesystem::path& path, std::string* why);

// The folder made ready as the program's current directory: created (with its parents) if
// missing, and one the program can list and write in. Its absolute path, or nothing and why.
std::optional<std::filesystem::path> prepare_current_dir(const std::filesystem::path& path,
                                                         std::string* why);

// The folder holding the running program (from /proc/self/exe, else argv0 when given): the
// data folder and the window part are found relative to it.
std::filesystem::path program_folder(const char* argv0 = nullptr);
