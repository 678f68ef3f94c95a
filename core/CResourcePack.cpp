/*
 * Opens names as loose files first, when these are enabled, and as entries of one pack file
 * second, and serves both through tagXF handles. A loose file has its own descriptor in handle; a
 * packed one has an entry and a position and shares m_handle with the other packed files. Load
 * checks the header and the directory before BuildIndex hashes the names, and Fail releases what
 * Load acquired. Two loose-file indexes spare the file system questions about names that are not
 * there. Methods that hold the recursive pack lock call one another, as CacheFile does down to
 * OpenFile.
 */
#include "core/CResourcePack.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/CLogFile.h"
#include "core/CLooseFileIndex.h"
#include "core/PCriticalSection.h"
#include "core/PDataPaths.h"
#include "core/PFileIo.h"
#include "core/PFileUtils.h"
#include "core/PLoosePath.h"
#include "core/MemMgr/MemMgr.h"

CResourcePack* CResourcePack::s_global = nullptr;

namespace {
constexpr size_t kWholeFileAlignment = 128;

// Any thread may open, read and close files (an image layer composing off the main thread
// loads its pictures): one recursive lock, shared by every pack, guards the open-file and
// cache lists, the loose-file index and the descriptor packed files share.
PCriticalSection& PackMutex() {
  static PCriticalSection* lock = new PCriticalSection;  // never deleted, as the engine's locks
  return *lock;
}

// Holds the pack lock for a scope.
class PackLock {
 public:
  PackLock() { PackMutex().Lock(); }
  ~PackLock() { PackMutex().Unlock(); }
  PackLock(const PackLock&) = delete;
  PackLock& operator=(const PackLock&) = delete;
};

void* AllocBlock(size_t size, size_t alignment) {
  return PHeapManager::AllocAligned(alignment, size, PHEAP_GENERIC);
}
void FreeBlock(void* block) { PHeapManager::Free(block); }

// Offsets are 64-bit while the file interface returns int: 3,000,000,000 becomes 2,147,483,647
// instead of wrapping to a negative position.
int ClampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

// "%s%s" into out; false when it does not fit.
bool Join(char* out, size_t size, const char* a, const char* b) {
  // snprintf returns the length the whole text needs, without the terminator, so n equal to size
  // already means a cut text.
  int n = std::snprintf(out, size, "%s%s", a, b);
  return n >= 0 && size_t(n) < size;
}
}  // namespace

CResourcePack::CResourcePack(const char* path)
    : m_looseIndex(new CLooseFileIndex), m_rootIndex(new CLooseFileIndex) {
  // Set before Load, so a pack that fails to open is still the global one and can serve
  // OpenFileForWrite, which does not need an open pack.
  s_global = this;
  const EOpenResult result = Load(path);
  if (result == OPEN_OK) {
    m_openResult = OPEN_OK;
    m_open = 1;
    return;
  }
  Fail(result);
  // A missing pack is the application's to report; a damaged one is named here.
  char reason[160];
  // The reason stays empty for OPEN_MISSING, which is also the result for a null path, so the
  // message below is not formatted with a null path.
  DescribeOpenFailure(reason, sizeof reason);
  if (reason[0] != '\0') {
    CLogFile::Printf(g_pLogFile, 0, "Resource pack %s%s", path, reason);
  }
}

void CResourcePack::DescribeOpenFailure(char* out, size_t size) const {
  if (size == 0) {
    return;
  }
  out[0] = '\0';
  if (m_open) {
    return;
  }
  // The comparison relies on the order of EPackCheck: checks from NameLength on are reported with
  // the entry number that CheckPackEntries stores in m_badEntry.
  if (m_openResult == OPEN_CORRUPT && m_check >= EPackCheck::NameLength) {
    std::snprintf(out, size, " rejected: %s (entry %u)", DescribePackCheck(m_check), m_badEntry);
  } else if (m_openResult == OPEN_CORRUPT) {
    std::snprintf(out, size, " rejected: %s", DescribePackCheck(m_check));
  } else if (m_openResult == OPEN_UNREADABLE) {
    std::snprintf(out, size, ": cannot read its directory");
  } else if (m_openResult == OPEN_NO_MEMORY) {
    std::snprintf(out, size, ": no memory for %u directory entries", m_header.count);
  }
}

