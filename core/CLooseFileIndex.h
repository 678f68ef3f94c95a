#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/PReadyWatch.h"

// The loose files below one data folder, by their paths relative to it with ASCII letters
// folded, so the pack can tell without asking the file system that a name has no loose
// file. The folder is watched (inotify): every lookup first takes the changes made since,
// by this process or another, so a file written after the index was built is found and a
// removed one is not; while no change is queued (PReadyWatch) a lookup makes no system
// call. Where the index cannot tell (the folder is missing, cannot be watched
// or holds more than 4096 folders or 262,144 files, a name with "." or ".." components, a
// linked folder) it answers "maybe", and the caller asks the file system as before. A
// relative folder is taken from the working folder when it is first named: the index keeps
// watching and listing that folder, and answers for paths below either spelling of it. Not
// locked itself: the pack calls it under its own lock.
class CLooseFileIndex {
 public:
  CLooseFileIndex();
  ~CLooseFileIndex();
  CLooseFileIndex(const CLooseFileIndex&) = delete;
  CLooseFileIndex& operator=(const CLooseFileIndex&) = delete;

  // False only when path (a name after the data prefix mapping) is below folder and no
  // loose file of that name exists there under any letter case.
  bool MayExist(const char* folder, const char* path);
  // A file the process has just created at path: found at once, before its event is read.
  void NoteWritten(const char* folder, const char* path);

  // True while the index answers for folder (built and watched).
  bool IsWatching(const char* folder);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using Names = std::unordered_set<std::string, Hash, std::equal_to<>>;

  // Builds the index for folder when it is not current; false when it cannot answer.
  bool Ensure(const char* folder);
  bool Build();
  void Close();
  // Watches and lists a folder (its relative path as on disk and folded, "" for the data
  // folder), the folders below it too; false when the data folder itself cannot be watched
  // or listed. A folder below that cannot be is left to the file system.
  bool AddFolder(const std::string& real, const std::string& folded);
  // Takes every queued change; a change it cannot follow marks the index for a rebuild.
  void Drain();
  // The folded relative path of path below folder into key; false when it is not below
  // it or cannot be answered from the index.
  bool KeyOf(const char* path, std::string& key) const;
  // After a removal from a folder: the name stays while another spelling of it remains.
  void Recheck(const std::string& real, const std::string& key, const char* name);
  bool BelowOpaque(std::string_view key) const;

  std::string m_folder;  // the data folder text the index was built for
  std::string m_root;    // that folder without trailing separators
  std::string m_path;    // m_root as the file system is asked for it: absolute
  int m_fd = -1;         // inotify descriptor
  PReadyWatch m_ready;   // whether m_fd has queued changes
  bool m_stale = true;
  bool m_tooLarge = false;  // the folder holds more than the index keeps
  unsigned m_retry = 0;     // lookups left before a failed build is tried again
  Names m_files;            // folded relative paths of the files
  Names m_folders;          // folded relative folders
  Names m_opaque;           // folded relative folders the index does not follow
  struct Folder {
    std::string real;
    std::string folded;
  };
  std::unordered_map<int, Folder> m_watches;
  std::string m_key;  // reused lookup key
};
