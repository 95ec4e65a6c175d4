// tests/support/run_frameget.cpp — fork and exec of the frameget binary.
#include "run_frameget.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace {
std::atomic<int> serial{0};

}  // namespace

ScratchDir::ScratchDir()
{
    path_ = std::filesystem::temp_directory_path() /
            ("frameget-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    if (std::getenv("FRAMEGET_KEEP_SCRATCH")) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {

int spawn(const std::filesystem::path& binary_path, const std::filesystem::path& dir,
          const std::vector<std::string>& args, const std::function<void()>& in_child)
{
    const std::string out_path = (dir / ".stdout").string(), err_path = (dir / ".stderr").string();
    std::vector<std::string> copy = args;
    std::string binary = binary_path.string();
    std::vector<char*> argv;
    argv.push_back(binary.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::dup2(in, 0);
        if (in_child) in_child();
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

FramegetProcess start_frameget(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const std::function<void()>& in_child)
{
    return FramegetProcess{spawn(FRAMEGET_BINARY, dir, args, in_child), dir};
}

FramegetRun finish_frameget(const FramegetProcess& process)
{
    FramegetRun run;
    int status = 0;
    ::waitpid(process.pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.killed = WIFSIGNALED(status);
    const auto out_path = process.dir / ".stdout", err_path = process.dir / ".stderr";
    run.stdout_text = read_file(out_path);
    run.stderr_text = read_file(err_path);
    std::error_code ec;
    std::filesystem::remove(out_path, ec);
    std::filesystem::remove(err_path, ec);
    return run;
}

FramegetRun run_frameget_in(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::function<void()>& in_child)
{
    return finish_frameget(FramegetProcess{spawn(FRAMEGET_BINARY, dir, args, in_child), dir});
}

FramegetRun run_frameget(const ScratchDir& dir, const std::vector<std::string>& args)
{
    return run_frameget_in(dir.path(), args);
}

FramegetRun run_frameget_at(const std::filesystem::path& binary_path, const ScratchDir& dir,
                            const std::vector<std::string>& args)
{
    return finish_frameget(FramegetProcess{spawn(binary_path, dir.path(), args, {}), dir.path()});
}

FramegetRun run_frameget_script(const ScratchDir& dir, const std::string& script,
                                const std::vector<std::string>& extra)
{
    {
        std::ofstream(dir / "script.txt", std::ios::binary) << script;
    }
    std::vector<std::string> args = {"--headless", "--script", "script.txt",
                                     std::string("--data-dir=") + FRAMEGET_DATA_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_frameget(dir, args);
}