CResourcePack::EOpenResult CResourcePack::Load(const char* path) {
  m_handle = path ? OpenLooseFile(path) : -1;
  if (m_handle < 0) {
    return OPEN_MISSING;
  }
  struct stat st;
  if (::fstat(m_handle, &st) != 0) {
    return OPEN_UNREADABLE;
  }
  const uint64_t fileSize = uint64_t(st.st_size);

  bool failed = false;
  const int headerBytes = int(ReadFully(m_handle, &m_header, sizeof m_header, &failed));
  if (failed) {
    return OPEN_UNREADABLE;
  }
  // m_cachedOffset mirrors the position of m_handle. Each read or seek on that descriptor has to
  // update it, or ReadFile would skip a seek it needs.
  m_cachedOffset = headerBytes;
  m_check = headerBytes < int(sizeof m_header) ? EPackCheck::ShortHeader
                                               : CheckPackHeader(m_header, fileSize);
  if (m_check != EPackCheck::Ok) {
    return OPEN_CORRUPT;
  }

  // The count is bounded by the bytes after the directory offset, so this fits in memory
  // the file already occupies.
  const uint64_t dirBytes = uint64_t(m_header.count) * kPackEntrySize;
  // An empty pack opens with no directory and no index. FindEntry then takes its scanning branch,
  // which finds nothing among zero entries.
  if (dirBytes == 0) {
    return OPEN_OK;
  }
  m_directory = static_cast<SPackEntry*>(AllocBlock(size_t(dirBytes), 16));
  if (m_directory == nullptr) {
    return OPEN_NO_MEMORY;
  }
  if (::lseek(m_handle, off_t(m_header.dirOffset), SEEK_SET) < 0) {
    return OPEN_UNREADABLE;
  }
  m_cachedOffset = m_header.dirOffset;
  uint64_t done = 0;
  while (done < dirBytes && !failed) {
    // Requests are capped at 1 GiB so that chunk and n fit an int: 1.5 GiB would be read as 1 GiB
    // and then 0.5 GiB.
    const int chunk = int(dirBytes - done > (1u << 30) ? (1u << 30) : dirBytes - done);
    const int n = int(
        ReadFully(m_handle, reinterpret_cast<char*>(m_directory) + done, size_t(chunk), &failed));
    done += uint64_t(n);
    if (n < chunk) {
      break;
    }
  }
  m_cachedOffset += int64_t(done);
  if (failed || done < dirBytes) {
    return OPEN_UNREADABLE;
  }
  // Must come before BuildIndex, which reads nameLength characters of each entry's name without a
  // check of its own.
  m_check = CheckPackEntries(m_directory, m_header.count, fileSize, &m_badEntry);
  if (m_check != EPackCheck::Ok) {
    return OPEN_CORRUPT;
  }
  BuildIndex();
  return OPEN_OK;
}

// Pointers and descriptor are reset after their release, so the destructor can call this again
// after a failed constructor without closing or freeing anything twice.
void CResourcePack::Fail(EOpenResult result) {
  m_openResult = result;
  m_open = 0;
  FreeBlock(m_directory);
  m_directory = nullptr;
  FreeBlock(m_index);
  m_index = nullptr;
  if (m_handle >= 0) {
    ::close(m_handle);
  }
  m_handle = -1;
}

