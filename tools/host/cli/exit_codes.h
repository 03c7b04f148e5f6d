// exit_codes.h: what button-host's exit status tells a script.
#pragma once

constexpr int kExitDone = 0;    // every file was done
constexpr int kExitFailed = 1;  // at least one file (or the module, or a settings write) failed
constexpr int kExitUsage = 2;   // the command line was refused before any file was touched
