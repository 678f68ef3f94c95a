/*
 * Checks how a save slot moves a fixed-size data block and its 160-byte descriptor between memory
 * and two files on disk. The fixture points the global g_SaveFolderPath at a fresh folder before a
 * test and empties it afterwards, so a slot without a folder of its own writes there. The tests
 * set or read through the slot, then compare its return value and status with the file sizes and
 * bytes found in that folder. The last test forks a child that dies in the middle of a write to
 * show that the previous contents survive.
 */
#include "services/save/CSaveSlot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "services/save/SaveFolder.h"
#include "core/PFileUtils.h"
#include "platform/steam/SteamTestSupport.h"

using steamtest::ReadFile;
using steamtest::WriteFile;

namespace {

// "Www Mmm dd hh:mm:ss yyyy"
bool LooksLikeClockText(const std::string& t) {
  // In the pattern, A stands for a letter, 9 for a digit and _ for a blank or a digit, since a day
  // below 10 may be padded with a blank. Other characters, here blanks and colons, must match
  // themselves.
  const std::string pattern = "AAA AAA _9 99:99:99 9999";
  // Equal lengths let one index walk both strings; a longer text would otherwise read past the end
  // of the pattern.
  if (t.size() != pattern.size()) {
    return false;
  }
  for (size_t i = 0; i < t.size(); ++i) {
    const char p = pattern[i], c = t[i];
    // The casts to unsigned char matter because isalpha and isdigit are undefined for negative
    // values, which a plain char above 127 can be.
    const bool ok = p == 'A'   ? std::isalpha(static_cast<unsigned char>(c)) != 0
                    : p == '9' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                    : p == '_' ? (c == ' ' || std::isdigit(static_cast<unsigned char>(c)))
                               : c == p;
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Gives the tests a private save folder and a way to measure files in it. folder_ ends in a slash,
// so file names are appended to it directly.
class SaveSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::FreshDir() + "/";
    std::snprintf(g_SaveFolderPath, sizeof g_SaveFolderPath, "%s", folder_.c_str());
  }
  // An empty path means that no save folder is set, so later tests do not inherit a folder from
  // this one.
  void TearDown() override { g_SaveFolderPath[0] = 0; }
  // Returns -1 when the file cannot be examined, which keeps a missing file apart from an empty
  // one with size 0.
  static long long Size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
  }
  std::string folder_;
};

TEST_F(SaveSlotTest, SlotFilesHaveTheirFixedSizesInTheSaveFolder) {
  CSaveSlot slot(CSaveSlot::kApplicationCapacity);
  const std::vector<uint8_t> zeros(20480, 0);
  EXPECT_EQ(std::vector<uint8_t>(slot.GetBuffer(), slot.GetBuffer() + 20480),
            zeros);  // no stale memory
  EXPECT_EQ(slot.WriteWithDescription(""), 1);
  EXPECT_EQ(Size(folder_ + "datasav0.bin"), 20480);
  EXPECT_EQ(Size(folder_ + "datadsc0.bin"), 160);
  EXPECT_EQ(ReadFile(folder_ + "datasav0.bin"), std::string(20480, '\0'));

  // The same slot object switches kind and number: the prefix changes from data to rply and the
  // digit from 0 to 3, giving rplysav3.bin and rplydsc3.bin.
  slot.SetReplay(1);
  slot.SetSlotNumber(3);
  // A null time text is accepted here, and the write still succeeds.
  EXPECT_EQ(slot.Write(nullptr, "replay"), 1);
  EXPECT_EQ(Size(folder_ + "rplysav3.bin"), 20480);
  EXPECT_EQ(Size(folder_ + "rplydsc3.bin"), 160);
  EXPECT_EQ(slot.FolderHasEntries(), 1);

  // No save folder yet: nothing lands in the current folder.
  g_SaveFolderPath[0] = 0;
  CSaveSlot homeless(64);
  EXPECT_EQ(homeless.Write("", ""), 0);
  // This status also covers null data in SetData and a null text pointer in ReadDescription, as
  // the later tests show.
  EXPECT_EQ(homeless.GetStatus(), CSaveSlot::kStatusNoBuffer);
  EXPECT_EQ(homeless.FolderHasEntries(), 0);
}