CResourcePack::~CResourcePack() {
  // Files opened for writing live while the pack is closed too, so everything goes.
  for (tagXF* f = m_files.GetHead(); f != nullptr; f = f->next) {
    if (f->handle >= 0) {
      ::close(f->handle);
    }
  }
  // The descriptors are closed first because the list entries hold the only record of them.
  // Handles that callers still keep are invalid from here on.
  m_files.RemoveAll();
  for (tagXFCACHE* c = m_cache.GetHead(); c != nullptr; c = c->next) {
    FreeBlock(c->data);
  }
  m_cache.RemoveAll();
  // Passing the stored result back leaves m_openResult unchanged; the call is made for its
  // clean-up.
  Fail(m_openResult);
  delete m_looseIndex;
  delete m_rootIndex;
  // A pack constructed later may have taken the global place, and it must keep it.
  if (s_global == this) {
    s_global = nullptr;
  }
}

const SPackEntry* CResourcePack::GetEntry(uint32_t index) const {
  return m_open && index < m_header.count ? &m_directory[index] : nullptr;
}

// The directory is indexed by a hash of the folded names, one slot per name: the first
// entry of a name in directory order is the one kept, as a linear scan would find it.
void CResourcePack::BuildIndex() {
  // A power of two lets the mask replace a division, and at least twice as many slots as entries
  // leaves empty ones to end each probe. Up to 8 entries get 16 slots, 9 get 32 and 1000 get 2048.
  uint32_t slots = 16;
  while (slots < 2 * uint64_t(m_header.count)) {
    slots *= 2;
  }
  m_index = static_cast<uint32_t*>(AllocBlock(size_t(slots) * sizeof(uint32_t), 16));
  if (m_index == nullptr) {
    return;  // lookups scan the directory instead
  }
  std::memset(m_index, 0, size_t(slots) * sizeof(uint32_t));
  m_indexMask = slots - 1;
  for (uint32_t i = 0; i < m_header.count; ++i) {
    const SPackEntry& e = m_directory[i];
    for (uint32_t slot = HashName(e.name, e.nameLength) & m_indexMask;;
         slot = (slot + 1) & m_indexMask) {
      if (m_index[slot] == 0) {
        // Slots hold the entry number plus one, since 0 marks an empty slot: entry 0 is stored as
        // 1.
        m_index[slot] = i + 1;
        break;
      }
      if (NamesEqual(m_directory[m_index[slot] - 1], e.name, e.nameLength)) {
        break;
      }
    }
  }
}

// Letters are folded before hashing so that names NamesEqual takes as equal start at the same
// slot. The unsigned product wraps at 32 bits by definition.
uint32_t CResourcePack::HashName(const char* name, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    h = (h ^ uint8_t(FoldAscii(name[i]))) * 16777619u;
  }
  return h;
}

// Works by length alone and needs no terminator, so a name may fill its whole field.
bool CResourcePack::NamesEqual(const SPackEntry& e, const char* key, size_t length) {
  if (e.nameLength != length) {
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    if (FoldAscii(e.name[i]) != FoldAscii(key[i])) {
      return false;
    }
  }
  return true;
}

const SPackEntry* CResourcePack::FindEntry(const char* name) const {
  const size_t length = std::strlen(name);
  // A name of exactly kPackNameSize characters is allowed, because key is used with its length and
  // gets no terminator.
  if (length == 0 || length > kPackNameSize) {
    return nullptr;
  }
  char key[kPackNameSize];
  for (size_t i = 0; i < length; ++i) {
    key[i] = name[i] == '\\' ? '/' : name[i];
  }
  if (m_index == nullptr) {
    for (uint32_t i = 0; i < m_header.count; ++i) {
      if (NamesEqual(m_directory[i], key, length)) {
        return &m_directory[i];
      }
    }
    return nullptr;
  }
  // Follows the same probe order as BuildIndex. As entries are not taken out of the table, the
  // first empty slot proves that the name is not in it.
  for (uint32_t slot = HashName(key, length) & m_indexMask; m_index[slot] != 0;
       slot = (slot + 1) & m_indexMask) {
    const SPackEntry& e = m_directory[m_index[slot] - 1];
    if (NamesEqual(e, key, length)) {
      return &e;
    }
  }
  return nullptr;
}

