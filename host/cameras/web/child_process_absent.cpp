// host/cameras/web/child_process_absent.cpp — the web build's stand-in for running a
// helper program (the video: camera's ffmpeg): a browser runs none, so none is found.
#include <stdexcept>

#include "host/child_process.h"

std::optional<std::string> find_on_path(const std::string&)
{
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>&)
{
    throw std::runtime_error(program + ": this build runs no other programs");
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::wait_exit(int)
{
    return true;
}

void ChildProcess::stop() {}

std::string ChildProcess::errors() const
{
    return {};
}