TEST_F(SaveSlotTest, DataLargerThanTheSlotIsRefused) {
  CSaveSlot slot(20480);
  std::vector<uint8_t> big(30000, 0xAB);
  // 30000 bytes do not fit in 20480, and the call refuses the whole block instead of copying the
  // part that would fit.
  EXPECT_EQ(slot.SetData(big.data(), 30000), 0);
  EXPECT_EQ(slot.GetStatus(), CSaveSlot::kStatusTooLarge);
  EXPECT_EQ(slot.GetBuffer()[0], 0);  // nothing copied

  // The shorter second block overlays the first: bytes 0 to 99 become 0x22 while bytes 100 to 199
  // keep 0x11. SetData does not clear the rest of the buffer.
  std::vector<uint8_t> first(200, 0x11), second(100, 0x22);
  EXPECT_EQ(slot.SetData(first.data(), 200), 1);
  EXPECT_EQ(slot.SetData(second.data(), 100), 1);
  EXPECT_EQ(slot.GetBuffer()[99], 0x22);
  EXPECT_EQ(slot.GetBuffer()[100], 0x11);  // only the first 100 bytes changed
  EXPECT_EQ(slot.Write("", ""), 1);
  EXPECT_EQ(Size(folder_ + "datasav0.bin"), 20480);
  std::vector<uint8_t> out(300, 0);
  slot.GetData(out.data(), 300);
  EXPECT_EQ(out[150], 0x11);
  EXPECT_EQ(slot.SetData(nullptr, 4), 0);
  EXPECT_EQ(slot.GetStatus(), CSaveSlot::kStatusNoBuffer);
}

TEST_F(SaveSlotTest, DescriptorTexts) {
  CSaveSlot slot(64);
  // 40 characters against a 32-byte time field, and 200 against a 128-byte description field. One
  // byte in each goes to the terminator, so 31 and 127 characters remain.
  const std::string time40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  const std::string description200(200, 'd');
  EXPECT_EQ(slot.Write(time40.c_str(), description200.c_str()), 1);
  EXPECT_EQ(std::string(slot.GetTimeText()), time40.substr(0, 31));
  EXPECT_EQ(std::string(slot.GetDescription()), description200.substr(0, 127));

  const std::string d = ReadFile(folder_ + "datadsc0.bin");
  ASSERT_EQ(d.size(), 160u);
  // In the file, the clock text overwrites the start of the time field: 24 characters, a newline
  // and a terminator fill bytes 0 to 25. The caller's text stays visible in bytes 26 to 30
  // ("qrstu"), and byte 31 ends the field.
  EXPECT_TRUE(LooksLikeClockText(d.substr(0, 24))) << d.substr(0, 24);
  EXPECT_EQ(d[24], '\n');
  EXPECT_EQ(d[25], '\0');
  EXPECT_EQ(d.substr(26, 5), time40.substr(26, 5));  // behind the clock text
  EXPECT_EQ(d[31], '\0');
  EXPECT_EQ(d.substr(32, 127), description200.substr(0, 127));
  EXPECT_EQ(d[159], '\0');

  char timeText[32], description[128];
  EXPECT_EQ(slot.ReadDescription(timeText, description), 1);
  EXPECT_EQ(std::string(description), description200.substr(0, 127));
  // Both output buffers are required; one null pointer makes the call fail even though the file is
  // readable.
  EXPECT_EQ(slot.ReadDescription(nullptr, description), 0);
  EXPECT_EQ(slot.GetStatus(), CSaveSlot::kStatusNoBuffer);

  // A descriptor without terminators is still read as terminated texts.
  WriteFile(folder_ + "datadsc0.bin", std::string(160, 'x'));
  EXPECT_EQ(slot.ReadDescription(timeText, description), 1);
  EXPECT_EQ(std::string(timeText), std::string(31, 'x'));
  EXPECT_EQ(std::string(description), std::string(127, 'x'));
}