// Leaves the mapped name in the caller's buffer and returns a descriptor the caller must close, or
// -1. A name that does not fit, before or after mapping, counts as not found.
int CResourcePack::OpenLoose(const char* name, char* mapped, size_t size, int64_t* fileSize) {
  const size_t length = std::strlen(name);
  if (length >= size) {
    return -1;
  }
  std::memcpy(mapped, name, length + 1);
  if (!MapDataPrefix(mapped, size) || !m_looseIndex->MayExist(m_dataFolder, mapped)) {
    return -1;
  }
  const char* root = OtherDataRoot();
  // Either index can rule the file out alone. An index answers true for a path outside its own
  // folder, so a false comes from one that covers the path.
  if (root != nullptr && !m_rootIndex->MayExist(root, mapped)) {
    return -1;
  }
  return OpenLooseFile(mapped, fileSize);
}

const char* CResourcePack::OtherDataRoot() {
  // A folder text's length without its trailing separators.
  const auto length = [](const char* folder) {
    size_t n = std::strlen(folder);
    while (n > 0 && (folder[n - 1] == '/' || folder[n - 1] == '\\')) {
      --n;
    }
    return n;
  };
  const char* root = GetDataRootPath();
  const size_t n = length(root);
  if (n == 0) {
    // An empty root, or one made of separators alone, gets no index of its own.
    return nullptr;
  }
  // The comparison may cost two stat calls, so its result is kept until the root or the data
  // folder differs from the last pair checked.
  if (m_rootCheckedFor != root || m_rootCheckedFolder != m_dataFolder) {
    m_rootCheckedFor = root;
    m_rootCheckedFolder = m_dataFolder;
    // The same text, or two spellings of one folder (a relative and an absolute one, as the
    // game's start gives): the data folder's own index answers for it.
    struct stat a {};
    struct stat b {};
    m_rootIsDataFolder = (length(m_dataFolder) == n && std::strncmp(root, m_dataFolder, n) == 0) ||
                         (::stat(root, &a) == 0 && ::stat(m_dataFolder, &b) == 0 &&
                          a.st_dev == b.st_dev && a.st_ino == b.st_ino);
  }
  return m_rootIsDataFolder ? nullptr : root;
}

bool CResourcePack::IsLooseIndexWatching() {
  PackLock lock;
  return m_looseIndex->IsWatching(m_dataFolder);
}

bool CResourcePack::IsDataRootIndexWatching() {
  PackLock lock;
  const char* root = OtherDataRoot();
  // Also false when root and data folder are the same, as m_looseIndex then answers for both.
  return root != nullptr && m_rootIndex->IsWatching(root);
}

tagXF* CResourcePack::OpenFile(const char* name, int /*flag*/) {
  PackLock lock;
  if (!m_open || name == nullptr) {
    return nullptr;
  }
  if (m_looseFiles) {
    char mapped[PATH_MAX];
    int64_t fileSize = 0;
    int fd = OpenLoose(name, mapped, sizeof mapped, &fileSize);
    // A loose file whose size does not fit an int is passed over, and the pack is searched for the
    // name instead.
    if (fd >= 0 && fileSize > INT_MAX) {
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      tagXF* file = m_files.New();
      if (file == nullptr) {
        ::close(fd);
        return nullptr;
      }
      file->size = int(fileSize);
      file->handle = fd;
      return file;
    }
  }
  // The pack is searched by the name as given; the data prefix is mapped for loose files only.
  const SPackEntry* entry = FindEntry(name);
  if (entry == nullptr) {
    return nullptr;
  }
  tagXF* file = m_files.New();
  if (file == nullptr) {
    return nullptr;
  }
  // Points into m_directory, so it is valid only until Fail frees the directory.
  file->entry = entry;
  file->size = int(entry->size);  // entries end inside the pack, which stays below 2 GiB
  return file;
}

