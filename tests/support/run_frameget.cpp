// tests/support/run_frameget.cpp — fork and exec of the frameget binary.
#include "run_frameget.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {
// Runs the program as a child process in a chosen folder and hands back its exit status and
// output. Starting builds the arguments and environment, forks, and sends the child's output to
// two hidden files in that folder; finishing waits for the child, reads those files into the
// result and deletes them. The run functions chain these two steps. A started process is to be
// waited for once, by one of the two waiting functions, because the wait reaps it. The counter
// here numbers the scratch directories made by this process.
std::atomic<int> serial{0};

}  // namespace

ScratchDir::ScratchDir()
{
    // The process id keeps test programs running side by side apart, and the counter separates
    // directories within one: process 4711 gets frameget-e2e-4711-0, then frameget-e2e-4711-1.
    path_ = std::filesystem::temp_directory_path() /
            ("frameget-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    // Process ids are reused, so a directory kept from an earlier run may carry this name; its
    // files must not show up in this one.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    // Being set is enough, even to an empty value, for the directory to stay behind for
    // inspection.
    if (std::getenv("FRAMEGET_KEEP_SCRATCH")) return;
    std::error_code ec;
    // The error_code form reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::filesystem::remove_all(path_, ec);
}

namespace {

// The environment the child gets: this process's, with the changes applied.
std::vector<std::string> child_environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& change : changes) {
        const bool unset = change[0] == '-';
        const std::string name = unset ? change.substr(1) : change.substr(0, change.find('='));
        // The '=' must follow the name directly, so a change to HOME leaves HOMEDIR=x alone.
        // Erasing before adding keeps one entry per name, and a later change to the same name
        // wins.
        std::erase_if(env, [&](const std::string& e) {
            return e.compare(0, name.size(), name) == 0 && e.size() > name.size() &&
                   e[name.size()] == '=';
        });
        if (!unset) env.push_back(change);
    }
    return env;
}

int spawn(const std::filesystem::path& dir, const std::vector<std::string>& args,
          const StartOptions& options)
{
    // The child opens these after changing into dir, so dir has to be an absolute path.
    const std::string out_path = (dir / ".stdout").string(), err_path = (dir / ".stderr").string();
    // Everything the child needs is built before the fork: after it only async-signal-safe
    // calls are made.
    std::vector<std::string> words = options.through;
    // With a wrapper in through, its first word becomes argv[0], the file that is executed. execve
    // does not search PATH, so that word must be a path.
    words.push_back(options.binary.string());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of words, which must not grow or change from here on.
    // The same holds for env and envp below.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(options.env);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::dup2(in, 0);
        ::close_range(3, ~0U, 0);
        // Called after the redirection and the closing of descriptors, so a limit set here cannot
        // disturb that setup but still carries over the exec.
        if (options.in_child) options.in_child();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

FramegetProcess start_frameget(const std::filesystem::path& dir,
                               const std::vector<std::string>& args, const StartOptions& options)
{
    return FramegetProcess{spawn(dir, args, options), dir};
}

FramegetProcess start_frameget(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const std::function<void()>& in_child)
{
    StartOptions options;
    options.in_child = in_child;
    return start_frameget(dir, args, options);
}

int wait_for_frameget(const FramegetProcess& process, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // waitpid gives 0 while the child is still running, so only a finished child matches its
        // pid.
        if (::waitpid(process.pid, &status, WNOHANG) == process.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Checked after the poll, so a child that has already ended is reported properly even with
        // a limit of zero. The blocking wait after the kill reaps the child, leaving no zombie.
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(process.pid, SIGKILL);
            ::waitpid(process.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FramegetRun finish_frameget(const FramegetProcess& process)
{
    FramegetRun run;
    int status = 0;
    ::waitpid(process.pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Tells a crash from an ordinary exit with the same number: signal 11 and exit(139) both give
    // status 139.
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
    return finish_frameget(start_frameget(dir, args, in_child));
}

FramegetRun run_frameget(const ScratchDir& dir, const std::vector<std::string>& args)
{
    return run_frameget_in(dir.path(), args);
}

FramegetRun run_frameget_at(const std::filesystem::path& binary_path, const ScratchDir& dir,
                            const std::vector<std::string>& args)
{
    StartOptions options;
    options.binary = binary_path;
    return finish_frameget(start_frameget(dir.path(), args, options));
}

FramegetRun run_frameget_script(const ScratchDir& dir, const std::string& script,
                                const std::vector<std::string>& extra)
{
    {
        // The temporary stream is destroyed at the end of this statement, so the script is flushed
        // and closed before the child starts reading it.
        std::ofstream(dir / "script.txt", std::ios::binary) << script;
    }
    std::vector<std::string> args = {"--headless", "--script", "script.txt",
                                     std::string("--data-dir=") + FRAMEGET_DATA_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_frameget(dir, args);
}
