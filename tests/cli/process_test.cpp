// The tests' child processes: a run's pipes belong to that run alone. Tests start programs from
// several threads at once (the viewer in one, xdotool beside it); a child started by one thread
// must not hold another run's pipes open, or that run waits for their end until its timeout.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// The file descriptors a child process has open, as it lists them itself (ls opens one more, the
// listing's own).
std::string OpenDescriptorsOfAChild() {
    const ProcessResult run = RunProcess({"/bin/ls", "/proc/self/fd"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.out;
}

TEST(ChildProcess, InheritsNoPipeOfARunGoingOnInAnotherThread) {
    const std::string alone = OpenDescriptorsOfAChild();
    std::future<ProcessResult> other = std::async(
        std::launch::async, RunProcess, std::vector<std::string>{"/bin/sleep", "1"}, 30.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its pipes are open now
    EXPECT_EQ(OpenDescriptorsOfAChild(), alone);
    EXPECT_EQ(other.get().exitStatus, 0);
}

}  // namespace