tagXF* CResourcePack::OpenFileForWrite(const char* name, const char* mode) {
  PackLock lock;
  if (name == nullptr) {
    return nullptr;
  }
  char path[PATH_MAX];
  // Only a '+' in mode is looked for. With it the file must exist and writes go to its end; any
  // other mode, null included, creates the file or empties it.
  const bool append = mode != nullptr && std::strchr(mode, '+') != nullptr;
  // A file written again under the spelling it has on disk opens at once, with no status
  // call ahead; any other goes through the resolver.
  int fd = append ? -1 : OpenExactLooseFileForRewrite(name, path, sizeof path);
  if (fd < 0) {
    if (ResolveLoosePath(name, path, sizeof path) < 0 || path[0] == '\0') {
      return nullptr;
    }
    // The last component is never followed as a link.
    fd = append ? ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW)
                : ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd < 0) {
    return nullptr;
  }
  tagXF* file = m_files.New();
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  file->handle = fd;
  file->writable = 1;
  // Both indexes are told, because path may lie below either folder; one that does not cover it
  // ignores the call. An OpenFile right after this then finds the file.
  m_looseIndex->NoteWritten(m_dataFolder, path);
  if (const char* root = OtherDataRoot()) {
    m_rootIndex->NoteWritten(root, path);
  }
  return file;
}

void CResourcePack::CloseFile(tagXF* file) {
  PackLock lock;
  if (file == nullptr) {
    return;
  }
  // A packed file has no descriptor of its own, so m_handle stays open for the others.
  if (file->handle >= 0) {
    ::close(file->handle);
  }
  m_files.Remove(file);
}

int CResourcePack::ReadFile(tagXF* file, void* buffer, int count) {
  PackLock lock;
  if (file == nullptr || buffer == nullptr || count <= 0) {
    return 0;
  }
  bool failed = false;
  // Loose files are read through their own descriptor, even when the pack itself is not open.
  if (file->handle >= 0) {
    const int n = int(ReadFully(file->handle, buffer, size_t(count), &failed));
    file->position += n;
    return n;
  }
  if (!m_open || file->entry == nullptr) {
    return 0;
  }
  if (file->position < 0 || file->position >= file->size) {
    return 0;
  }
  // With size 100, position 90 and count 64 this gives 10. Subtracting avoids the overflow that
  // position + count could run into.
  const int amount = count < file->size - file->position ? count : file->size - file->position;
  const int64_t wanted = int64_t(file->entry->offset) + file->position;
  // An entry at offset 5000 read from position 200 wants 5200. Reading one file in sequence needs
  // no further seek; switching between packed files does.
  if (wanted != m_cachedOffset) {
    if (::lseek(m_handle, off_t(wanted), SEEK_SET) < 0) {
      // No wanted offset is negative, so -1 forces a seek before the next packed read. The same
      // value is set after a failed read, when the descriptor's place is not known.
      m_cachedOffset = -1;
      return 0;
    }
    m_cachedOffset = wanted;
  }
  const int n = int(ReadFully(m_handle, buffer, size_t(amount), &failed));
  m_cachedOffset = failed ? -1 : m_cachedOffset + n;
  file->position += n;
  return n;
}

int CResourcePack::WriteFile(tagXF* file, const void* buffer, int count) {
  if (file == nullptr || !file->writable || buffer == nullptr || count <= 0) {
    return 0;
  }
  const int n = int(WriteFully(file->handle, buffer, size_t(count)));
  file->position += n;
  // Rewriting inside the file leaves its size alone: at size 100, 30 bytes written from position
  // 20 end at 50 and the size stays 100.
  if (file->position > file->size) {
    file->size = file->position;
  }
  return n;
}

