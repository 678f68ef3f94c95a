// Voice infos and sound effects: the range rules of their attributes and script setters, the
// attribute block, and effects that play, vary and overlap through a voice info.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "core/PDataPaths.h"
#include "audio/PAudioMaster.h"
#include "audio/PSoundFX.h"
#include "audio/PVoiceInfo.h"
#include "audio/rw/RwaVirtualVoice.h"
#include "audio/rw/RwaWave.h"
#include "core/CLogFile.h"
#include "core/PArray.h"
#include "core/PackTestFiles.h"
#include "render/stream/PStream.h"
#include "engine/PNodeFactory.h"
#include "engine/PXMLDocument.h"
#include "registry/RegisterTypes.h"
#include "tools/wavegen/ContentWaves.h"

namespace {

// Four limits in the order the case tables spell them, distances first, so {10, 30, 0.9f, 1.1f}
// means 10 to 30 in distance and 0.9 to 1.1 in relative pitch.
struct Range {
  float minDistance, maxDistance, minPitch, maxPitch;
};

Range RangeOf(const PVoiceInfo& v) {
  return {v.GetMinDistance(), v.GetMaxDistance(), v.GetRelativeMinPitch(), v.GetRelativeMaxPitch()};
}

class VoiceInfoRulesTest : public ::testing::Test {
 protected:
  // The attribute, block and XML tests all work through registered types. SetUp runs once per
  // test, so the registration must bear being repeated within one process.
  void SetUp() override { RegisterAllTypes(); }
};

TEST_F(VoiceInfoRulesTest, AttributesKeepTheRangesValid) {
  struct Case {
    const char* name;
    float value;
    Range before, after;
  };
  // The limit just written wins and the other one gives way: a maximum of 5 on 10 to 30 yields 5
  // to 5, and a minimum of 40 yields 40 to 40. The minimum distance also has a floor, which turns
  // 0.05 into 0.1. The last row shows a write that crosses nothing and so leaves its partner
  // alone.
  const Case cases[] = {
      {"MaxDistance", 20, {10, 30, 1, 1}, {10, 20, 1, 1}},
      {"MaxDistance", 5, {10, 30, 1, 1}, {5, 5, 1, 1}},
      {"MaxDistance", 20, {30, 50, 1, 1}, {20, 20, 1, 1}},
      {"MinDistance", 40, {10, 30, 1, 1}, {40, 40, 1, 1}},
      {"MinDistance", 0.05f, {10, 30, 1, 1}, {0.1f, 30, 1, 1}},
      {"RelativeMinPitch", 1.2f, {30, 50, 0.9f, 1.1f}, {30, 50, 1.2f, 1.2f}},
      {"RelativeMaxPitch", 0.8f, {30, 50, 0.9f, 1.1f}, {30, 50, 0.8f, 0.8f}},
      {"RelativeMaxPitch", 1.3f, {30, 50, 0.9f, 1.1f}, {30, 50, 0.9f, 1.3f}},
  };
  PNodeFactory& factory = *GetNodeFactory();
  for (const Case& c : cases) {
    PVoiceInfo v;
    v.SetDistanceRange(c.before.minDistance, c.before.maxDistance);
    v.SetRelativePitchRange(c.before.minPitch, c.before.maxPitch);
    // The value is passed by address with no type given, so it has to be a float for these
    // attributes. The wave pool and name attributes further down take text instead.
    factory.SetAttribute(&v, c.name, &c.value);
    const Range got = RangeOf(v);
    EXPECT_FLOAT_EQ(got.minDistance, c.after.minDistance) << c.name << " " << c.value;
    EXPECT_FLOAT_EQ(got.maxDistance, c.after.maxDistance) << c.name << " " << c.value;
    EXPECT_FLOAT_EQ(got.minPitch, c.after.minPitch) << c.name << " " << c.value;
    EXPECT_FLOAT_EQ(got.maxPitch, c.after.maxPitch) << c.name << " " << c.value;
  }
  PVoiceInfo v;
  v.SetDistanceRange(0, 5);
  EXPECT_FLOAT_EQ(v.GetMinDistance(), 0.1f);
  EXPECT_FLOAT_EQ(v.GetMaxDistance(), 5.0f);
  // A pair given in the wrong order is neither swapped nor rejected. The maximum is raised to the
  // minimum, so 8 and 5 become 8 and 8.
  v.SetDistanceRange(8, 5);
  EXPECT_FLOAT_EQ(v.GetMinDistance(), 8.0f);
  EXPECT_FLOAT_EQ(v.GetMaxDistance(), 8.0f);
  // The script's maximum distance collapses onto any lower value.
  v.SetDistanceRange(10, 30);
  // This differs from the attribute of the same name, which leaves 10 to 30 at 10 to 20 for the
  // same value. Here the minimum jumps to 20 as well, and raising the maximum to 25 afterwards
  // does not bring the old minimum back.
  v.SetMaxDistance(20);
  EXPECT_FLOAT_EQ(v.GetMinDistance(), 20.0f);
  v.SetMaxDistance(25);
  EXPECT_FLOAT_EQ(v.GetMinDistance(), 20.0f);
  EXPECT_FLOAT_EQ(v.GetMaxDistance(), 25.0f);
  // The pool grows by name, and "Name" is the node's.
  factory.SetAttribute(&v, "WavePool", "a");
  factory.SetAttribute(&v, "WavePool", "b");
  // Index 1 exists, so "b" is overwritten. Index 2 equals the count, and writing there neither
  // appends nor fails, so the pool stays at two entries.
  v.SetWavePool(1, "c");
  v.SetWavePool(2, "ignored");
  ASSERT_EQ(v.GetWavePool().GetCount(), 2);
  EXPECT_EQ(v.GetWavePool()[1], "c");
  factory.SetAttribute(&v, "Name", "hit");
  EXPECT_STREQ(v.GetName(), "hit");
}

TEST_F(VoiceInfoRulesTest, TheBlockRestoresItsRangesWhateverTheNodeHeld) {
  PNodeFactory& factory = *GetNodeFactory();
  PVoiceInfo empty;
  PStream sizing;
  EXPECT_EQ(factory.GetAttributesSize(&empty, &sizing, PVoiceInfo::s_typeId), 28);

  PVoiceInfo v;
  v.SetDistanceRange(10, 30);
  v.SetRelativePitchRange(0.9f, 1.1f);
  v.SetVolume(0.5f);
  v.SetIsDreiD(1);
  v.GetWavePool().Add("hit01");
  v.GetWavePool().Add("hit02");
  // Each five-letter wave name adds 9 bytes, four more than its characters, on top of the 28 that
  // an empty pool takes.
  EXPECT_EQ(factory.GetAttributesSize(&v, &sizing, PVoiceInfo::s_typeId), 28 + 9 + 9);
  PStream out;
  out.OpenWriteMemory();
  factory.WriteAttributes(&out, &v, PVoiceInfo::s_typeId);
  // The first starting range lies wholly above the stored one and the second wholly below.
  // Whichever limit is restored first, one of the two cases makes it cross a limit the node still
  // holds: a maximum of 30 falls under 40, a minimum of 10 rises over 5.
  for (Range before : {Range{40, 50, 1.5f, 2.0f}, Range{1, 5, 0.1f, 0.2f}}) {
    PVoiceInfo read;
    read.SetDistanceRange(before.minDistance, before.maxDistance);
    read.SetRelativePitchRange(before.minPitch, before.maxPitch);
    // The old entry has to vanish. A read that appended to the pool would leave three waves with
    // this one in front.
    read.GetWavePool().Add("old");
    PStream in;
    in.OpenReadMemory(out.GetMemory().data, out.GetMemory().size);
    factory.ReadAttributes(&in, &read, PVoiceInfo::s_typeId);
    in.Close();
    const Range got = RangeOf(read);
    EXPECT_FLOAT_EQ(got.minDistance, 10.0f);
    EXPECT_FLOAT_EQ(got.maxDistance, 30.0f);
    EXPECT_FLOAT_EQ(got.minPitch, 0.9f);
    EXPECT_FLOAT_EQ(got.maxPitch, 1.1f);
    EXPECT_FLOAT_EQ(read.GetVolume(), 0.5f);
    EXPECT_EQ(read.GetIsDreiD(), 1);
    ASSERT_EQ(read.GetWavePool().GetCount(), 2);
    EXPECT_EQ(read.GetWavePool()[0], "hit01");
  }
  out.Close();
}

// The audio master over a fresh state, with the waves of these tests in its sound folder: the
// effects the voice infos ask for are its own.
class SoundFXTest : public audiotest::BoundDeviceTest {
 protected:
  // The wave files and the data root are in place before the master is initialised. The master is
  // shared by the whole process, so it is reset here as well as in TearDown, and no effects carry
  // over between tests.
  void SetUp() override {
    BoundDeviceTest::SetUp();
    std::filesystem::create_directories(m_dir + "/sounds");
    for (const char* name : {"hit01", "hit02"}) {
      audiotest::WriteBytes(m_dir + "/sounds/" + name + ".wav",
                            audiotest::MonoWave(audiotest::Sine(440, 22050)));
    }
    SetDataRootPath((m_dir + "/").c_str());
    m_master->Reset();
    m_master->Init();
    m_info.SetName("hit");
    m_info.GetWavePool().Add("hit01");
    m_info.GetWavePool().Add("hit02");
    m_info.SetIsDreiD(1);
    m_info.SetDistanceRange(5, 60);
    // Half gain makes the global factor visible in every volume the tests expect. Gain and
    // listener position are global too, so they are set anew for each test.
    SetGlobalEffectGain(0.5f);
    RwaListener::SetPosition({0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    m_master->Reset();
    SetDataRootPath(nullptr);
    BoundDeviceTest::TearDown();
  }

  PAudioMaster* m_master = GetAudioMaster();
  PVoiceInfo m_info;
};

TEST_F(SoundFXTest, EffectsTakeTheirDefinitionAndTheGlobalGains) {
  m_info.SetVolume(3.0f);
  m_info.CreateSoundFXs();
  ASSERT_EQ(m_info.GetSoundFXCount(), 2);
  // Effects are grouped by pool index, so entry 1 holds the effect made for the second wave.
  PSoundFX* effect = m_info.GetWaveSoundFXs(1)[0];
  EXPECT_EQ(effect->GetName(), "hit02");
  EXPECT_EQ(effect->Is3D(), 1);
  EXPECT_FLOAT_EQ(effect->GetVoice()->GetVolume(), 1.0f);  // 3.0 x 0.5, clamped
  EXPECT_FLOAT_EQ(effect->GetMaxDistance(), 60.0f);
  EXPECT_EQ(effect->Describe(), "PSoundFX wavFile 'hit02' voiceInfo 'hit'.");
  effect->SetMuted(1);
  EXPECT_EQ(effect->GetVoice()->GetVolume(), 0.0f);
  effect->SetMuted(0);
  // The global pitch factor is followed unless switched off.
  SetGlobalPitchFactor(0.5f);
  effect->ApplyPitch();
  EXPECT_FLOAT_EQ(effect->GetVoice()->GetPitch(), 0.5f);
  // Switching the factor off reaches the voice at once, without another ApplyPitch call, and the
  // pitch returns from 0.5 to 1.0.
  effect->SetFollowGlobalPitch(0);
  EXPECT_FLOAT_EQ(effect->GetVoice()->GetPitch(), 1.0f);
  // Pushing a changed definition into its effects.
  m_info.SetVolume(0.4f);
  m_info.SetDistanceRange(2, 9);
  // The new volume passes through the global gain again: 0.4 x 0.5 gives 0.2.
  m_info.UpdateSounds();
  EXPECT_FLOAT_EQ(effect->GetVoice()->GetVolume(), 0.2f);
  EXPECT_FLOAT_EQ(effect->GetMinDistance(), 2.0f);
  EXPECT_FLOAT_EQ(effect->GetMaxDistance(), 9.0f);
}

TEST_F(SoundFXTest, PlayRequestsFollowTheKindOfEffect) {
  PSoundFX* shot = m_master->CreateSoundFX("hit01", 1, 0);
  PSoundFX* loop = m_master->CreateSoundFX("hit02", 1, 0);
  loop->SetLoop(1);
  // With the effect gain at 0 a request does nothing at all.
  SetGlobalEffectGain(0.0f);
  // The request is dropped, not kept for later: GetPlay stays 0, and the effect needs a fresh
  // SetPlay once the gain is back.
  shot->SetPlay(1);
  EXPECT_FALSE(shot->IsPlaying());
  EXPECT_EQ(shot->GetPlay(), 0);
  SetGlobalEffectGain(0.5f);
  shot->SetPlay(1);
  loop->SetPlay(1);
  // The device is checked only after a selection has been requested and the virtual voices have
  // been updated, since starting an effect and giving it a device voice are separate steps.
  RequestVoiceSelection();
  UpdateVirtualVoices();
  EXPECT_TRUE(shot->GetVoice()->IsDeviceSounding());
  shot->SetPlay(0);  // a one-shot plays to its end
  loop->SetPlay(0);
  EXPECT_TRUE(shot->IsPlaying());
  EXPECT_FALSE(loop->IsPlaying());

  // A pitch range gives every start a new pitch; a single value never changes it.
  shot->SetRelativePitchRange(0.9f, 1.1f);
  std::vector<float> pitches;
  for (int i = 0; i < 6; ++i) {
    shot->SetPlay(1);
    pitches.push_back(shot->GetPitch());
    EXPECT_GE(shot->GetPitch(), 0.9f);
    EXPECT_LT(shot->GetPitch(), 1.1f);
  }
  // std::unique drops only neighbouring duplicates, hence the sort. More than one value must
  // remain of the six, which tolerates chance repeats but not a constant pitch.
  std::sort(pitches.begin(), pitches.end());
  EXPECT_GT(std::unique(pitches.begin(), pitches.end()) - pitches.begin(), 1);
  shot->SetRelativePitchRange(1.0f, 1.0f);
  for (int i = 0; i < 3; ++i) {
    shot->SetPlay(1);
    // The comparison is exact on purpose: equal limits must give 1.0 itself, with no rounding from
    // a random draw.
    EXPECT_EQ(shot->GetPitch(), 1.0f);
  }
}

TEST_F(SoundFXTest, RandomSoundsOverlapOnNewEffectsAndEmptyPoolsPlayNothing) {
  m_info.CreateSoundFXs();
  // Two calls use up both idle effects, one for each wave, so a random pick must pass over an
  // effect that is already playing.
  m_info.PlayRandomSound();
  m_info.PlayRandomSound();
  EXPECT_EQ(m_info.GetSoundFXCount(), 2);
  // Both playing: one more effect, playing too.
  m_info.PlayRandomSound();
  ASSERT_EQ(m_info.GetSoundFXCount(), 3);
  // The added effect is known to the master as well as to the voice info, so both counts go from 2
  // to 3.
  ASSERT_EQ(m_master->GetSoundFXCount(), 3);
  for (int wave = 0; wave < 2; ++wave) {
    for (PSoundFX* effect : m_info.GetWaveSoundFXs(wave)) {
      EXPECT_TRUE(effect->IsPlaying()) << effect->GetName().c_str();
    }
  }
  EXPECT_EQ(m_info.GetFreeSoundFX(0), nullptr);

  const std::string logPath = Path("fx.log");
  CLogFile log(logPath.c_str(), 1, true);
  CLogFile* saved = g_pLogFile;
  // The global log pointer now refers to a local object, so it has to be put back before this
  // function ends.
  g_pLogFile = &log;
  PVoiceInfo none;
  none.SetName("silence");
  none.PlayRandomSound();
  EXPECT_EQ(none.GetRandomWaveName(), "");
  // An effect whose wave is not in the pool is listed but under no pool entry.
  PSoundFX* stray = m_master->CreateSoundFX("hit01", 0, 0);
  none.AddSoundFX(stray);
  EXPECT_EQ(none.GetSoundFXCount(), 1);
  EXPECT_TRUE(none.GetWaveSoundFXs(0).empty());
  // Removing an effect only takes it off the list. The master still counts it, which gives 4:
  // three from the pool and this one.
  none.RemoveSoundFX(stray);
  g_pLogFile = saved;
  EXPECT_EQ(m_master->GetSoundFXCount(), 4);
  const std::string text = packtest::ReadText(logPath);
  EXPECT_NE(text.find("silence has no waves"), std::string::npos) << text;
  EXPECT_NE(text.find("hit01 is not in its pool"), std::string::npos) << text;

  // Releasing an effect takes it out of its voice info.
  PSoundFX* first = m_info.GetWaveSoundFXs(0)[0];
  // Release works from the effect's side, and the voice info's count drops from 3 to 2 without a
  // RemoveSoundFX call.
  first->Release();
  EXPECT_EQ(m_info.GetSoundFXCount(), 2);
}

}  // namespace

namespace {

// The bundled definitions: every sound the menus name is there, and every pool names a wave
// the content tool makes.
TEST_F(VoiceInfoRulesTest, BundledVoiceInfosNameBundledWaves) {
  const std::string text =
      packtest::ReadText(std::string(KORVANTA_CONTENT_DIR) + "/media/config/VoiceInfos.xml");
  PXMLDocument document;
  ASSERT_TRUE(document.Parse(text.c_str(), int(text.size()), "VoiceInfos.xml"));
  PArray<PNode> nodes;
  document.ReadNodeList(nodes);
  std::set<std::string> waves;
  for (const SContentWave& wave : ContentWaves()) {
    waves.insert(wave.name);
  }
  std::map<std::string, PVoiceInfo*> infos;
  for (int i = 0; i < nodes.GetCount(); ++i) {
    // The parsed list holds plain nodes, so the cast also proves that the file contains nothing
    // but voice infos.
    auto* info = dynamic_cast<PVoiceInfo*>(nodes.GetAt(i));
    ASSERT_NE(info, nullptr);
    // The map borrows its pointers from the node list. If a name occurs twice, the later
    // definition replaces the earlier one here.
    infos[info->GetName()] = info;
    ASSERT_GT(info->GetWavePool().GetCount(), 0) << info->GetName();
    for (int w = 0; w < info->GetWavePool().GetCount(); ++w) {
      EXPECT_EQ(waves.count(info->GetWavePool()[w].c_str()), 1u) << info->GetName();
    }
  }
  for (const char* name : {"uiHighlightButton", "uiMoveSlider", "uiClickButton", "uiNewScreen"}) {
    // The count must be asserted first, because operator[] on a missing name would insert a null
    // pointer that the next line follows.
    ASSERT_EQ(infos.count(name), 1u) << name;
    EXPECT_EQ(infos[name]->GetIsDreiD(), 0) << name;
  }
  ASSERT_EQ(infos.count("hit"), 1u);
  const Range hit = RangeOf(*infos["hit"]);
  EXPECT_EQ(infos["hit"]->GetIsDreiD(), 1);
  EXPECT_FLOAT_EQ(hit.minDistance, 10.0f);
  EXPECT_FLOAT_EQ(hit.maxDistance, 120.0f);
  EXPECT_FLOAT_EQ(hit.minPitch, 0.9f);
  EXPECT_FLOAT_EQ(hit.maxPitch, 1.1f);
  EXPECT_EQ(infos.count("explosion"), 1u);
  // The map still points at these nodes, so they are deleted only after the last look-up.
  nodes.DeleteAll();
}

}  // namespace
