#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

void Drain(int fd, std::string& into, bool& open) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Runs the child; with a non-empty stopText, ends it graceSeconds after its output holds it.
ProcessResult Run(const std::vector<std::string>& argv, double timeoutSeconds,
                  const std::string& stopText, double graceSeconds) {
    ProcessResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec: another thread of the test may start a child of its own at this moment,
    // and a child that inherited these pipes would hold them open, so that this run would see
    // no end of its output until that other child ended (or the timeout: the 20-second stalls
    // of the viewer tests, whose xdotool searches ran beside the viewer's own start). The ends
    // duplicated onto this child's standard streams do not keep the flag.
    if (argv.empty() || pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);

    const auto deadline = After(timeoutSeconds);
    bool stopTextSeen = false;
    Clock::time_point stopAt;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        if (!stopTextSeen && !stopText.empty() && result.out.find(stopText) != std::string::npos) {
            stopTextSeen = true;
            stopAt = After(graceSeconds);
        }
        if (stopTextSeen && Clock::now() >= stopAt) {
            result.killedAfterOutput = true;
            kill(pid, SIGKILL);
            break;
        }
        const auto until = stopTextSeen ? stopAt : deadline;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (!stopTextSeen && left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        if (!outOpen) fds[0].fd = -1;
        if (!errOpen) fds[1].fd = -1;
        if (poll(fds, 2, static_cast<int>(left > 0 ? left : 0)) < 0 && errno != EINTR) break;
        if (fds[0].revents) Drain(outPipe[0], result.out, outOpen);
        if (fds[1].revents) Drain(errPipe[0], result.err, errOpen);
    }
    close(outPipe[0]);
    close(errPipe[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, double timeoutSeconds) {
    return Run(argv, timeoutSeconds, std::string(), 0.0);
}

ProcessResult RunProcessUntilOutput(const std::vector<std::string>& argv, const std::string& text,
                                    double graceSeconds, double timeoutSeconds) {
    return Run(argv, timeoutSeconds, text, graceSeconds);
}