// A whence of 1 counts from the current position, 2 from the end and any other value from the
// start. A failed seek on a loose file returns -1 and leaves position as it was.
int CResourcePack::Seek(tagXF* file, int distance, int whence) {
  if (file == nullptr) {
    return 0;
  }
  if (file->handle >= 0) {
    const int how = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    const off_t at = ::lseek(file->handle, off_t(distance), how);
    if (at < 0) {
      return -1;
    }
    // The counter follows the descriptor, so eof and the line reader stay right.
    file->position = ClampToInt(at);
    return file->position;
  }
  if (!m_open) {
    return 0;
  }
  const int64_t base = whence == 1 ? file->position : whence == 2 ? file->size : 0;
  // The position is not held within the file: with size 500, a distance of -20 from the end gives
  // 480, while +20 gives 520, where ReadFile returns 0.
  file->position = ClampToInt(base + distance);
  return file->position;
}

int CResourcePack::Tell(tagXF* file) {
  if (file == nullptr) {
    return 0;
  }
  // Asks the descriptor itself, not the counter, which is the authority only for packed files.
  if (file->handle >= 0) {
    const off_t at = ::lseek(file->handle, 0, SEEK_CUR);
    return at < 0 ? -1 : ClampToInt(at);
  }
  return m_open ? file->position : 0;
}

int CResourcePack::GetOpenFileSize(tagXF* file) {
  if (file == nullptr) {
    return 0;
  }
  return (m_open || file->handle >= 0) ? file->size : 0;
}

bool CResourcePack::Exists(const char* name) {
  // Goes through a real open, so it finds exactly what OpenFile would, loose or packed.
  tagXF* file = OpenFile(name);
  if (file == nullptr) {
    return false;
  }
  CloseFile(file);
  return true;
}

int CResourcePack::GetFileSize(const char* name) {
  tagXF* file = OpenFile(name);
  if (file == nullptr) {
    // An empty file gives 0 as well, so 0 does not prove that the file is missing.
    return 0;
  }
  const int size = file->size;
  CloseFile(file);
  return size;
}

uint64_t CResourcePack::GetFileTime(const char* name) {
  PackLock lock;
  // Only loose files have a time here: a name found just in the pack gives 0, like a missing one.
  if (!m_open || !m_looseFiles || name == nullptr) {
    return 0;
  }
  char mapped[PATH_MAX];
  const int fd = OpenLoose(name, mapped, sizeof mapped);
  if (fd < 0) {
    return 0;
  }
  struct stat st;
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  return ok ? UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) : 0;
}

void* CResourcePack::ReadWholeFile(const char* name, int* outLength) {
  if (outLength) {
    *outLength = 0;
  }
  return ReadWholeOpenFile(OpenFile(name), outLength);
}

// Takes over file and closes it on each path, including a failed allocation. The returned block
// passes to the caller.
void* CResourcePack::ReadWholeOpenFile(tagXF* file, int* outLength) {
  if (outLength) {
    *outLength = 0;
  }
  if (file == nullptr) {
    return nullptr;
  }
  // Taken before CloseFile, after which file may no longer be used.
  const int size = file->size;
  // One byte more, zeroed, so text readers find a terminator; it is not counted.
  char* block =
      size > 0 ? static_cast<char*>(AllocBlock(size_t(size) + 1, kWholeFileAlignment)) : nullptr;
  const int got = block ? ReadFile(file, block, size) : 0;
  CloseFile(file);
  // An empty file ends here too, so null stands for empty as well as for unreadable.
  if (got <= 0) {
    FreeBlock(block);
    return nullptr;
  }
  block[got] = '\0';
  // A short read reports the bytes that arrived, not the size expected.
  if (outLength) {
    *outLength = got;
  }
  return block;
}

