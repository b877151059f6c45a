#include "platform/program_starter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/failure.h"

extern char** environ;

namespace platform {

namespace {

// The signals this program ignores (prepareProcess) are at their default in
// the programs it starts, which expect them so: a `| head` in a script the
// editor runs ends its writer as it should.
const posix_spawnattr_t& defaultSignals() {
    static const posix_spawnattr_t attributes = [] {
        posix_spawnattr_t made;
        posix_spawnattr_init(&made);
        sigset_t ignored;
        sigemptyset(&ignored);
        sigaddset(&ignored, SIGPIPE);
        sigaddset(&ignored, SIGXFSZ);
        posix_spawnattr_setsigdefault(&made, &ignored);
        posix_spawnattr_setflags(&made, POSIX_SPAWN_SETSIGDEF);
        return made;
    }();
    return attributes;
}

class PosixProgramStarter final : public ProgramStarter {
public:
    void start(const std::vector<std::string>& arguments) override {
        if (arguments.empty()) throw Failure(kStarting, EINVAL, "No program to start", "");
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int err = posix_spawnp(&pid, argv[0], nullptr, &defaultSignals(), argv.data(), environ);
        if (err != 0) throw Failure::fromErrno(kStarting, err, arguments[0]);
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

ProgramStarter& hostProgramStarter() {
    static PosixProgramStarter starter;
    return starter;
}

}  // namespace platform
