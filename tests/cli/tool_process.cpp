/*
 * Starts strokeseg in a child process, waits for it and returns what it printed and how it ended.
 * Plain and shell runs go through RunCollected; RunToolUnder forks by itself so that limits, core
 * and user can be set before exec. Both send output to files in a fresh temporary folder and read
 * them after the wait, whereas the terminal run reads a pseudo-terminal while the child is alive.
 * In a forked child, failed setup ends as exit code 126 and a failed exec as 127.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef STROKESEG_TOOL_PATH
#error "STROKESEG_TOOL_PATH must name the built strokeseg executable"
#endif

extern char** environ;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The result points into *program and the strings of arguments, so both must outlive it and stay
// unchanged; that is why the caller supplies program.
std::vector<char*> Argv(const std::vector<std::string>& arguments, std::string* program) {
    *program = ToolPath();
    std::vector<char*> argv{program->data()};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    // The exec family finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
int EndingSignal(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

// Runs argv[0] with stdin empty and what it prints collected.
ToolRun RunCollected(const std::vector<char*>& argv) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/strokeseg-run-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::string outPath = std::string(folder) + "/out";
    const std::string errPath = std::string(folder) + "/err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report through -1 and errno.
    if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + argv[0]);
    int status = 0;
    // A signal to the test process can interrupt the wait, which then starts again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child has ended by now, so the files are complete. Files also cannot fill up as a pipe
    // would, which would block a child that nobody reads from.
    ToolRun run{ExitCode(status), EndingSignal(status), Slurp(outPath), Slurp(errPath)};
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    // rmdir removes only an empty folder, so both files go first.
    rmdir(folder);
    return run;
}

}  // namespace

std::string ToolPath() { return STROKESEG_TOOL_PATH; }

ToolRun RunTool(const std::vector<std::string>& arguments) {
    std::string program;
    return RunCollected(Argv(arguments, &program));
}

ToolRun RunToolInShell(const std::string& script, const std::string& folder) {
    // Single quotes around a name hold everything but a single quote.
    const auto quoted = [](const std::string& name) {
        std::string text = "'";
        // A single quote closes the text, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        for (char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return text + "'";
    };
    std::string shell = "/bin/sh", option = "-c";
    // The shell function passes its arguments on unsplit through "$@". A failed cd exits with 126,
    // so the script does not run in the wrong folder.
    std::string whole = "strokeseg() { " + quoted(ToolPath()) + " \"$@\"; }\ncd " + quoted(folder) +
                        " || exit 126\n" + script;
    return RunCollected({shell.data(), option.data(), whole.data(), nullptr});
}

ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments) {
    std::string program;
    std::vector<char*> argv = Argv(arguments, &program);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    ToolRun run;
    char buffer[4096];
    while (true) {
        // Reading comes before waitpid: a child that fills the terminal's buffer blocks until
        // someone reads, and would never end.
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            run.err.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    close(terminal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = ExitCode(status);
    return run;
}

ToolRun RunToolUnder(const std::vector<std::string>& arguments, const ToolConditions& conditions) {
    char folder[] = "/tmp/strokeseg-run-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::string outPath = std::string(folder) + "/out";
    const std::string errPath = std::string(folder) + "/err";
    std::string program;
    std::vector<char*> argv = Argv(arguments, &program);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // The files are opened before the user changes, because mkdtemp gives the folder to the
        // current user alone.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0) {
            _exit(126);
        }
        if (conditions.fileSize > 0) {
            // Soft and hard limit are equal. The limit also covers the files that take stdout and
            // stderr, and it stays in force across exec.
            const rlimit limit{static_cast<rlim_t>(conditions.fileSize),
                               static_cast<rlim_t>(conditions.fileSize)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (conditions.addressSpace > 0) {
            const rlimit limit{static_cast<rlim_t>(conditions.addressSpace),
                               static_cast<rlim_t>(conditions.addressSpace)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (conditions.oneCore) {
            cpu_set_t allowed, first;
            CPU_ZERO(&first);
            if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(126);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                // Takes the lowest core in the allowed set: with cores 2 and 3 allowed, the child
                // gets core 2. A fixed core 0 could lie outside the set.
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &first);
                    break;
                }
            }
            if (sched_setaffinity(0, sizeof first, &first) != 0) _exit(126);
        }
        if (conditions.user >= 0) {
            const auto id = static_cast<uid_t>(conditions.user);
            // The user id goes last, since giving up root first would take away the right to
            // change the groups.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    bool signalled = false;
    int status = 0;
    while (true) {
        // With a condition to poll, WNOHANG returns 0 while the child runs and the loop goes on;
        // without one the call blocks until the child ends.
        const pid_t done = waitpid(child, &status, conditions.signalWhen ? WNOHANG : 0);
        if (done == child) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (!signalled && conditions.signalWhen && conditions.signalWhen()) {
            // The child has not been waited for yet, so its pid still belongs to it. The flag
            // keeps the signal to a single sending.
            kill(child, conditions.signal);
            signalled = true;
        }
        if (conditions.signalWhen) usleep(1000);
    }
    ToolRun run{ExitCode(status), EndingSignal(status), Slurp(outPath), Slurp(errPath)};
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    rmdir(folder);
    return run;
}
