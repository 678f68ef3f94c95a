// The content updater over a data root of its own: each descriptor's check (not found, up to
// date, a wrong digest, a size that differs, a path that leaves the root, a damaged tail), the
// lines the level location lists, the dialog's answers and the download's time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTypesOnce.h"
#include "core/PDataPaths.h"
#include "core/PMd5.h"
#include "core/PackTestFiles.h"
#include "game/campaign/PUpdater.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace updatertest {

// Lowercase hex of the bytes' MD5, the form in which the tests write and compare file hashes.
std::string Md5Hex(const std::string& bytes) {
  MD5 digest;
  digest.Update(bytes.data(), bytes.size());
  digest.Final();
  std::string hex;
  // Two digits and the terminating null. "%02x" keeps a leading zero, so byte 10 becomes "0a" and
  // each byte takes exactly two characters.
  char two[3];
  for (int i = 0; i < MD5::kDigestSize; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest.Digest()[i]);
    hex += two;
  }
  return hex;
}

// Points the global data root at the test's own folder and puts it back afterwards, so relative
// paths such as "media/a.txt" resolve there.
class UpdaterTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    RegisterGameTypesOnce();
    // Must be read before the next call replaces it, as TearDown restores from this copy.
    previousRoot = GetDataRootPath();
    SetDataRootPath((m_dir + "/").c_str());
    // Each test starts with this one file, whose size and digest are computed from kA.
    packtest::WriteText(Path("media/a.txt"), kA);
  }
  void TearDown() override {
    SetDataRootPath(previousRoot.c_str());
    // The installed callback writes through a pointer to a test's local counter, which is gone by
    // now, so it must not stay installed.
    PUpdaterLevelLocation::SetStartGame(nullptr);
  }
  // The size is a byte count here, whatever the setter's name says: a descriptor made with 7 is
  // listed as "7B". The caller owns the result.
  static PContentDescriptor* Descriptor(const char* path, int size, const std::string& hash) {
    auto* d = PContentDescriptor::CreateNamed(path);
    d->SetDestinationPath(path);
    d->SetFileSizeKB(size);
    d->SetFileHash(hash.c_str());
    return d;
  }
  // The descriptors file as the build writes it.
  void WriteDescriptors(const std::vector<PContentDescriptor*>& list) {
    // Values go in without escaping, so names, paths and hashes must not contain markup
    // characters.
    std::string xml = "<ContentDescriptors>";
    for (PContentDescriptor* d : list) {
      xml += "<node name=\"" + std::string(d->GetName()) +
             "\" type=\"ContentDescriptor\"><FileSizeKB>" + std::to_string(d->GetFileSizeKB()) +
             "</FileSizeKB><DestinationPath>" + d->GetDestinationPath() +
             "</DestinationPath><FileID>1</FileID><FileHash>" + d->GetFileHash() +
             "</FileHash></node>";
      // Takes over the descriptors: each is deleted once its fields are in the text, so callers
      // can pass fresh ones inline and must not use them later.
      delete d;
    }
    packtest::WriteText(Path(PUpdaterLevelLocation::kDescriptorsFile),
                        xml + "</ContentDescriptors>");
  }

  // 18 bytes long; the expected sizes follow from it.
  static constexpr const char* kA = "the city's content";
  std::string previousRoot;
};

TEST_F(UpdaterTest, EachDescriptorIsFoundSizedAndHashedAsItStands) {
  const std::string a = kA;
  // Longer than eleven blocks of 512 KB, with a tail that differs from what was described.
  std::string big(11 * 524288 + 100, 'x');
  // Hashed before the last byte changes. The size stays at 5767268 bytes, so only a digest that
  // covers the final 100 bytes, after the eleven full blocks, can tell the difference.
  const std::string described = Md5Hex(big);
  big.back() = 'y';
  packtest::WriteText(Path("media/big.bin"), big);
  const struct {
    const char* path;
    int size;
    std::string hash;
    bool found, matches;
    std::string computed;
  } cases[] = {
      {"media/a.txt", int(a.size()), Md5Hex(a), true, true, Md5Hex(a)},
      {"media/a.txt", int(a.size()), std::string(32, '0'), true, false, Md5Hex(a)},
      {"media/a.txt", int(a.size()) + 1, Md5Hex(a), true, false, ""},  // not hashed
      {"media/none.txt", 5, Md5Hex(a), false, false, ""},
      {"../outside.txt", 5, Md5Hex(a), false, false, ""},
      {"media/big.bin", int(big.size()), described, true, false, Md5Hex(big)},
  };
  // The file exists and has the 5 bytes its row gives, so "not found" must come from the path
  // leaving the root and not from a missing file or a wrong size.
  packtest::WriteText(m_dir + "/../outside.txt", "12345");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PContentDescriptor* d = Descriptor(c.path, c.size, c.hash);
    d->Check();
    EXPECT_TRUE(d->IsChecked());
    EXPECT_EQ(d->IsFound(), c.found);
    EXPECT_EQ(d->IsMatching(), c.matches);
    // An empty digest shows that the file was not hashed, which separates a size mismatch from a
    // digest mismatch where both are found but not matching.
    EXPECT_EQ(std::string(d->GetComputedHash()), c.computed);
    delete d;
  }
  // Hashing a file that cannot be opened gives an empty string.
  EXPECT_EQ(std::string(HashContentFile(Path("media/none.txt").c_str()).c_str()), "");
}

