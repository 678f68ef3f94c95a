#pragma once
#include <string>

// Starting other programs.

// Starts argv[0] (looked up on PATH) with the null-terminated argument vector, detached from
// this process (its own session, stdin from /dev/null, reaped by init), by fork and exec; no
// shell is involved. True once the program's image has replaced the child, false when the
// program cannot be started.
bool OsStartProgram(const char* const* argv);

// True for an "http://" or "https://" address (scheme in any letter case) with something after
// the scheme and no control character or blank.
bool OsIsWebAddress(const char* address);

// Opens a web address in the user's default browser: "xdg-open" with the address as its only
// argument. False (nothing started) for anything OsIsWebAddress refuses.
bool OsOpenWebAddress(const char* address);

// Replaces the program start that OsOpenWebAddress uses (null restores OsStartProgram).
using OsProgramStarter = bool (*)(const char* const* argv);
void OsSetProgramStarter(OsProgramStarter starter);

// Full path of this process's executable; empty when it cannot be read.
std::string OsGetExecutablePath();
// The executable's folder without a trailing separator; empty when unknown.
std::string OsGetExecutableFolder();
