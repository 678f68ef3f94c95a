#pragma once
#include <string>

// The process's command line and working folder.

// The arguments as one text, each after a blank: an argument that holds a blank or is empty
// stands in double quotes. argv[0] (the executable path) comes first.
std::string OsJoinCommandLine(const char* const* argv, int argc);

// The command line of this process (OsJoinCommandLine of its argument vector as the system
// keeps it); empty when it cannot be read.
std::string OsGetCommandLine();

// The working folder, without a trailing separator; empty when it cannot be read.
std::string OsGetWorkingFolder();
