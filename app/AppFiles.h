#pragma once
#include <string>

// Reads a whole regular file of at most maxBytes into text. False when it does not exist or
// cannot be read; a file that is not regular or is larger is refused with a logged error.
bool ReadSmallFile(const char* path, long maxBytes, std::string& text);
