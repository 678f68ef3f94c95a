/*
 * Keeps one save in a fixed-size memory buffer and moves it to and from a pair of files, one for
 * the data and one for its texts. The game fills the buffer with SetData and then calls Write, or
 * calls ReadData and then GetData. Folder, slot number and replay flag choose the file names at
 * each operation, so they must be set beforehand. Operations that fail return 0 and leave the
 * reason in the status.
 */
#include "services/save/CSaveSlot.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/MemMgr/MemMgr.h"
#include "services/save/SaveFolder.h"
#include "core/CLogFile.h"
#include "core/PFileIo.h"
#include "core/PFileUtils.h"

namespace {

void CopyCut(char* field, size_t size, const char* text) {
  // Clearing the whole field first ensures a terminator and keeps remains of a longer earlier text
  // out of the descriptor file.
  std::memset(field, 0, size);
  const size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
}

// The whole file when it is exactly size bytes; false (and a logged error for a file of
// another size) otherwise.
bool ReadExactly(const char* path, void* out, int size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat st;
  // Directories and devices are refused, and the size is compared before any byte is read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && st.st_size != size) {
    CLogFile::Printf(g_pLogFile, 1, "Save slot file %s has %lld bytes, not %d; it is not read",
                     path, static_cast<long long>(st.st_size), size);
    ok = false;
  }
  bool failed = false;
  if (ok) {
    ok = ReadFully(fd, out, size_t(size), &failed) == size_t(size) && !failed;
  }
  ::close(fd);
  return ok;
}

}  // namespace

// A negative capacity is treated as zero.
CSaveSlot::CSaveSlot(int capacity) : m_capacity(std::max(capacity, 0)) {
  m_buffer = static_cast<uint8_t*>(PHeapManager::Calloc(size_t(m_capacity), PHEAP_GENERIC));
}

CSaveSlot::~CSaveSlot() { PHeapManager::Free(m_buffer); }

int CSaveSlot::SetData(const void* data, int length) {
  if (!m_buffer || !data || length < 0) {
    return Fail(kStatusNoBuffer);
  }
  if (length > m_capacity) {
    CLogFile::Printf(g_pLogFile, 1,
                     "Save data of %d bytes does not fit the slot of %d bytes; nothing is kept",
                     length, m_capacity);
    return Fail(kStatusTooLarge);
  }
  // Bytes beyond length keep their earlier content, and success does not reset a status left by an
  // earlier failure.
  std::memcpy(m_buffer, data, size_t(length));
  return 1;
}

void CSaveSlot::GetData(void* destination, int length) const {
  if (!m_buffer || !destination || length <= 0) {
    return;
  }
  std::memcpy(destination, m_buffer, size_t(std::min(length, m_capacity)));
}

void CSaveSlot::SetFolder(const char* folder) {
  // Copies at most 258 of the 260 characters, so a slash can still go at index 258 with the
  // terminator at 259.
  CopyCut(m_folder, sizeof m_folder - 1, folder ? folder : "");
  const size_t n = std::strlen(m_folder);
  if (n && m_folder[n - 1] != '/' && m_folder[n - 1] != '\\') {
    m_folder[n] = '/';
  }
}

bool CSaveSlot::FilePath(bool descriptor, char* path, int size) {
  // The slot's own folder wins; the shared save folder is looked up at each call, so a later
  // change to it is followed.
  const char* folder = m_folder[0] ? m_folder : g_SaveFolderPath;
  if (!folder[0]) {
    m_status = kStatusNoBuffer;
    return false;
  }
  const char* stem =
      m_replay ? (descriptor ? "rplydsc" : "rplysav") : (descriptor ? "datadsc" : "datasav");
  // Folder "saves/" and slot 3 give "saves/datasav3.bin" and "saves/datadsc3.bin", or
  // "saves/rplysav3.bin" and "saves/rplydsc3.bin" for a replay.
  const int n = std::snprintf(path, size_t(size), "%s%s%d.bin", folder, stem, m_slotNumber);
  // A path that would be cut is refused, since it would name a different file. It shares the
  // status of a missing folder.
  if (n < 0 || n >= size) {
    m_status = kStatusNoBuffer;
    return false;
  }
  return true;
}

