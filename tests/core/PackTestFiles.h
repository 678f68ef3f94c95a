#pragma once
// Small helpers for the pack and file tests: disk files and packs built with the writer.
#include <string>
#include <utility>
#include <vector>

namespace packtest {

// Writes text to path, creating its folders.
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);

using Files = std::vector<std::pair<std::string, std::string>>;
// A pack of the given (name, bytes) files at dir/name; returns its path.
std::string BuildPack(const std::string& dir, const Files& files, const char* name = "Torva.rsc");

}  // namespace packtest
