#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builds a resource pack: the header, the directory, then every file's data back to back
// in the order added. Used by the pack builder tool and by tests and benchmarks.
class CResourcePackWriter {
 public:
  // Adds a file from memory under its pack name ('\\' becomes '/'). False when the name is
  // empty or longer than 260 characters, or the pack would reach 2 GiB.
  bool AddFile(const std::string& name, const void* data, uint32_t size);
  // Adds a disk file, read when the pack is written.
  bool AddDiskFile(const std::string& name, const std::string& path);
  // Adds every regular file below folder under its path relative to the folder, in sorted
  // order. False (with *error set when given) when the folder cannot be read, a name does
  // not fit, or two names differ only in letter case.
  bool AddFolder(const std::string& folder, std::string* error = nullptr);

  // Writes the pack to a temporary name beside path and renames it into place.
  bool Write(const std::string& path, std::string* error = nullptr) const;

  int GetCount() const { return int(m_files.size()); }
  uint64_t GetDataSize() const { return m_dataSize; }

 private:
  struct File {
    std::string name;
    std::string path;         // disk source; empty for memory data
    std::vector<char> bytes;  // memory source
    uint32_t size = 0;
  };
  bool Add(File file);

  std::vector<File> m_files;
  uint64_t m_dataSize = 0;
};
