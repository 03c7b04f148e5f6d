// host_os.h: the calls button-host makes that differ by platform, one file a platform beside this
// header (host_posix.cpp, host_windows.cpp; workers_posix.cpp, workers_windows.cpp). Everything
// else in the host is written once.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The program's arguments, its own name first, in UTF-8. On Windows they are taken from the wide
// command line, and a name with '*' or '?' that was not quoted is replaced by the files it matches
// (in name order), as a Windows shell leaves that to the program; false with "PATTERN: no file
// matches" when one matches nothing. Elsewhere the shell has done it: argv as it is.
bool ProgramArguments(int argc, char** argv, std::vector<std::string>* arguments,
                      std::string* error);

// Writes text (UTF-8) to a standard stream: to a console as its characters, to a pipe or a file as
// the UTF-8 bytes.
void WriteText(FILE* stream, const std::string& text);

// This process's id.
int ProcessId();

// The number of processors, at least 1.
int ProcessorCount();

// Writing to a pipe whose reader is gone gives an error instead of ending the process (Windows has
// no such signal).
void IgnoreBrokenPipes();

// Whether standard error is a terminal, and its width in columns (0 when it cannot be told).
bool StandardErrorIsTerminal();
int TerminalColumns();

// The standard streams switched to binary, for picture bytes (a no-op where text and binary are
// the same).
FILE* BinaryStandardInput();
FILE* BinaryStandardOutput();

// Output files. CreateNewFile opens a file that did not exist for writing (O_EXCL), with the
// platform's default permissions; -1 with errno set when it cannot. OpenFileStream gives it a
// stdio stream, or null with errno set (the descriptor then still open: CloseDescriptor).
int CreateNewFile(const std::string& path);
FILE* OpenFileStream(int descriptor);
void CloseDescriptor(int descriptor);
// Moves from over to, replacing a file there; false with an errno value in *cause.
bool RenameOver(const std::string& from, const std::string& to, int* cause);
// Removes a file; only calls that may be made in a signal handler.
void RemoveFileNow(const char* path);
// The file an output path stands for: a symbolic link is followed, link by link, to the file it
// points to, so that the file there is replaced and the link itself stays (Windows: the path).
std::string FileBehindLinks(const std::string& path);
// Gives the new file the permission bits of the file it will replace, where the platform has them.
void KeepPermissions(int descriptor, const std::string& replaced);
