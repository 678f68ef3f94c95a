#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CLL.h"
#include "core/CResourcePackFormat.h"

class CLooseFileIndex;

// One open file: a packed entry, a loose file or a file opened for writing.
struct tagXF {
  tagXF* prev = nullptr;
  tagXF* next = nullptr;
  const SPackEntry* entry = nullptr;  // packed files only
  int size = 0;      // entry size; disk size of a loose file at open; grown by writes
  int position = 0;  // advanced by reads and writes, set by seeks and the line reader
  int handle = -1;   // descriptor of a loose or written file
  int writable = 0;  // set only by the open for writing
};

// One whole file kept in the pack's cache.
struct tagXFCACHE {
  tagXFCACHE* prev = nullptr;
  tagXFCACHE* next = nullptr;
  int nameLength = 0;
  int dataLength = 0;
  void* data = nullptr;           // from CResourcePack::ReadWholeFile
  char name[kPackNameSize] = {};  // after prefix mapping, with '/' separators
};

// The one file system of the engine: a read-only pack file ("Torva.rsc") with loose files
// on disk taking precedence, plain disk files for writing, and a cache of whole files.
// Whether a name has a loose file is answered from a watched index of the data folder's
// files, so packed reads need no file-system lookup. Main thread only: packed files share
// one descriptor.
class CResourcePack {
 public:
  enum EOpenResult {
    OPEN_OK,
    OPEN_MISSING,     // the pack file could not be opened
    OPEN_UNREADABLE,  // reading the header or directory failed
    OPEN_NO_MEMORY,   // no block for the directory
    OPEN_CORRUPT,     // a count, length or offset runs past the file (see GetCheck)
  };

  // Opens the pack; never fails visibly: IsOpen tells. Becomes the global pack. A damaged
  // pack (counts, lengths or offsets past the file) is rejected with a logged error.
  explicit CResourcePack(const char* path);
  ~CResourcePack();
  CResourcePack(const CResourcePack&) = delete;
  CResourcePack& operator=(const CResourcePack&) = delete;

  // The pack the file functions and free functions use; null when none exists.
  static CResourcePack* GetGlobal() { return s_global; }

  bool IsOpen() const { return m_open != 0; }
  // Why the pack is closed; with OPEN_CORRUPT, which check failed on which entry.
  EOpenResult GetOpenResult() const { return m_openResult; }
  EPackCheck GetCheck() const { return m_check; }
  uint32_t GetBadEntry() const { return m_badEntry; }
  // Why the pack is closed, as the log says it after the pack's path: "rejected: <check>
  // (entry <n>)", ": cannot read its directory", ...; "" while open or when the file is
  // missing. Writes at most size bytes with a terminator.
  void DescribeOpenFailure(char* out, size_t size) const;

  // Opens for reading: a loose file (when enabled) after prefix mapping, else the first
  // directory entry equal to the name with '/' for '\\', ignoring ASCII letter case. Null
  // when the pack is not open. The flag has no effect.
  tagXF* OpenFile(const char* name, int flag = 0);
  // Opens a disk file for writing: with '+' in the mode an existing file for appending,
  // else created or truncated. Works while the pack is closed.
  tagXF* OpenFileForWrite(const char* name, const char* mode);
  tagXF* OpenForWrite(const char* name, const char* mode) { return OpenFileForWrite(name, mode); }
  void CloseFile(tagXF* file);

  int ReadFile(tagXF* file, void* buffer, int count);
  // 0 unless the file was opened for writing.
  int WriteFile(tagXF* file, const void* buffer, int count);
  // whence 0 from the start, 1 from the position, 2 from the end; the new position.
  int Seek(tagXF* file, int distance, int whence);
  int Tell(tagXF* file);
  int GetOpenFileSize(tagXF* file);

  bool Exists(const char* name);
  int GetFileSize(const char* name);
  // Last-write FILETIME of the loose file; 0 when closed, loose files are off or none exists.
  uint64_t GetFileTime(const char* name);

  // The whole file in a new 128-byte aligned block of heap 0 (the caller frees it with
  // PHeapManager::Free), followed by a zero byte that is not counted, and its length in
  // *outLength: the bytes actually read. Null (length 0) when missing, empty or unreadable.
  void* ReadWholeFile(const char* name, int* outLength);
  // The same for a file this pack opened; the file is closed in every case.
  void* ReadWholeOpenFile(tagXF* file, int* outLength);

  tagXFCACHE* CacheFile(const char* name);
  void ReleaseCachedFile(tagXFCACHE* entry);

  // In place: a leading "Data" (any case) becomes the data folder. False, name unchanged,
  // when the result would not fit in size bytes.
  bool MapDataPrefix(char* name, size_t size) const;
  // False (folder unchanged) for a text of 260 characters or more.
  bool SetDataFolder(const char* text);
  const char* GetDataFolder() const { return m_dataFolder; }

  void SetLooseFiles(bool on) { m_looseFiles = on ? 1 : 0; }
  bool GetLooseFiles() const { return m_looseFiles != 0; }

  uint32_t GetEntryCount() const { return m_open ? m_header.count : 0; }
  // True while loose files below the data folder are answered from the index.
  bool IsLooseIndexWatching();
  // True while loose files below the data root (GetDataRootPath) are answered from an index of
  // their own: a data root that is not the data folder has one.
  bool IsDataRootIndexWatching();
  const SPackEntry* GetEntry(uint32_t index) const;

 private:
  EOpenResult Load(const char* path);
  const SPackEntry* FindEntry(const char* name) const;
  void BuildIndex();
  static uint32_t HashName(const char* name, size_t length);
  static bool NamesEqual(const SPackEntry& entry, const char* key, size_t length);
  void Fail(EOpenResult result);
  // The loose file for name (descriptor), or -1; mapped receives the mapped name and
  // fileSize, when given, the file's size.
  int OpenLoose(const char* name, char* mapped, size_t size, int64_t* fileSize = nullptr);
  // The data root when it is set and is not the data folder, which its own index covers; null
  // otherwise. Whether the two are one folder is checked once for each pair of texts.
  const char* OtherDataRoot();

  static CResourcePack* s_global;

  int m_open = 0;
  int m_looseFiles = 1;
  int64_t m_cachedOffset = 0;  // offset of the shared descriptor; -1 when unknown
  char m_dataFolder[kPackNameSize] = "Data";
  int m_handle = -1;
  SPackHeader m_header{};
  SPackEntry* m_directory = nullptr;
  uint32_t* m_index = nullptr;  // entry index + 1 per slot, 0 when free
  uint32_t m_indexMask = 0;
  CLL<tagXF> m_files;
  CLL<tagXFCACHE> m_cache;
  CLooseFileIndex* m_looseIndex = nullptr;
  CLooseFileIndex* m_rootIndex = nullptr;  // for OtherDataRoot
  std::string m_rootCheckedFor;            // the data root and data folder texts that
  std::string m_rootCheckedFolder;         // m_rootIsDataFolder was found for
  bool m_rootIsDataFolder = false;

  EOpenResult m_openResult = OPEN_MISSING;
  EPackCheck m_check = EPackCheck::Ok;
  uint32_t m_badEntry = 0;
};

// prefix and name joined (the name alone for a null prefix), read with ReadWholeFile.
void* ReadWholeFileWithPrefix(const char* name, int* outLength, const char* prefix);
// Opens data root + name for reading; null unless the mode contains 'r'.
tagXF* OpenDataFileForRead(const char* name, const char* mode);
