// Waves and wave dictionaries: growth, lookup, the ".dic" file and its damaged forms.
#include <gtest/gtest.h>

#include <string>

#include "audio/AudioTestSupport.h"
#include "audio/rw/RwaWave.h"
#include "core/CLogFile.h"
#include "core/PackTestFiles.h"

namespace {

// Takes wave dictionaries through growth, lookup and a write-and-read round trip, then gives the
// reader files with one part broken. Waves get in either by a direct Add or through LoadWave,
// which puts them into whichever dictionary is current. That current pointer outlives a single
// test, so the fixture clears it after each one, before the device goes down.
class WaveDictTest : public audiotest::BoundDeviceTest {
 protected:
  void TearDown() override {
    RwaWaveDict::SetCurrent(nullptr);
    BoundDeviceTest::TearDown();
  }
};

TEST_F(WaveDictTest, GrowsByDoublingAndFindsNamesExactly) {
  RwaWaveDict* dictionary = RwaWaveDict::Create();
  // Seventeen is the first count past 16 slots: capacity stays 16 for indexes 0 to 15 and becomes
  // 32 at index 16.
  for (int i = 0; i < 17; ++i) {
    auto* wave = new RwaOsWave;
    wave->SetName(("wave" + std::to_string(i)).c_str());
    dictionary->Add(wave);
    EXPECT_EQ(dictionary->GetCapacity(), i < 16 ? 16 : 32);
  }
  EXPECT_EQ(dictionary->GetCount(), 17);
  EXPECT_EQ(dictionary->FindWave("wave16"), dictionary->GetAt(16));
  EXPECT_EQ(dictionary->FindWave("Wave16"), nullptr);
  // This entry was added before the capacity changed, so it shows that early waves are still found
  // after growth.
  EXPECT_EQ(dictionary->FindWave("wave1"), dictionary->GetAt(1));

  // ForEach stops at the first call that hands back another wave.
  int calls = 0;
  // The callback captures nothing, so its counter has to travel through the data pointer.
  struct Ctx {
    int* calls;
  } ctx{&calls};
  dictionary->ForEach(
      [](RwaWave* w, void* data) -> RwaWave* {
        // Calls one and two return their own wave and the walk goes on; the third returns null,
        // leaving 14 of the 17 waves unvisited.
        return ++*static_cast<Ctx*>(data)->calls == 3 ? nullptr : w;
      },
      &ctx);
  EXPECT_EQ(calls, 3);
  dictionary->Release();
}

TEST_F(WaveDictTest, WritesAndReadsTheDictionaryFile) {
  // Empty: the count alone.
  RwaWaveDict* empty = RwaWaveDict::Create();
  const std::string emptyPath = Path("empty.dic");
  ASSERT_TRUE(WriteWaveDictionary(empty, emptyPath.c_str()));
  EXPECT_EQ(packtest::ReadText(emptyPath), std::string(4, '\0'));
  empty->Release();

  // Loaded waves join the current dictionary, with their samples.
  RwaWaveDict* dictionary = RwaWaveDict::Create();
  RwaWaveDict::SetCurrent(dictionary);
  // The two waves differ in 3D flag and length, so records swapped or misread would show in the
  // comparison below.
  RwaOsWave* hit = LoadWave("hit", 1, audiotest::Sine(300, 1001));
  RwaOsWave* click = LoadWave("click", 0, audiotest::Sine(900, 64));
  ASSERT_NE(hit, nullptr);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(dictionary->GetCount(), 2);
  // 1001 samples of two bytes each.
  EXPECT_EQ(hit->GetSamples().size(), 2002u);
  const std::string path = Path("waves2_win.dic");
  ASSERT_TRUE(WriteWaveDictionary(dictionary, path.c_str()));

  RwaWaveDict* read = RwaWaveDict::Create();
  ASSERT_TRUE(ReadWaveDictionary(read, path.c_str()));
  ASSERT_EQ(read->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const RwaWave* a = dictionary->GetAt(i);
    const RwaWave* b = read->GetAt(i);
    EXPECT_STREQ(b->GetName(), a->GetName());
    EXPECT_EQ(b->Is3D(), a->Is3D());
    EXPECT_EQ(b->GetSamples(), a->GetSamples());
    EXPECT_EQ(b->GetDeviceWave(), nullptr);  // no buffer from dictionary data here
  }
  // And a read dictionary writes the same file again.
  const std::string again = Path("again.dic");
  ASSERT_TRUE(WriteWaveDictionary(read, again.c_str()));
  // Comparing whole files also covers stored bytes that the getters above do not show.
  EXPECT_EQ(packtest::ReadText(again), packtest::ReadText(path));
  read->Release();

  // A missing file is skipped.
  EXPECT_FALSE(ReadWaveDictionary(dictionary, Path("none.dic").c_str()));
  hit->Release();
  click->Release();
  RwaWaveDict::DeleteCurrent();
  EXPECT_EQ(RwaWaveDict::GetCurrent(), nullptr);
}

TEST_F(WaveDictTest, DamagedFilesAreRefusedAndNamed) {
  std::string record;
  {
    RwaWaveDict* dictionary = RwaWaveDict::Create();
    auto* wave = new RwaOsWave;
    wave->SetName("w");
    dictionary->Add(wave);
    const std::string path = Path("one.dic");
    ASSERT_TRUE(WriteWaveDictionary(dictionary, path.c_str()));
    record = packtest::ReadText(path);
    dictionary->Release();
  }
  // The edits below index back from the end, so the record must be long enough first.
  ASSERT_GE(record.size(), 24u);
  std::string countTooBig = record;
  // The count now claims at least 127 waves where the file holds one.
  countTooBig[0] = '\x7f';
  std::string sizeTooBig = record;
  sizeTooBig[sizeTooBig.size() - 4] = '\x10';  // the empty wave's data size
  std::string negativeSize = record;
  // All bits set reads as -1 in a signed size, which a check for too large a value alone would let
  // through.
  negativeSize.replace(negativeSize.size() - 4, 4, "\xff\xff\xff\xff");
  // Leaves only two of the four bytes of the last size field.
  const std::string cut = record.substr(0, record.size() - 2);

  const std::string logPath = Path("dic.log");
  CLogFile log(logPath.c_str(), 0, true);
  CLogFile* saved = g_pLogFile;
  g_pLogFile = &log;
  for (const std::string& bytes : {countTooBig, sizeTooBig, negativeSize, cut}) {
    const std::string path = Path("bad.dic");
    packtest::WriteText(path, bytes);
    RwaWaveDict* dictionary = RwaWaveDict::Create();
    EXPECT_FALSE(ReadWaveDictionary(dictionary, path.c_str()));
    // Nothing may stay behind, even where the first wave's record is intact and only the count is
    // wrong.
    EXPECT_EQ(dictionary->GetCount(), 0);
    dictionary->Release();
  }
  // The log is a local object, so the global must be put back before it goes; the loop uses EXPECT
  // because a failed ASSERT would return past this line.
  g_pLogFile = saved;
  EXPECT_NE(packtest::ReadText(logPath).find("bad.dic"), std::string::npos);
}

}  // namespace