tagXFCACHE* CResourcePack::CacheFile(const char* name) {
  PackLock lock;
  if (name == nullptr) {
    return nullptr;
  }
  const size_t length = std::strlen(name);
  if (length >= kPackNameSize) {
    return nullptr;
  }
  // No search for an earlier entry is made: caching one name twice gives two entries, each with
  // its own data and each to be released.
  tagXFCACHE* entry = m_cache.New();
  if (entry == nullptr) {
    return nullptr;
  }
  std::memcpy(entry->name, name, length + 1);
  if (!MapDataPrefix(entry->name, sizeof entry->name)) {
    m_cache.Remove(entry);
    return nullptr;
  }
  // Measured after mapping, which can change the length; turning the separators below does not.
  entry->nameLength = int(std::strlen(entry->name));
  for (char* p = entry->name; *p; ++p) {
    if (*p == '\\') {
      *p = '/';
    }
  }
  // Read under the name as given: OpenFile maps the prefix itself.
  entry->data = ReadWholeFile(name, &entry->dataLength);
  if (entry->data == nullptr) {
    m_cache.Remove(entry);
    return nullptr;
  }
  return entry;
}

void CResourcePack::ReleaseCachedFile(tagXFCACHE* entry) {
  PackLock lock;
  if (entry == nullptr) {
    return;
  }
  // Freed before Remove, since the entry holds the pointer to the data.
  FreeBlock(entry->data);
  m_cache.Remove(entry);
}

// Replaces a leading "data", in any letter case, with the data folder: with "/srv/game",
// "Data/ui/a.png" becomes "/srv/game/ui/a.png". A name without that start is left as it is and
// also gives true; false means the result does not fit.
bool CResourcePack::MapDataPrefix(char* name, size_t size) const {
  if (name == nullptr) {
    return false;
  }
  static const char kPrefix[] = "data";
  for (int i = 0; i < 4; ++i) {
    if (FoldAscii(name[i]) != kPrefix[i]) {
      return true;  // stops at a terminator too
    }
  }
  const size_t folder = std::strlen(m_dataFolder);
  const size_t rest = std::strlen(name + 4);
  if (folder + rest + 1 > size) {
    return false;
  }
  // The tail moves first, with its terminator, because a folder text longer than four characters
  // would overwrite it. The two ranges can overlap, hence memmove.
  std::memmove(name + folder, name + 4, rest + 1);
  std::memcpy(name, m_dataFolder, folder);
  return true;
}

bool CResourcePack::SetDataFolder(const char* text) {
  if (text == nullptr) {
    return false;
  }
  const size_t n = std::strlen(text);
  // A text that is too long is refused whole and the old folder stays. The indexes need no reset
  // here, as they compare the folder text on the next lookup.
  if (n >= sizeof m_dataFolder) {
    return false;
  }
  std::memcpy(m_dataFolder, text, n + 1);
  return true;
}

void* ReadWholeFileWithPrefix(const char* name, int* outLength, const char* prefix) {
  if (outLength) {
    *outLength = 0;
  }
  CResourcePack* pack = CResourcePack::GetGlobal();
  if (pack == nullptr || name == nullptr) {
    return nullptr;
  }
  char path[PATH_MAX];
  // Join adds no separator, so prefix must bring its own where one is needed.
  if (!Join(path, sizeof path, prefix ? prefix : "", name)) {
    return nullptr;
  }
  return pack->ReadWholeFile(path, outLength);
}

tagXF* OpenDataFileForRead(const char* name, const char* mode) {
  CResourcePack* pack = CResourcePack::GetGlobal();
  // Reading is all this offers: a mode without an 'r' is refused, and other letters in it have no
  // effect.
  if (pack == nullptr || name == nullptr || mode == nullptr || std::strchr(mode, 'r') == nullptr) {
    return nullptr;
  }
  char path[PATH_MAX];
  if (!Join(path, sizeof path, GetDataRootPath(), name)) {
    return nullptr;
  }
  return pack->OpenFile(path);
}
