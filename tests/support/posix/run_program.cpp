/*
 * Runs a program to its end with its output sent to files in a temporary folder, then returns both
 * texts with the exit code. The files are read while `outputs` still lives, since its destructor
 * removes them.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace test_support {

namespace {

bool isUnset(const char* entry, const std::vector<std::string>& unset) {
    const std::string_view text(entry);
    return std::any_of(unset.begin(), unset.end(), [&](const std::string& name) {
        // The "=" must follow the name at once: "HOME" drops "HOME=/root" but keeps "HOMEPAGE=x".
        return text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '=';
    });
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& unset) {
    // Files rather than pipes: nothing to drain while the program runs.
    const TempDir outputs;
    const std::string outPath = outputs / "out";
    const std::string errPath = outputs / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers borrow from `arguments` and `environ`, which must stay unchanged until the
    // spawn returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!isUnset(*entry, unset)) envp.push_back(*entry);
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn takes argv[0] as a path without searching PATH, and returns its error number.
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is repeated.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(outPath), readFile(errPath)};
}

}  // namespace test_support