TEST_F(SaveSlotTest, ReadingChecksTheWholeFile) {
  CSaveSlot slot(1024);
  std::vector<uint8_t> data(1024, 0x5A);
  ASSERT_EQ(slot.SetData(data.data(), 1024), 1);
  EXPECT_EQ(slot.ReadData(), 0);  // no file yet
  EXPECT_EQ(slot.GetStatus(), CSaveSlot::kStatusCannotRead);
  EXPECT_EQ(slot.GetBuffer()[0], 0x5A);  // unchanged
  char t[32], d[128];
  EXPECT_EQ(slot.ReadDescription(t, d), 0);
  EXPECT_EQ(slot.GetStatus(), CSaveSlot::kStatusCannotRead);

  // One size is too short and one is a single byte too long for the capacity of 1024. Both must
  // fail before the buffer is touched, so its first byte stays 0x5A and not 0x01.
  for (size_t bytes : {size_t(100), size_t(1025)}) {
    WriteFile(folder_ + "datasav0.bin", std::string(bytes, '\x01'));
    EXPECT_EQ(slot.ReadData(), 0) << bytes;
    EXPECT_EQ(slot.GetBuffer()[0], 0x5A) << bytes;
  }
  // The descriptor has the same exact-size rule: 100 bytes instead of 160 are refused.
  WriteFile(folder_ + "datadsc0.bin", std::string(100, 'x'));
  EXPECT_EQ(slot.ReadDescription(t, d), 0);

  WriteFile(folder_ + "datasav0.bin", std::string(1024, '\x01'));
  EXPECT_EQ(slot.ReadData(), 1);
  EXPECT_EQ(slot.GetStatus(), CSaveSlot::kStatusOk);
  EXPECT_EQ(slot.GetBuffer()[1023], 0x01);
}

TEST_F(SaveSlotTest, DeleteRemovesBothFilesOfTheSlotKind) {
  CSaveSlot slot(16);
  slot.SetReplay(1);
  slot.SetSlotNumber(2);
  ASSERT_EQ(slot.Write("", ""), 1);
  // This shares slot number 2 but belongs to the non-replay kind, so Delete on a replay slot must
  // leave its 10 bytes alone.
  WriteFile(folder_ + "datasav2.bin", "other kind");
  slot.Delete();
  EXPECT_EQ(slot.GetStatus(), 0);
  EXPECT_EQ(Size(folder_ + "rplysav2.bin"), -1);
  EXPECT_EQ(Size(folder_ + "rplydsc2.bin"), -1);
  EXPECT_EQ(Size(folder_ + "datasav2.bin"), 10);
  slot.Delete();  // nothing there: still no error
  EXPECT_EQ(slot.GetStatus(), 0);

  // An own folder, separator added.
  const std::string own = testenv::FreshDir("own");
  slot.SetFolder(own.c_str());
  ASSERT_EQ(slot.Write("", ""), 1);
  EXPECT_EQ(Size(own + "/rplysav2.bin"), 16);
}

TEST_F(SaveSlotTest, AWriterKilledBeforeTheRenameLeavesTheOldSlot) {
  {
    CSaveSlot slot(20480);
    const std::vector<uint8_t> old(20480, 0x0D);
    ASSERT_EQ(slot.SetData(old.data(), 20480), 1);
    ASSERT_EQ(slot.Write("", "old"), 1);
  }
  // The child works on a copy of this process's memory, so the hook it installs does not affect
  // the parent. The two share only the files in the folder.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The hook runs when the new content is about to be renamed into place. SIGKILL cannot be
    // caught, so no cleanup code runs, much as in a power cut or a forced kill.
    SetWholeFileBeforeRenameHook([](const char*) { raise(SIGKILL); });
    CSaveSlot slot(20480);
    const std::vector<uint8_t> fresh(20480, 0x0E);
    slot.SetData(fresh.data(), 20480);
    slot.Write("", "new");
    // Reached only if the hook did not fire. _exit leaves without running the test framework's
    // exit handlers in the child, and the WIFSIGNALED check below then fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(folder_ + "datasav0.bin"), std::string(20480, '\x0D'));
  CSaveSlot slot(20480);
  EXPECT_EQ(slot.ReadData(), 1);
  EXPECT_EQ(slot.GetBuffer()[0], 0x0D);
  char t[32], d[128];
  // The descriptor must match the old data too; a new text beside old bytes would describe the
  // wrong save.
  EXPECT_EQ(slot.ReadDescription(t, d), 1);
  EXPECT_STREQ(d, "old");
}

}  // namespace
