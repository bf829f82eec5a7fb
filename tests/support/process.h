#pragma once

#include <string>
#include <vector>

// What a program run as a child process left behind.
struct ProcessResult {
    int exitStatus = -1;  // 0..255 as a shell sees it; -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, 0 when it exited
    bool timedOut = false;
    bool killedAfterOutput = false;  // RunProcessUntilOutput saw its text and ended the run
    std::string out;                 // everything it wrote to standard output
    std::string err;                 // everything it wrote to standard error
};

// Runs argv[0] with the arguments argv[1..], standard input from /dev/null, and collects both
// output streams. A run still going after timeoutSeconds is killed and reported as timedOut, so
// a hang fails the test instead of stopping the suite.
ProcessResult RunProcess(const std::vector<std::string>& argv, double timeoutSeconds = 30.0);

// As RunProcess, for programs that do not end by themselves (the viewer's main loop): once
// standard output contains `text`, the child is given graceSeconds more and then killed with
// SIGKILL, and the result has killedAfterOutput set (and signal SIGKILL if it was still
// running). A child that exits or dies first is reported as RunProcess reports it.
ProcessResult RunProcessUntilOutput(const std::vector<std::string>& argv, const std::string& text,
                                    double graceSeconds, double timeoutSeconds = 30.0);
