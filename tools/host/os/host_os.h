// host_os.h: the calls button-host makes that differ by platform, one file a platform beside this
// header (host_posix.cpp, host_windows.cpp; workers_posix.cpp, workers_windows.cpp). Everything
// else in the host is written once.
#pragma once

#include <cstdint>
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

// Sets handler for every signal that ends the program and that a program can catch: interrupt,
// termination, hang-up, a broken pipe and an exceeded file size limit natively (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGXFSZ), interrupt, termination and Ctrl-Break on Windows. A signal the
// program was started with ignored (nohup, a pipe's writer that wants errors) stays ignored.
void CatchEndingSignals(void (*handler)(int));
// Puts the signals back to what they were before CatchEndingSignals.
void ReleaseEndingSignals();
// In a handler: the signal's default action, then the signal again, so that the program ends as
// that signal would have ended it.
void EndBySignal(int signal);

// Whether standard error is a terminal, and its width in columns (0 when it cannot be told).
bool StandardErrorIsTerminal();
int TerminalColumns();

// At the start: a standard descriptor (0, 1, 2) that was closed gets /dev/null opened the wrong way
// round in its place (read-only for output, write-only for input), so that no file opened later
// (a spool, an output) can take its number and every use of it fails as on a closed stream.
void HoldClosedStandardDescriptors();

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
// What an output path names now, following symbolic links. kSpecial is a FIFO, a device or a
// socket (*what says which: "a FIFO"); kLinkLoop a chain of symbolic links that never ends. A
// dangling link is kMissing: the new file is made where it points.
enum class OutputKind { kMissing, kRegular, kFolder, kSpecial, kLinkLoop };
OutputKind KindOfOutput(const std::string& path, std::string* what);
// Makes the file's written bytes durable (fsync); false with an errno value in *cause.
bool FlushToDisk(FILE* file, int* cause);
// Moves from to to in one step. replace: a file already at to is replaced. Otherwise a file
// there, even one that appeared a moment ago, is never touched: false with EEXIST in *cause.
// Other failures give their errno value in *cause.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, int* cause);
// Removes a file; only calls that may be made in a signal handler.
void RemoveFileNow(const char* path);
// The file an output path stands for: a symbolic link is followed, link by link, to the file it
// points to, so that the file there is replaced and the link itself stays (Windows: the path).
std::string FileBehindLinks(const std::string& path);
// Gives the new file the permission bits of the file it will replace, where the platform has them.
void KeepPermissions(int descriptor, const std::string& replaced);
