#pragma once

// Running kavoptic-report as a user does and reading its JSON, for the command-line tests (their
// targets define KAVOPTIC_REPORT_EXE, the program's path).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/process.h"

// Runs kavoptic-report with the arguments.
inline ProcessResult RunReport(std::vector<std::string> args) {
    args.insert(args.begin(), KAVOPTIC_REPORT_EXE);
    return RunProcess(args);
}

// Parses standard output as one JSON object; fails the test otherwise.
inline nlohmann::json ParseReport(const ProcessResult& run) {
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << "not JSON:\n" << run.out;
    EXPECT_TRUE(report.is_object()) << run.out;
    return report;
}

// The names of an object's members.
inline std::set<std::string> KeysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}
