// host/on_save.h — the command run after each saved picture (--on-save): through /bin/sh with
// the picture's full path as $1, started off the program's thread, reaped, failures told.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

class SaveCommand {
public:
    static constexpr std::size_t max_running = 8;  // more saves wait their turn
    static constexpr std::chrono::seconds exit_wait{10};

    explicit SaveCommand(std::string command);
    // Lets the commands still queued or running finish, for at most exit_wait or until a stop
    // is asked for; then the running ones are left to finish on their own and the queued ones
    // are not started, with one line saying so.
    ~SaveCommand();
    SaveCommand(const SaveCommand&) = delete;
    SaveCommand& operator=(const SaveCommand&) = delete;

    // Queues the command for this picture and returns at once.
    void picture_saved(const std::filesystem::path& path);

private:
    void work();
    void wake();

    std::string command_;
    std::mutex mutex_;
    std::deque<std::filesystem::path> queue_;
    bool stopping_ = false;
    int wake_fd_ = -1;  // an eventfd: a save queued, or the end
    std::thread worker_;
};
