// tests/support/processes.h — watching processes from a test: whether one still runs, which
// are its children, and a bounded wait for a condition.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

// Whether pid exists and has not ended (a zombie has).
bool process_runs(pid_t pid);
// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);
// Asks ok every `poll` until it holds or `limit` has passed; its last answer.
bool eventually(const std::function<bool()>& ok,
                std::chrono::milliseconds limit = std::chrono::seconds(5),
                std::chrono::milliseconds poll = std::chrono::milliseconds(20));
