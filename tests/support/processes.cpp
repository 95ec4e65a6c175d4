// tests/support/processes.cpp — processes read from /proc.
#include "processes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The state letter and the parent of a process, from /proc/<pid>/stat; false when it is gone.
bool read_stat(const std::filesystem::path& file, char& state, pid_t& parent)
{
    std::ifstream stat(file);
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The command name in parentheses may hold spaces and parentheses of its own.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    std::istringstream rest(line.substr(close + 2));
    return static_cast<bool>(rest >> state >> parent);
}

}  // namespace

bool process_runs(pid_t pid)
{
    char state = 0;
    pid_t parent = 0;
    return read_stat("/proc/" + std::to_string(pid) + "/stat", state, parent) && state != 'Z';
}

std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        char state = 0;
        pid_t its_parent = 0;
        if (read_stat(e.path() / "stat", state, its_parent) && its_parent == parent)
            out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds limit,
                std::chrono::milliseconds poll)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (ok()) return true;
        std::this_thread::sleep_for(poll);
    }
    return ok();
}
