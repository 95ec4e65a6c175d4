// bench/window_case.h — what the window cases share: they need Xvfb and xdotool (a case run
// without them is reported skipped, not failed) and a scratch folder of their own.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/xvfb.h"

// False, with the case marked skipped, when Xvfb or xdotool is missing.
inline bool window_tools_present(benchmark::State& state)
{
    if (on_path("Xvfb") && on_path("xdotool")) return true;
    state.SkipWithError("Xvfb or xdotool is missing");
    for (auto _ : state) {
    }
    return false;
}

// A scratch folder for this process's case `what`, made.
inline std::filesystem::path window_case_dir(const std::string& what)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("frameget-" + what + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}
