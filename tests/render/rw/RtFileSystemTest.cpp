/*
 * Exercises the file system registry, the drive text a file system carries, and file lookup with
 * and without an open resource pack. The registry and the current file system are state shared by
 * the whole program, so the tests that register entries take them out again before destroying the
 * objects. The expected counts rely on the registry being empty when a test starts.
 */
#include "render/rw/RtFileSystem.h"

#include <gtest/gtest.h>

#include "core/CResourcePack.h"
#include "core/PackTestFiles.h"
#include "support/TestEnv.h"

namespace {

TEST(RtFileSystem, StartUpRegistersTheCurrentFileSystem) {
  RtFileSystem* fs = RtFileSystemCreate(-1, "H:", "WindowsFS");
  ASSERT_NE(fs, nullptr);
  EXPECT_STREQ(fs->GetName(), "WindowsFS");
  EXPECT_STREQ(fs->GetDrive(), "H:");
  EXPECT_EQ(fs->GetNumber(), -1);
  EXPECT_EQ(RtFileSystemRegister(fs), 1);
  SetCurrentFileSystem(fs);
  EXPECT_EQ(GetCurrentFileSystem(), fs);
  EXPECT_EQ(SetFileSystemDrive(fs, "D:"), 1);
  EXPECT_STREQ(fs->GetDrive(), "D:");
  EXPECT_EQ(RtFileSystem::SetNumber(fs, 4), 1);
  EXPECT_EQ(fs->GetNumber(), 4);

  RtFileSystemUnregister(fs);
  EXPECT_EQ(GetFileSystemCount(), 0);
  EXPECT_EQ(GetCurrentFileSystem(), fs);  // unregistering leaves the current one alone
  ClearCurrentFileSystem();
  EXPECT_EQ(GetCurrentFileSystem(), nullptr);
  RtFileSystem::Destroy(fs);
}

TEST(RtFileSystem, UnregisterRemovesTheFirstEqualEntryInOrder) {
  RtFileSystem* a = RtFileSystem::Create(1, "A:", "a");
  RtFileSystem* b = RtFileSystem::Create(2, "B:", "b");
  RtFileSystem* c = RtFileSystem::Create(3, "C:", "c");
  RegisterFileSystem(a);
  RegisterFileSystem(b);
  RegisterFileSystem(c);
  RegisterFileSystem(b);
  // The list is a, b, c, b at this point. Removing the first b and closing the gap gives a, c, b;
  // removing the last would give a, b, c.
  UnregisterFileSystem(b);
  ASSERT_EQ(GetFileSystemCount(), 3);
  EXPECT_EQ(GetFileSystem(0), a);
  EXPECT_EQ(GetFileSystem(1), c);
  EXPECT_EQ(GetFileSystem(2), b);
  RtFileSystem* stranger = RtFileSystem::Create(9, "Z:", "z");
  UnregisterFileSystem(stranger);  // not registered: nothing changes
  EXPECT_EQ(GetFileSystemCount(), 3);
  EXPECT_EQ(GetFileSystem(3), nullptr);
  for (RtFileSystem* fs : {b, c, a}) {
    UnregisterFileSystem(fs);
  }
  EXPECT_EQ(GetFileSystemCount(), 0);
  for (RtFileSystem* fs : {a, b, c, stranger}) {
    RtFileSystem::Destroy(fs);
  }
}

TEST(RtFileSystem, DriveOfTheDataPath) {
  RtFileSystem* fs = RtFileSystem::Create(-1, "H:", "WindowsFS");
  struct Case {
    const char* dataPath;
    const char* currentDirectory;
    bool set;
    const char* drive;
  } cases[] = {
      {"D:/Game/Data/", "E:\\work", true, "D:"},
      {"../Data/", "E:\\work", true, "E:"},  // no drive letter: the current directory's
      {"/opt/game/Data/", "/home/player", false, "E:"},
      {"", nullptr, false, "E:"},
  };
  // The rows share one file system, so their order matters: the two failing paths leave the drive
  // alone and still read the "E:" set by the second row.
  for (const Case& c : cases) {
    EXPECT_EQ(RtFileSystem::SetDriveFromPath(fs, c.dataPath, c.currentDirectory), c.set)
        << c.dataPath;
    EXPECT_STREQ(fs->GetDrive(), c.drive) << c.dataPath;
  }
  RtFileSystem::Destroy(fs);
}

TEST(RtFileSystem, FileExistsAsksThePack) {
  const std::string dir = testenv::FreshDir();
  const std::string path = packtest::BuildPack(dir, {{"models/car.dfx", "model"}});
  packtest::WriteText(dir + "/loose.txt", "x");
  const std::string loose = dir + "/loose.txt";
  {
    // The pack lives until the end of this block, so the last lookup runs without one.
    CResourcePack pack(path.c_str());
    ASSERT_TRUE(pack.IsOpen());
    // Found although case and slashes differ from the packed name.
    EXPECT_TRUE(RwFileExists("Models\\Car.dfx"));
    EXPECT_TRUE(RwFileExists(loose.c_str()));
    EXPECT_FALSE(RwFileExists("models/car.dff"));
  }
  EXPECT_FALSE(RwFileExists("models/car.dfx"));  // no pack at all
}

}  // namespace