int CSaveSlot::Write(const char* timeText, const char* description) {
  // A null text keeps the one already stored.
  if (timeText) {
    CopyCut(m_timeText, sizeof m_timeText, timeText);
  }
  if (description) {
    CopyCut(m_description, sizeof m_description, description);
  }
  if (!m_buffer) {
    return Fail(kStatusNoBuffer);
  }
  char path[PATH_MAX];
  if (!FilePath(false, path, sizeof path)) {
    return 0;
  }
  // The full capacity is written, however little SetData supplied, because ReadData accepts no
  // other size. The data goes first: if the descriptor then fails, the new data stays on disk
  // beside the old descriptor or none.
  if (!WriteWholeFile(path, m_buffer, m_capacity)) {
    return Fail(kStatusCannotWrite);
  }

  uint8_t descriptor[kDescriptorBytes];
  std::memcpy(descriptor, m_timeText, kTimeBytes);
  const std::time_t now = std::time(nullptr);
  char clock[64] = "";
  if (ctime_r(&now, clock)) {
    // The current time replaces the start of the stored time text, which shows in full only if
    // ctime_r fails. The usual clock text takes 26 of the 32 bytes, newline and terminator
    // included; m_timeText itself is unchanged.
    std::memcpy(descriptor, clock, std::min<size_t>(std::strlen(clock) + 1, kTimeBytes));
  }
  std::memcpy(descriptor + kTimeBytes, m_description, kDescriptionBytes);
  if (!FilePath(true, path, sizeof path)) {
    return 0;
  }
  if (!WriteWholeFile(path, descriptor, kDescriptorBytes)) {
    return Fail(kStatusCannotWrite);
  }
  m_status = kStatusOk;
  return 1;
}

int CSaveSlot::ReadData() {
  if (!m_buffer) {
    return Fail(kStatusNoBuffer);
  }
  char path[PATH_MAX];
  if (!FilePath(false, path, sizeof path)) {
    return 0;
  }
  // The file is read into scratch memory first, so a failed or short read leaves the current save
  // data intact.
  uint8_t* scratch = static_cast<uint8_t*>(PHeapManager::Alloc(size_t(m_capacity), PHEAP_GENERIC));
  const bool ok = scratch && ReadExactly(path, scratch, m_capacity);
  if (ok) {
    std::memcpy(m_buffer, scratch, size_t(m_capacity));
  }
  PHeapManager::Free(scratch);
  if (!ok) {
    return Fail(kStatusCannotRead);
  }
  m_status = kStatusOk;
  return 1;
}

int CSaveSlot::ReadDescription(char* timeText, char* description) {
  if (!timeText || !description) {
    return Fail(kStatusNoBuffer);
  }
  char path[PATH_MAX];
  if (!FilePath(true, path, sizeof path)) {
    return 0;
  }
  uint8_t descriptor[kDescriptorBytes];
  if (!ReadExactly(path, descriptor, kDescriptorBytes)) {
    return Fail(kStatusCannotRead);
  }
  std::memcpy(timeText, descriptor, kTimeBytes);
  std::memcpy(description, descriptor + kTimeBytes, kDescriptionBytes);
  // The file's bytes may lack a terminator, so the last byte of each text is forced to zero. On
  // the failure paths above, neither output is written.
  timeText[kTimeBytes - 1] = 0;
  description[kDescriptionBytes - 1] = 0;
  m_status = kStatusOk;
  return 1;
}

void CSaveSlot::Delete() {
  char path[PATH_MAX];
  if (FilePath(false, path, sizeof path)) {
    ::unlink(path);
  }
  if (FilePath(true, path, sizeof path)) {
    ::unlink(path);
  }
  // Set last, because FilePath may have recorded an error. The results of unlink are ignored, so
  // this status does not prove that the files are gone.
  m_status = kStatusOk;
}

int CSaveSlot::FolderHasEntries() const {
  const char* folder = m_folder[0] ? m_folder : g_SaveFolderPath;
  if (!folder[0]) {
    return 0;
  }
  DIR* dir = ::opendir(folder);
  if (!dir) {
    return 0;
  }
  int found = 0;
  while (struct dirent* e = ::readdir(dir)) {
    // The directory's own two entries do not count, but any other name does, whether or not it is
    // a save file.
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      found = 1;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

namespace {
// Merely a borrowed pointer: replacing it does not delete the previous slot.
CSaveSlot* g_applicationSlot = nullptr;
}  // namespace

void SetApplicationSaveSlot(CSaveSlot* slot) { g_applicationSlot = slot; }
CSaveSlot* GetApplicationSaveSlot() { return g_applicationSlot; }
