// host/folders.h — the folders a run uses: the program's current directory (-C) and the data
// folder, checked and made ready before the program starts.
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
