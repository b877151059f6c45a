/*
 * Starts other programs without waiting for them, and tells the folder of the running executable,
 * the current folder and the local time as text. The functions work independently of each other; a
 * program that cannot be started or a folder that cannot be found is thrown as Failure.
 */
#include "platform/host.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "platform/failure.h"

extern char** environ;

namespace platform {

namespace {

class PosixProgramStarter final : public ProgramStarter {
public:
    void start(const std::vector<std::string>& arguments) override {
        if (arguments.empty()) throw Failure(EINVAL, "No program to start", "");
        std::vector<char*> argv;
        // The pointers borrow the strings of `arguments`, which outlive the spawn call; the null
        // pushed after them ends the list.
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        // A name without a slash is looked up in PATH. The error comes back as the result, not in
        // errno.
        const int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
        if (err != 0) throw Failure::fromErrno(err, arguments[0]);
        // Reaped on a thread of its own, so the caller returns at once and no
        // finished child lingers as a zombie.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
};

}  // namespace

std::string programFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0) throw Failure::fromErrno(errno, "/proc/self/exe");
    // readlink adds no terminating null, so the length has to come from `n`.
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t cut = path.rfind('/');
    // "/usr/bin/tool" is cut at 8 and gives "/usr/bin"; "/tool" is cut at 0, which would leave an
    // empty string, so the root is named outright.
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw Failure::fromErrno(errno, ".");
    return buffer;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return formatTimeStamp(local);
}

ProgramStarter& hostProgramStarter() {
    static PosixProgramStarter starter;
    return starter;
}

}  // namespace platform