// One report a frame: not found, up to date, and a wrong digest with both digests; then the
// question, whose "yes" ends in the error dialog without a connection; "retry" checks again.
TEST_F(UpdaterTest, TheLocationListsEachFileAndAsksAboutTheMissingOnes) {
  const std::string a = kA;
  WriteDescriptors({Descriptor("media/none.txt", 7, Md5Hex(a)),
                    Descriptor("media/a.txt", int(a.size()), Md5Hex(a)),
                    Descriptor("media/b.txt", int(a.size()), std::string(32, 'f'))});
  // Same size as its descriptor says, so the check gets past the size and fails on the digest.
  packtest::WriteText(Path("media/b.txt"), kA);
  int started = 0;
  // A plain function pointer cannot capture a local, so the callback reaches the counter through
  // this static. It is set again on each run because the initialiser runs only once.
  static int* s_started = nullptr;
  s_started = &started;
  PUpdaterLevelLocation::SetStartGame(+[] { ++*s_started; });
  PUpdaterLevelLocation location;
  auto* menu = PUpdaterMenu::CreateNamed("updaterMenu");
  // The menu has to be attached before PostInitOnce for the lines of the whole run to land in it.
  location.AddMenuCharacter(menu);
  location.SetNodeState(PNode::kInitialized);
  location.PostInitOnce(nullptr);
  ASSERT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_CHECKING);
  // Three descriptors at one a frame take three frames; the fourth goes past the last report, and
  // the prompt must still be there.
  for (int frame = 0; frame < 4; ++frame) {
    location.FrameMove(0.1f);
  }
  EXPECT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_USER_START_PROMPT);
  const PStringArray& lines = menu->GetLines();
  std::string all;
  for (int i = 0; i < lines.GetCount(); ++i) {
    // The line ends let the searches below match up to the end of a line, as in "7B\n".
    all += std::string(lines[i].c_str()) + "\n";
  }
  EXPECT_NE(all.find("Loaded 3 content descriptors\n"), std::string::npos) << all;
  EXPECT_NE(all.find("media/none.txt: 7B\n"), std::string::npos) << all;
  const size_t missing = all.find("/global/updater/fileNotExist");
  const size_t upToDate = all.find("/global/updater/fileUpToDate");
  const size_t wrong = all.find("/global/updater/fileWrongHash");
  EXPECT_NE(missing, std::string::npos) << all;
  EXPECT_LT(missing, upToDate) << "one report a frame, in order";
  EXPECT_LT(upToDate, wrong);
  EXPECT_NE(all.find("/global/updater/fileExpectedHash"), std::string::npos);
  EXPECT_NE(all.find("/global/updater/fileFoundHash"), std::string::npos);
  EXPECT_EQ(location.GetPendingCount(), 2) << "the missing file and the wrong one";
  // 7 for the missing file plus 18 for the wrong one gives 25; the file that is up to date adds
  // nothing.
  EXPECT_FLOAT_EQ(location.GetDownloadSize(), 7.0f + float(a.size()));
  // With files pending, the game must not start before the user answers.
  EXPECT_EQ(started, 0);
  location.EventIn("startDownload", nullptr);
  EXPECT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_ERROR)
      << "no connection: the error dialog, not a wait without end";
  location.EventIn("retry", nullptr);
  EXPECT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_ERROR);
  // The game can still be started from the error dialog, and the count shows it started just once.
  location.EventIn("playGame", nullptr);
  EXPECT_EQ(started, 1);
}

// Everything up to date: the game starts; a download that stalls restarts the check at 60 s.
TEST_F(UpdaterTest, UpToDateStartsTheGameAndAStalledDownloadChecksAgain) {
  const std::string a = kA;
  WriteDescriptors({Descriptor("media/a.txt", int(a.size()), Md5Hex(a))});
  int started = 0;
  static int* s_started = nullptr;
  s_started = &started;
  PUpdaterLevelLocation::SetStartGame(+[] { ++*s_started; });
  PUpdaterLevelLocation location;
  auto* menu = PUpdaterMenu::CreateNamed("updaterMenu");
  location.AddMenuCharacter(menu);
  location.SetNodeState(PNode::kInitialized);
  location.PostInitOnce(nullptr);
  // With a single descriptor one frame finishes the check, and with nothing pending the game
  // starts without a question.
  location.FrameMove(0.1f);
  EXPECT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_FINISHED);
  EXPECT_EQ(started, 1);
  // This event enters the downloading state directly, with no data arriving, which gives the stall
  // to be timed.
  location.EventIn("startDL", nullptr);
  ASSERT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_DOWNLOADING);
  // Whole seconds add up exactly in a float, so the timer carries no rounding error. Sixty frames
  // still leave it downloading; the sixty-first ends the wait.
  for (int s = 0; s < 60; ++s) {
    location.FrameMove(1.0f);
  }
  EXPECT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_DOWNLOADING);
  location.FrameMove(1.0f);
  EXPECT_EQ(location.GetStateIndex(), PUpdaterLevelLocation::UPDATER_CHECKING)
      << "timed out: checked again";
  // Back at zero, so that a later download gets its full time.
  EXPECT_FLOAT_EQ(location.GetDownloadTimer(), 0.0f);
  const PStringArray& lines = menu->GetLines();
  // Read from the end: the time-out is reported first, then the new check announces itself.
  EXPECT_STREQ(lines[lines.GetCount() - 1].c_str(), "/global/updater/checkingFiles");
  EXPECT_STREQ(lines[lines.GetCount() - 2].c_str(), "/global/updater/timeout");
}

}  // namespace updatertest
