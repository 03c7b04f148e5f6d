// host_process.h: runs the built button-host as a child process and collects what it said.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

struct EnvSetting {
    std::string name;
    std::string value;
    bool unset = false;
};

struct HostRun {
    std::vector<std::string> args;  // after the program's name
    std::vector<EnvSetting> env;    // changes to this process's environment
    std::string folder;             // working folder; "" keeps this one
    bool terminal = false;          // standard error on a pseudo-terminal instead of a pipe
    int columns = 80;               // the pseudo-terminal's width
    std::string input;              // standard input, through a pipe; empty: /dev/null
    std::string program;            // "" runs the built button-host; a bare name goes by PATH
    long long addressSpace = 0;     // RLIMIT_AS of the child in bytes; 0: none
    int cpuSeconds = 0;             // RLIMIT_CPU of the child; 0: none
};

// The folder that holds button-host, the modules and this suite, ending with '/'.
std::string BinFolder();

HostResult RunHost(const HostRun& run);
// Starts the program with its output thrown away and returns at once: its process id.
int StartHost(const HostRun& run);
HostResult RunHost(const std::vector<std::string>& args);

// For failure messages: the command line and what the program printed.
std::string Describe(const HostRun& run, const HostResult& result);
