#pragma once
#include "core/PString.h"
#include "render/rw/RwObject.h"

// A named file system of the Rw layer (an Rw object whose name is the file system's name)
// with its drive text and number. Every file of the
// layer goes through the engine's file functions (GetFileFunctions) over the resource
// pack; start-up creates, registers and makes current the one file system "WindowsFS".
class RtFileSystem : public RwObject {
 public:
  static RtFileSystem* Create(int number, const char* drive, const char* name);
  static void Destroy(RtFileSystem* fileSystem);
  // Replaces the drive text; returns 1.
  static int SetDrive(RtFileSystem* fileSystem, const char* text);
  // Replaces the number; returns 1.
  static int SetNumber(RtFileSystem* fileSystem, int number);
  // The drive of a data path: its first two characters when the second is ':', else those
  // of the current directory when it has a drive letter; unchanged when neither has one.
  // True when the drive was set.
  static bool SetDriveFromPath(RtFileSystem* fileSystem, const char* dataPath,
                               const char* currentDirectory);

  const char* GetDrive() const { return m_drive.c_str(); }
  int GetNumber() const { return m_number; }

 private:
  RtFileSystem() = default;

  PString m_drive;
  int m_number = -1;
};

// The registry of file systems and the current one. The registry keeps pointers only.
int RegisterFileSystem(RtFileSystem* fileSystem);  // appends; returns 1
// Removes the first entry equal to it, moving later ones down; nothing when absent.
void UnregisterFileSystem(RtFileSystem* fileSystem);
int GetFileSystemCount();
RtFileSystem* GetFileSystem(int index);
RtFileSystem* GetCurrentFileSystem();
void SetCurrentFileSystem(RtFileSystem* fileSystem);
void ClearCurrentFileSystem();

// The exists entry of the file functions: true when the file opens, loose or packed.
bool RwFileExists(const char* name);

// The start-up and shutdown names the application shell uses.
inline RtFileSystem* RtFileSystemCreate(int number, const char* drive, const char* name) {
  return RtFileSystem::Create(number, drive, name);
}
inline int RtFileSystemRegister(RtFileSystem* fileSystem) { return RegisterFileSystem(fileSystem); }
inline void RtFileSystemUnregister(RtFileSystem* fileSystem) { UnregisterFileSystem(fileSystem); }
inline int SetFileSystemDrive(RtFileSystem* fileSystem, const char* drive) {
  return RtFileSystem::SetDrive(fileSystem, drive);
}
