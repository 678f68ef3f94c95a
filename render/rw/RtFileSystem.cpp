/*
 * Keeps a list of registered file systems and one current file system, both shared by the whole
 * process. The two are independent: making a file system current does not register it, and
 * registering does not make it current.
 */
#include "render/rw/RtFileSystem.h"

#include <new>

#include "core/PBaseArray.h"
#include "core/SFileFunctions.h"

namespace {
// Built on the first call, so registration also works while other static objects are still being
// initialised.
PBaseArray<RtFileSystem>& Registry() {
  static PBaseArray<RtFileSystem> registry;
  return registry;
}
RtFileSystem* g_current = nullptr;

// True for "C:/data", false for "data". The test for an empty string comes first so that path[1]
// is not read past the terminator.
bool HasDrive(const char* path) { return path != nullptr && path[0] != '\0' && path[1] == ':'; }
}  // namespace

RtFileSystem* RtFileSystem::Create(int number, const char* drive, const char* name) {
  RtFileSystem* fileSystem = new (std::nothrow) RtFileSystem();
  if (fileSystem == nullptr) {
    return nullptr;
  }
  fileSystem->m_number = number;
  fileSystem->m_drive.Set(drive);
  fileSystem->SetName(name);
  return fileSystem;
}

// Clears the current pointer if it names this object, but leaves the registry alone: unregister a
// file system before destroying it, or its entry dangles.
void RtFileSystem::Destroy(RtFileSystem* fileSystem) {
  if (fileSystem == g_current) {
    g_current = nullptr;
  }
  delete fileSystem;
}

int RtFileSystem::SetDrive(RtFileSystem* fileSystem, const char* text) {
  if (fileSystem != nullptr) {
    fileSystem->m_drive.Set(text);
  }
  return 1;
}

int RtFileSystem::SetNumber(RtFileSystem* fileSystem, int number) {
  if (fileSystem != nullptr) {
    fileSystem->m_number = number;
  }
  return 1;
}

// The data path's drive wins over the current directory's: "D:/x" with "C:/y" gives "D:", while
// "x" with "C:/y" gives "C:". Without either, the stored drive is unchanged.
bool RtFileSystem::SetDriveFromPath(RtFileSystem* fileSystem, const char* dataPath,
                                    const char* currentDirectory) {
  const char* source = HasDrive(dataPath)           ? dataPath
                       : HasDrive(currentDirectory) ? currentDirectory
                                                    : nullptr;
  if (fileSystem == nullptr || source == nullptr) {
    return false;
  }
  const char drive[3] = {source[0], ':', '\0'};
  fileSystem->m_drive.Set(drive);
  return true;
}

int RegisterFileSystem(RtFileSystem* fileSystem) {
  Registry().Add(fileSystem);
  return 1;
}

void UnregisterFileSystem(RtFileSystem* fileSystem) { Registry().Remove(fileSystem); }

int GetFileSystemCount() { return Registry().GetCount(); }

RtFileSystem* GetFileSystem(int index) {
  return index >= 0 && index < Registry().GetCount() ? Registry()[index] : nullptr;
}

RtFileSystem* GetCurrentFileSystem() { return g_current; }

void SetCurrentFileSystem(RtFileSystem* fileSystem) { g_current = fileSystem; }

void ClearCurrentFileSystem() { g_current = nullptr; }

bool RwFileExists(const char* name) { return GetFileFunctions()->exists(name); }
