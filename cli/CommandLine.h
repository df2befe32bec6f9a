#pragma once
// The command-line front end: kestrix-unpack [-o OUTPUT] ARCHIVE.
// The same unpack as the window's Unpack command, without a window.

#include <string>
#include <vector>

struct CommandResult {
    int exitCode;
    std::string out;  // UTF-8 text for standard output
    std::string err;  // UTF-8 text for standard error
};

enum ExitCode { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2 };

// Runs the command for the arguments after the program name (UTF-8). Checks the archive's
// signature, then writes the decoded payload to OUTPUT ("root.img" in the current folder
// unless given), replacing it only when everything succeeded.
CommandResult RunCommandLine(const std::vector<std::string>& arguments);
