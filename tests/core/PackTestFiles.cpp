/*
 * Writes and reads test files through binary streams, so bytes stay as given, and packs named byte
 * strings into one file with CResourcePackWriter.
 */
#include "core/PackTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CResourcePackWriter.h"

namespace packtest {

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A missing file reads as an empty string, just like an empty one; FileExists tells them apart.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string BuildPack(const std::string& dir, const Files& files, const char* name) {
  CResourcePackWriter writer;
  for (const auto& [n, bytes] : files) {
    // EXPECT, because ASSERT needs a void function; the path is returned even after a failure.
    EXPECT_TRUE(writer.AddFile(n, bytes.data(), uint32_t(bytes.size()))) << n;
  }
  const std::string path = dir + "/" + name;
  std::string error;
  EXPECT_TRUE(writer.Write(path, &error)) << error;
  return path;
}

}  // namespace packtest
