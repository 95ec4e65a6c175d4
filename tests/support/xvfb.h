// tests/support/xvfb.h — an X server of a test's or a benchmark's own (Xvfb), and whether a
// tool is on the PATH.
#pragma once
#include <sys/types.h>

#include <string>

bool on_path(const char* tool);
// Runs xdotool on the display with these arguments (10 s at most); its output, trimmed.
std::string xdotool(const std::string& display, const std::string& args);

// Xvfb on the first free display it finds (-displayfd), 1024 x 768 x 24, no TCP; stopped
// when this goes. display() is empty when it did not start.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};
