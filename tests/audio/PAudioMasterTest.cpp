// The audio master and its streams: a stream playing the generated track through the media
// player into the loopback device, the stream's states and queued tracks, the master's
// gains, mute, ambient locations, effects and voice infos.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/PAudioMaster.h"
#include "audio/PAudioStream.h"
#include "audio/PSoundFX.h"
#include "audio/PVoiceInfo.h"
#include "audio/rw/RwaVirtualVoice.h"
#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "engine/IScriptHost.h"
#include "engine/LogCapture.h"
#include "engine/PSettings.h"
#include "platform/media/MediaTestSupport.h"
#include "services/media/CWMFile.h"
#include "services/media/MediaNames.h"
#include "support/ScopedPack.h"
#include "tools/mediagen/ContentMedia.h"

namespace {

using S = PPCAudioStream;

// A data root with the generated track as sounds/track1.wma and sounds/000.wma, read through
// the pack, on the test clock and a loopback output.
class AudioStreamTest : public testenv::PackFolderTest {
 protected:
  // The same track is stored under two names because PlayFile looks for a named file, while
  // PlayTrackNumber(0) looks for sounds/000. InitOnce runs before the player is handed over. Both
  // folder settings are process-wide and need the trailing slash, since names are appended to
  // them.
  void SetUp() override {
    ASSERT_TRUE(m_audio.Ok());
    mediatest::WriteTrack(m_dir + "/sounds", "track1.wma");
    mediatest::WriteTrack(m_dir + "/sounds", "000.wma");
    SetDataRootPath((m_dir + "/").c_str());
    SetMediaFolder((m_dir + "/").c_str());
    m_stream.InitOnce(nullptr);
    m_stream.SetMediaPlayer(&m_player);
  }
  // Closes the player while its clock and output still exist, then clears the process-wide folders
  // so that the next test does not inherit this test's folder.
  void TearDown() override {
    m_player.Close();
    SetMediaFolder(nullptr);
    SetDataRootPath(nullptr);
  }
  // Steps until the state is reached (the player's opening finished before each step).
  int StepUntil(int state, int limit = 20) {
    int steps = 0;
    while (m_stream.GetStateIndex() != state && steps < limit) {
      // Opening does not run in step with the stream; waiting for it here keeps the step count the
      // same on slow and fast machines.
      m_player.WaitForOpening();
      m_stream.FrameMove(0.1f);
      ++steps;
    }
    return steps;
  }
  // Mixes the output while the clock moves; the loudest sample.
  float RenderPeak(int blocks) {
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i) {
      std::vector<float> out;
      m_audio.Render(1024, &out);
      for (float v : out) {
        peak = std::max(peak, std::fabs(v));
      }
      // Moves the clock by the playing time of the 1024 frames just mixed, in units of 100 ns (ten
      // million to the second), so sound and clock stay together.
      m_clock.Advance(1024 * 10000000LL / kContentTrackRate);
      m_clock.Settle();
    }
    return peak;
  }

  // The order matters: members are destroyed in reverse, so the stream goes before its player, and
  // the player before the clock and the output it uses.
  mediatest::LoopbackAudio m_audio;
  mediatest::TestClock m_clock;
  CWMFile m_player{0};
  S m_stream;
};

TEST_F(AudioStreamTest, PlayFileOpensTheTrackAndSoundsThroughTheOutput) {
  EXPECT_STREQ(m_stream.GetStreamStatusName(), "FillMeOut");
  EXPECT_EQ(m_stream.GetStateIndex(), S::NOMEDIA);
  m_stream.SetGain(1.0f);
  // The folder in the request is dropped and replaced: "music/track1" becomes "sounds/track1", and
  // the platform path adds the data root and ".wma".
  m_stream.PlayFile("music/track1");
  EXPECT_STREQ(m_stream.GetQueuedName(), "sounds/track1");
  EXPECT_STREQ(m_stream.GetMediaFileName(), "sounds/track1");
  EXPECT_EQ(m_stream.GetWantedState(), S::PLAY);
  EXPECT_EQ(std::string(m_stream.GetCurrentMediaPlatformSpecificFilePath()),
            m_dir + "/sounds/track1.wma");
  m_player.WaitForOpening();
  ASSERT_TRUE(m_player.IsOpen());
  // The player reports its file name with backslashes, unlike the path the stream built.
  EXPECT_TRUE(std::string(m_player.GetFileName()).ends_with("\\sounds\\track1.wma"));

  // Fading off: FADEIN lasts exactly one step.
  StepUntil(S::FADEIN);
  ASSERT_EQ(m_stream.GetStateIndex(), S::FADEIN);
  // One step is enough to leave FADEIN, because fading has not been switched on.
  m_stream.FrameMove(0.1f);
  EXPECT_EQ(m_stream.GetStateIndex(), S::PLAY);
  EXPECT_EQ(m_stream.IsMediaRunning(), 1);
  EXPECT_GT(RenderPeak(10), 0.05f);

  // Out-of-range gains clamp; 0 silences the player completely.
  m_stream.SetGain(2.0f);
  EXPECT_FLOAT_EQ(m_stream.GetGain(), 1.0f);
  EXPECT_EQ(m_player.GetAudioVolume(), 0);
  m_stream.SetGain(0.0f);
  EXPECT_EQ(m_player.GetAudioVolume(), -10000);
}

TEST_F(AudioStreamTest, ATrackNameThatLeavesTheDataFolderOpensNothing) {
  // The second name climbs out from behind an ordinary folder, so a check of the beginning of the
  // name alone would miss it.
  for (const char* name : {"..\\..\\..\\escape", "music/..\\..\\..\\escape"}) {
    SCOPED_TRACE(name);
    // A refused name is logged once; forgetting earlier refusals lets each pass produce its own
    // line.
    ForgetRefusedContentNames();
    LogCapture log;
    m_stream.PlayFile(name);
    // The refused name leaves an empty path, and the player is not even asked to open.
    EXPECT_STREQ(m_stream.GetCurrentMediaPlatformSpecificFilePath(), "");
    EXPECT_TRUE(log.Contains("escape.wma' asked for by the game leaves the data folder"))
        << log.Text();
    EXPECT_FALSE(m_player.IsOpening());
    EXPECT_FALSE(m_player.IsOpen());
  }
}

TEST_F(AudioStreamTest, FadesTimeOneSecondAndPauseHoldsThePlayer) {
  m_stream.SetFading(1);
  m_stream.PlayFile("track1");
  StepUntil(S::FADEIN);
  int steps = 0;
  // The bound of 30 keeps a fade that does not end from hanging the test.
  while (m_stream.GetStateIndex() == S::FADEIN && steps < 30) {
    m_stream.FrameMove(0.25f);
    ++steps;
  }
  // 0.25 is exact in binary, so four steps make exactly 1.0, which has not yet passed the limit;
  // the fifth makes 1.25.
  EXPECT_EQ(steps, 5);  // the timer passes 1 s on the fifth step of 0.25 s
  EXPECT_EQ(m_stream.GetStateIndex(), S::PLAY);

  // Pause and resume each get a step before the player is checked, as FrameMove is where the
  // stream drives its player.
  m_stream.SetPause(1);
  m_stream.FrameMove(0.1f);
  EXPECT_TRUE(m_player.IsPaused());
  EXPECT_EQ(m_stream.GetPlayerRequest(), S::kPause);
  m_stream.SetPause(0);
  m_stream.FrameMove(0.1f);
  EXPECT_EQ(m_stream.IsMediaRunning(), 1);
  EXPECT_EQ(m_stream.GetStateIndex(), S::PLAY);
}

TEST_F(AudioStreamTest, PlayAfterACloseReopensTheFile) {
  m_stream.PlayFile("track1");
  StepUntil(S::PLAY);
  // Closes the player and returns the stream to NOMEDIA without a FrameMove from the test.
  m_stream.StopAndWaitUntilStopped();
  EXPECT_FALSE(m_player.IsOpen());
  EXPECT_EQ(m_stream.GetStateIndex(), S::NOMEDIA);
  // The remembered path has to go with the close; otherwise it would name a file the player no
  // longer holds.
  EXPECT_STREQ(m_stream.GetLastOpenedPath(), "");

  m_stream.Play();
  // Fewer than 20 steps proves that PLAY was reached and the loop did not just run into its limit.
  EXPECT_LT(StepUntil(S::PLAY), 20);
  EXPECT_EQ(m_stream.IsMediaRunning(), 1);
}

TEST_F(AudioStreamTest, AQueuedTrackStartsOnceThePlayerClosed) {
  m_stream.PlayFile("track1");
  StepUntil(S::PLAY);
  // While one track plays, another is not opened directly: the number is queued and the stream is
  // asked to stop first.
  m_stream.PlayTrackNumber(0);
  EXPECT_EQ(m_stream.GetWantedState(), S::STOP);
  EXPECT_EQ(m_stream.GetQueuedTrack(), 0);
  // Passing through STOP first matters, since the stream is still in PLAY for the old track and
  // the next StepUntil would return at once.
  StepUntil(S::STOP);
  EXPECT_LT(StepUntil(S::PLAY), 20);
  // -1 means that no track number is waiting; starting the track used up the queued 0.
  EXPECT_EQ(m_stream.GetQueuedTrack(), -1);
  // A track number becomes a file name of three digits, so 0 plays sounds/000.
  EXPECT_STREQ(m_stream.GetMediaFileName(), "sounds/000");
  EXPECT_TRUE(std::string(m_player.GetFileName()).ends_with("\\sounds\\000.wma"));
  EXPECT_EQ(m_stream.IsMediaRunning(), 1);
}

TEST_F(AudioStreamTest, AMissingFileWaitsInBuffer) {
  m_stream.PlayFile("nothing");
  // All 10 steps are used up here; the stream neither reaches PLAY nor falls back to NOMEDIA.
  StepUntil(S::PLAY, 10);
  EXPECT_EQ(m_stream.GetStateIndex(), S::BUFFER);
  EXPECT_FALSE(m_player.IsOpen());
}

// An empty pool answers null. With two files the third request wraps round to the first, and an
// unknown name has index -1.
TEST(MusicPoolTest, CyclesItsFilesAndRoundTripsThem) {
  PMusicPool pool;
  EXPECT_EQ(pool.GetNextFile(), nullptr);
  pool.AddFile("a");
  pool.AddFile("b");
  EXPECT_STREQ(pool.GetNextFile(), "a");
  EXPECT_STREQ(pool.GetNextFile(), "b");
  EXPECT_STREQ(pool.GetNextFile(), "a");
  EXPECT_EQ(pool.IndexOfFile("b"), 1);
  EXPECT_EQ(pool.IndexOfFile("c"), -1);
}

// The master over a fresh state, with its two streams (players of their own) and a loopback
// sound device for the effects.
class AudioMasterTest : public audiotest::BoundDeviceTest {
 protected:
  // The master is one object for the whole process, so Reset clears what an earlier test left
  // before Init builds the streams. The base goes first, because effects need a bound sound
  // device.
  void SetUp() override {
    BoundDeviceTest::SetUp();
    std::filesystem::create_directories(m_dir + "/sounds");
    SetDataRootPath((m_dir + "/").c_str());
    SetMediaFolder((m_dir + "/").c_str());
    m_master->Reset();
    m_master->Init();
  }
  // Undoes SetUp in reverse: the master lets go of its effects and waves while the device is still
  // bound, and the base unbinds it last.
  void TearDown() override {
    m_master->Reset();
    SetMediaFolder(nullptr);
    SetDataRootPath(nullptr);
    BoundDeviceTest::TearDown();
  }
  PPCAudioStream& Ambient() { return *static_cast<PPCAudioStream*>(m_master->GetAmbientStream()); }
  // The master takes the info over and drops it on a level unload or reload, so callers must not
  // delete the returned pointer.
  PVoiceInfo* AddInfo(const char* name, std::initializer_list<const char*> waves) {
    auto* info = new PVoiceInfo;
    info->SetName(name);
    for (const char* w : waves) {
      info->GetWavePool().Add(w);
    }
    m_master->AddVoiceInfo(info);
    return info;
  }

  PAudioMaster* m_master = GetAudioMaster();
};

TEST_F(AudioMasterTest, StreamsGainsAndMute) {
  ASSERT_NE(m_master->GetMusicStream(), nullptr);
  EXPECT_STREQ(m_master->GetMusicStream()->GetName(), "MusicStream");
  EXPECT_STREQ(m_master->GetAmbientStream()->GetName(), "AmbientStream");
  PBaseArray<PNode>& streams = m_master->GetAudioStreams();
  ASSERT_EQ(streams.GetCount(), 2);
  EXPECT_EQ(streams[0], m_master->GetMusicStream());
  EXPECT_EQ(&m_master->GetAudioStreams(), &streams);  // one shared list

  // The value is clamped to 1 and written through to the settings, so both places must agree.
  m_master->SetMusicGain(1.5f);
  EXPECT_FLOAT_EQ(m_master->GetMusicGain(), 1.0f);
  EXPECT_FLOAT_EQ(GetSettings()->GetMusicGain(), 1.0f);
  m_master->SetAmbientVolume(-0.2f);
  // A negative ambient volume reads back as 1, not as 0.
  EXPECT_FLOAT_EQ(m_master->GetAmbientVolume(), 1.0f);
  m_master->SetSoundGain(0.6f);
  // The effect gain is half the sound gain: 0.6 x 0.5 = 0.3.
  EXPECT_FLOAT_EQ(GetGlobalEffectGain(), 0.3f);

  m_master->SoundMute();
  // A gain set while muted is remembered but not applied: the master reports 0.4 and the stream
  // stays at 0 until SoundUnMute passes 0.4 on. The ambient stream is paused as well.
  m_master->SetMusicGain(0.4f);
  EXPECT_FLOAT_EQ(m_master->GetMusicGain(), 0.4f);
  EXPECT_FLOAT_EQ(m_master->GetMusicStream()->GetGain(), 0.0f);
  EXPECT_EQ(Ambient().GetPause(), 1);
  m_master->SoundUnMute();
  EXPECT_FLOAT_EQ(m_master->GetMusicStream()->GetGain(), 0.4f);
  EXPECT_EQ(Ambient().GetPause(), 0);

  m_master->SetPauseStreams(1);
  EXPECT_EQ(m_master->GetMusicStream()->GetPause(), 1);
  // Starting a level lifts the pause from the streams and asks the music to play.
  m_master->OnLevelStarted();
  EXPECT_EQ(m_master->GetPauseStreams(), 0);
  EXPECT_EQ(static_cast<PPCAudioStream*>(m_master->GetMusicStream())->GetWantedState(),
            PPCAudioStream::PLAY);
}

TEST_F(AudioMasterTest, AmbientLocationsNestAndFallBack) {
  // Without a pool every name plays track 0.
  m_master->StartAmbientStream();
  EXPECT_EQ(Ambient().GetQueuedTrack(), 0);

  // A location's track number is its index in this pool: city 0, forest 1, harbour 2.
  auto* pool = new PMusicPool;
  pool->AddFile("city");
  pool->AddFile("forest");
  pool->AddFile("harbour");
  m_master->AddAmbientMusicPool(pool);
  // Sets the track to return to once no location is left.
  m_master->SetAmbientStreamName("harbour");
  m_master->EnterAmbientLocation("forest");
  EXPECT_EQ(Ambient().GetQueuedTrack(), 1);
  // Entering the same place twice counts twice, so overlapping areas with one name need as many
  // leaves as enters.
  m_master->EnterAmbientLocation("forest");
  EXPECT_EQ(m_master->GetAmbientLocationCount(), 2);
  // Empties the queue, so that the check after the first leave can tell whether anything was
  // queued again.
  Ambient().PlayTrackNumber(-1);
  m_master->LeaveAmbientLocation("forest");
  EXPECT_STREQ(m_master->GetAmbientLocationName(), "forest");
  EXPECT_EQ(Ambient().GetQueuedTrack(), -1);  // the track stays
  m_master->LeaveAmbientLocation("city");     // not the current one: ignored
  // Removes the second "forest" entry. With no location left, the master falls back to "harbour",
  // index 2.
  m_master->LeaveAmbientLocation("forest");
  EXPECT_STREQ(m_master->GetAmbientLocationName(), "");
  EXPECT_EQ(Ambient().GetQueuedTrack(), 2);  // the ambient stream name's track
}

// Follows a name through both routes. A voice info found under the base name supplies wave, volume
// and distances; without one the name itself is the wave to load.
TEST_F(AudioMasterTest, EffectsTakeVoiceInfosOrPlayTheirWave) {
  m_master->SetSoundGain(1.0f);
  for (const char* name : {"hit01", "hum"}) {
    audiotest::WriteBytes(Path((std::string("sounds/") + name + ".wav").c_str()),
                          audiotest::MonoWave(audiotest::Sine(440, 2205)));
  }
  PVoiceInfo* info = AddInfo("hit", {"hit01"});
  info->SetVolume(0.25f);
  info->SetIsDreiD(1);
  info->SetDistanceRange(3.0f, 40.0f);

  // The folder is dropped before the lookup, so "impacts/hit" finds the info "hit". The effect
  // then carries the name of the wave taken from the info's pool, "hit01".
  PSoundFX* defined = m_master->Create3DSoundFX("impacts/hit");
  EXPECT_EQ(defined->GetVoiceInfo(), info);
  EXPECT_STREQ(defined->GetName().c_str(), "hit01");
  EXPECT_FLOAT_EQ(defined->GetVolume(), 0.25f);
  EXPECT_FLOAT_EQ(defined->GetMaxDistance(), 40.0f);

  PSoundFX* plain = m_master->Create2DSoundFX("hum");
  EXPECT_EQ(plain->GetVoiceInfo(), nullptr);
  ASSERT_NE(plain->GetVoice(), nullptr);
  plain->SetVolume(3.0f);
  EXPECT_FLOAT_EQ(plain->GetVoice()->GetVolume(), 1.0f);  // 3.0 x 0.5, clamped
  // One wave for each of the two effects so far, "hit01" and "hum".
  EXPECT_EQ(m_master->GetLoadedWaveCount(), 2);

  // A missing wave still gives an effect, which never sounds.
  PSoundFX* missing = m_master->Create2DSoundFX("nothing");
  EXPECT_EQ(missing->GetVoice(), nullptr);

  // The same name with another 3D flag is another effect.
  EXPECT_EQ(m_master->GetSoundFX("hum", 0), plain);
  PSoundFX* hum3d = m_master->GetSoundFX("hum", 1);
  EXPECT_NE(hum3d, plain);
  EXPECT_EQ(hum3d->Is3D(), 1);
  // The four are defined, plain, missing and hum3d; an effect without a voice counts too.
  EXPECT_EQ(m_master->GetSoundFXCount(), 4);

  m_master->SoundMute();
  // Muting reaches voices that already exist and not just the streams.
  EXPECT_FLOAT_EQ(plain->GetVoice()->GetVolume(), 0.0f);
  m_master->SoundUnMute();

  m_master->DeleteSoundFX(missing);
  // Null is accepted and changes no count, as the 3 below shows.
  m_master->DeleteSoundFX(nullptr);
  EXPECT_EQ(m_master->GetSoundFXCount(), 3);
  // Frees effects, voice infos and waves together; defined, plain, hum3d and info must not be used
  // after this.
  m_master->OnLevelUnload();
  EXPECT_EQ(m_master->GetSoundFXCount(), 0);
  EXPECT_EQ(m_master->GetVoiceInfos().GetCount(), 0);
  EXPECT_EQ(m_master->GetLoadedWaveCount(), 0);
}

TEST_F(AudioMasterTest, SoundNamesStayInTheSoundFolderAndOutsideLoadsTakeOnlyBaseNames) {
  const std::string data = m_dir + "/data/";
  std::filesystem::create_directories(data + "sounds/sub");
  // Moves the data root one level down, so that escape.wav is a real file outside it. A load that
  // fails is then a refusal and not a missing file.
  SetDataRootPath(data.c_str());
  const std::vector<std::uint8_t> wave = audiotest::MonoWave(audiotest::Sine(440, 2205));
  audiotest::WriteBytes(data + "sounds/sub/inner.wav", wave);
  audiotest::WriteBytes(data + "sounds/plain.wav", wave);
  audiotest::WriteBytes(m_dir + "/escape.wav", wave);  // beside the data folder
  // With the flag set, a name may use folders as long as it stays inside the data folder. With it
  // clear, any folder in the name is refused, so "sub/inner" fails although the file exists, and
  // "plain" loads.
  const struct {
    const char* name;
    bool trusted;
    bool loads;
  } cases[] = {
      {"sub/inner", true, true},      {"plain", true, true},
      {"../../escape", true, false},  {"sub/../../../escape", true, false},
      {"/tmp/escape", true, false},   {"sub/inner", false, false},
      {"../../escape", false, false}, {"plain", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.trusted ? " trusted" : " untrusted"));
    ForgetRefusedContentNames();
    LogCapture log;
    // Both scopes last for one pass: the first sets whether folders are allowed, the second
    // supplies the file named in the log line.
    PScriptTrustScope trust(c.trusted);
    PContentFileScope asker("layers/town.xml");
    PSoundFX* effect = m_master->Create2DSoundFX(c.name);
    ASSERT_NE(effect, nullptr);
    // Create2DSoundFX returns an effect either way; having a voice is what tells whether the wave
    // was loaded.
    EXPECT_EQ(effect->GetVoice() != nullptr, c.loads);
    const std::string refusal =
        std::string("sound '") + c.name + ".wav' asked for by layers/town.xml";
    // The log must hold the refusal exactly when the wave did not load, so an accepted name that
    // is logged fails too.
    EXPECT_EQ(log.Contains(refusal.c_str()), !c.loads) << log.Text();
    m_master->DeleteSoundFX(effect);
  }
}

// A refused sound is logged once, naming the file whose content asked for it; a second file
// asking for the same name loads nothing and adds no line.
TEST_F(AudioMasterTest, ARefusedSoundNameIsLoggedOnceNamingTheFileThatAskedForIt) {
  ForgetRefusedContentNames();
  LogCapture log;
  // The first file asks again at the end, so the test covers a repeat by the same file as well as
  // by another one.
  const char* askers[] = {"characters/car.xml", "menus/main.xml", "characters/car.xml"};
  for (const char* file : askers) {
    PContentFileScope asker(file);
    PSoundFX* effect = m_master->Create2DSoundFX("../../x");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetVoice(), nullptr);
    m_master->DeleteSoundFX(effect);
  }
  {
    // Two scopes are open at once; the later one has to win, and the line is expected to name
    // companion.xml.
    PContentFileScope outer("layers/town.xml");
    PContentFileScope inner("characters/companion.xml");
    m_master->DeleteSoundFX(m_master->Create2DSoundFX("../../elsewhere"));
  }
  // No scope is open here, so the line names "the game" as the one asking.
  m_master->DeleteSoundFX(m_master->Create2DSoundFX("/etc/passwd"));
  const std::string text = log.Text();
  EXPECT_NE(text.find("sound '../../x.wav' asked for by characters/car.xml leaves the data folder"),
            std::string::npos)
      << text;
  // The first and the last occurrence are the same one, so the name appears exactly once in the
  // log.
  EXPECT_EQ(text.find("../../x.wav"), text.rfind("../../x.wav")) << "logged once\n" << text;
  EXPECT_NE(text.find("sound '../../elsewhere.wav' asked for by characters/companion.xml"),
            std::string::npos)
      << "the innermost file asks\n"
      << text;
  EXPECT_NE(text.find("sound '/etc/passwd.wav' asked for by the game"), std::string::npos) << text;
  // The memory of refused names is shared by the process; clearing it lets later tests log these
  // names again.
  ForgetRefusedContentNames();
}

// An effect points to its voice info. A reload therefore takes the old info out of the list and
// out of lookups at once, but has to keep the object until its last effect is deleted.
TEST_F(AudioMasterTest, AReloadKeepsTheOldInfosWhileTheirEffectsLive) {
  audiotest::WriteBytes(Path("sounds/hit01.wav"), audiotest::MonoWave(audiotest::Sine(440, 2205)));
  PVoiceInfo* old = AddInfo("hit", {"hit01"});
  PSoundFX* effect = m_master->Create2DSoundFX("hit");
  ASSERT_EQ(effect->GetVoiceInfo(), old);

  // No configuration list here: the reload leaves the list empty.
  m_master->ReloadVoiceInfos(0);
  EXPECT_EQ(m_master->GetVoiceInfos().GetCount(), 0);
  EXPECT_EQ(m_master->GetVoiceInfo("hit"), nullptr);
  // The effect still reaches its definition (ASan reports a freed one).
  EXPECT_STREQ(effect->GetVoiceInfo()->GetName(), "hit");
  // Uses the old info after the reload, so an info freed too early is touched here.
  effect->GetVoiceInfo()->UpdateSounds();
  m_master->DeleteSoundFX(effect);  // the last user: the retired info goes with it
  EXPECT_EQ(m_master->GetSoundFXCount(), 0);
}

TEST_F(AudioMasterTest, ShutdownLeavesNothingBehind) {
  // The list of players belongs to the process and may hold others, so the test compares the
  // difference of 2, one player for each of the master's streams.
  const size_t players = GetMediaPlayerList().size();
  EXPECT_GE(players, 2u);
  // Looking up a wave is enough to make the dictionary exist, even if there is no such wave.
  m_master->FindWave("anything");
  ASSERT_NE(m_master->GetWaveDictionary(), nullptr);
  // TearDown calls Reset afterwards, so Reset must also cope with a master that has no streams
  // left.
  m_master->Shutdown();
  EXPECT_EQ(m_master->GetMusicStream(), nullptr);
  EXPECT_EQ(m_master->GetWaveDictionary(), nullptr);
  EXPECT_EQ(GetMediaPlayerList().size(), players - 2);
}

}  // namespace

// --- Sound behaviours and the music location behaviour ---

#include "audio/nodes/PMusicLocationBehaviour.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "engine/game/PPlayer.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// Provides one sound of each kind: "hum" is a bare wave file, while "hit" is a voice info with
// volume 0.25, 3D and distances 3 to 40, whose wave is hit01. Tests use the pair to see whose
// settings win.
class SoundNodesTest : public AudioMasterTest {
 protected:
  void SetUp() override {
    AudioMasterTest::SetUp();
    m_master->SetSoundGain(1.0f);
    for (const char* name : {"hum", "hit01"}) {
      audiotest::WriteBytes(Path((std::string("sounds/") + name + ".wav").c_str()),
                            audiotest::MonoWave(audiotest::Sine(440, 2205)));
    }
    PVoiceInfo* info = AddInfo("hit", {"hit01"});
    info->SetVolume(0.25f);
    info->SetIsDreiD(1);
    info->SetDistanceRange(3.0f, 40.0f);
  }
};

TEST_F(SoundNodesTest, TwoDBehavioursTakeTheirWaveOrTheirDefinition) {
  PSound2DBehaviour plain, defined;
  plain.SetFilename("hum");
  plain.SetVolume(0.7f);
  plain.SetLoop(1);
  plain.SetPlay(1);  // before initialisation: starts with it
  defined.SetFilename("hit");
  // This 0.7 has no effect: the voice info's 0.25 wins, whereas plain, which has no info, keeps
  // its 0.7.
  defined.SetVolume(0.7f);
  plain.InitOnce(nullptr);
  defined.InitOnce(nullptr);
  ASSERT_NE(plain.GetSoundFX(), nullptr);
  EXPECT_FLOAT_EQ(plain.GetSoundFX()->GetVolume(), 0.7f);
  EXPECT_EQ(plain.GetSoundFX()->GetLoop(), 1);
  EXPECT_TRUE(plain.GetSoundFX()->IsPlaying());
  EXPECT_FLOAT_EQ(defined.GetSoundFX()->GetVolume(), 0.25f);

  // A loop ignores triggers; a one-shot restarts.
  plain.TriggerSound();
  EXPECT_TRUE(plain.GetSoundFX()->IsPlaying());
  defined.TriggerSound();
  EXPECT_TRUE(defined.GetSoundFX()->IsPlaying());

  // Stops the effect and also sets Play back to 0, so the behaviour does not go on claiming to
  // play.
  plain.StopSounds();
  EXPECT_EQ(plain.GetPlay(), 0);
  EXPECT_FALSE(plain.GetSoundFX()->IsPlaying());
  const int effects = m_master->GetSoundFXCount();
  plain.FinalCleanup();
  defined.FinalCleanup();
  // Each behaviour gives back the one effect it made, hence minus 2.
  EXPECT_EQ(m_master->GetSoundFXCount(), effects - 2);
}

// The owner's position is taken once when the behaviour initialises (x = 5) and after that on a
// FrameMove while Play is set. That is why the move to 9 is not heard until the step after
// SetPlay(1).
TEST_F(SoundNodesTest, ThreeDBehavioursFollowTheirObjectWhilePlaying) {
  PObject object;
  object.CreateFrame();
  object.SetPosition({5.0f, 0.0f, 0.0f});
  PSound3DBehaviour sound;
  sound.SetOwner(&object);
  sound.SetFilename("hum");
  sound.SetMaxDistance(70.0f);
  sound.SetMinDistance(2.0f);
  sound.SetLoop(1);
  sound.InitOnce(nullptr);
  ASSERT_NE(sound.GetSoundFX(), nullptr);
  EXPECT_EQ(sound.GetSoundFX()->Is3D(), 1);
  EXPECT_FLOAT_EQ(sound.GetSoundFX()->GetMaxDistance(), 70.0f);
  EXPECT_FLOAT_EQ(sound.GetSoundFX()->GetMinDistance(), 2.0f);
  EXPECT_FLOAT_EQ(sound.GetSoundFX()->GetVoice()->GetPosition().x, 5.0f);

  // Play 0: the effect stays where it was.
  object.SetPosition({9.0f, 0.0f, 0.0f});
  sound.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(sound.GetSoundFX()->GetVoice()->GetPosition().x, 5.0f);
  sound.SetPlay(1);
  sound.FrameMove(0.1f);
  EXPECT_FLOAT_EQ(sound.GetSoundFX()->GetVoice()->GetPosition().x, 9.0f);
  EXPECT_TRUE(sound.GetSoundFX()->IsPlaying());

  // A definition keeps its own distances.
  PSound3DBehaviour defined;
  defined.SetFilename("hit");
  defined.SetMaxDistance(70.0f);
  defined.InitOnce(nullptr);
  // The voice info's 40 wins over the 70 set on the behaviour. No owner is set here, and the
  // effect is still made.
  EXPECT_FLOAT_EQ(defined.GetSoundFX()->GetMaxDistance(), 40.0f);
  sound.FinalCleanup();
  defined.FinalCleanup();
}

TEST_F(SoundNodesTest, MusicLocationsEnterTheAmbientLocationOfTheirTrack) {
  PGroup group;
  auto* sensor = PProxymitySensor::CreateNamed("forestSensor");
  group.AddChild(sensor);
  PPlayer player;
  player.SetActive(1);
  PPlayerProxInfo info(&player);

  PMusicLocationBehaviour location;
  // Folder and extension are cut off to get the location name, so "ambience/forest.wma" gives
  // "forest".
  location.SetMusicStreamName("ambience/forest.wma");
  location.SetProxymitySensorName("forestSensor");
  location.InitOnce(&group);
  EXPECT_EQ(location.GetSensor(), sensor);
  EXPECT_STREQ(location.GetLocationName().c_str(), "forest");

  location.OnEnter(&info);
  EXPECT_STREQ(m_master->GetAmbientLocationName(), "forest");
  location.OnLeave(&info);
  EXPECT_STREQ(m_master->GetAmbientLocationName(), "");

  // Either switch alone keeps the location from being entered: first ambient off, then ambient on
  // again but inactive.
  location.SetIsAmbient(0);
  location.OnEnter(&info);
  EXPECT_STREQ(m_master->GetAmbientLocationName(), "");
  location.SetIsAmbient(1);
  location.SetActive(false);
  location.OnEnter(&info);
  EXPECT_STREQ(m_master->GetAmbientLocationName(), "");

  // A sensor the group lacks is skipped.
  PMusicLocationBehaviour lost;
  lost.SetProxymitySensorName("nothing");
  lost.InitOnce(&group);
  EXPECT_EQ(lost.GetSensor(), nullptr);
  // Runs while the sensor it points to still exists. The test deletes the sensor itself, so the
  // sensor is first taken out of the group.
  location.FinalCleanup();
  group.RemoveChild(sensor);
  delete sensor;
}

}  // namespace

#include "audio/nodes/PSound3DNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

namespace {

// Initialising a node for an object finds the object's character and enters the node in its list.
// The character can then stop and restart the node's loop as it is hidden and shown.
TEST_F(SoundNodesTest, SoundNodesFollowTheirCharactersVisibility) {
  auto* character = new PCharacter;
  auto* object = new PObject;
  object->CreateFrame();
  // Ties the object to the character; without this the node would find no character, as in the
  // last of the sound node tests.
  character->OnObjectAdded(object);
  PSound3DNode node;
  node.SetFilename("hum");
  node.SetVolume(0.5f);
  node.SetMaxDistance(80.0f);
  node.InitForObject(object);
  ASSERT_NE(node.GetSoundFX(), nullptr);
  EXPECT_EQ(node.GetCharacter(), character);
  ASSERT_EQ(character->GetSound3DNodes().size(), 1u);
  EXPECT_FLOAT_EQ(node.GetVolume(), 0.5f);
  EXPECT_FLOAT_EQ(node.GetMaxDistance(), 80.0f);

  // A hidden one-shot refuses to start and keeps Play 0; a loop starts.
  object->SetVisible(0);
  node.SetPlay(1);
  EXPECT_EQ(node.GetPlay(), 0);
  EXPECT_FALSE(node.GetSoundFX()->IsPlaying());
  // SetLoop makes the difference: the object is still hidden, yet the same SetPlay(1) is now
  // accepted.
  node.SetLoop(1);
  node.SetPlay(1);
  EXPECT_EQ(node.GetPlay(), 1);

  // The loop follows the character's visibility.
  node.UpdateActivity(0);
  EXPECT_FALSE(node.GetSoundFX()->IsPlaying());
  node.UpdateActivity(1);
  EXPECT_TRUE(node.GetSoundFX()->IsPlaying());

  const int effects = m_master->GetSoundFXCount();
  node.FinalCleanup();
  EXPECT_EQ(m_master->GetSoundFXCount(), effects - 1);
  // The character's list holds plain nodes from outside; the node is a local, so it must leave the
  // list before it is destroyed.
  EXPECT_TRUE(character->GetSound3DNodes().empty());
  character->FinalCleanup();
  delete character;
}

// Hiding the char ref silences the character's looping nodes at once, with no frame move;
// showing it again leaves the restart to the next activity update.
TEST_F(SoundNodesTest, HidingTheCharRefStopsTheCharactersLoops) {
  PGroup group;
  auto* charRef = POCharRef::CreateNamed("machineRef");
  group.AddChild(charRef);
  PCharacter* character = PCharacter::CreateNamed("machine");
  character->AttachCharRef(charRef);
  auto* object = new PObject;
  object->CreateFrame();
  character->OnObjectAdded(object);
  PSound3DNode node;
  node.SetFilename("hum");
  node.SetLoop(1);
  // Play is set before there is an effect, so initialisation has to start the loop.
  node.SetPlay(1);
  node.InitForObject(object);
  ASSERT_TRUE(node.GetSoundFX()->IsPlaying());

  charRef->SetVisible(0);
  EXPECT_FALSE(node.GetSoundFX()->IsPlaying());
  // Play reads 0 after hiding, yet UpdateActivity(1) starts the loop again below, so the restart
  // does not depend on Play.
  EXPECT_EQ(node.GetPlay(), 0);
  charRef->SetVisible(1);
  EXPECT_FALSE(node.GetSoundFX()->IsPlaying());
  node.UpdateActivity(1);
  EXPECT_TRUE(node.GetSoundFX()->IsPlaying());

  node.FinalCleanup();
  group.RemoveChild(charRef);
  delete charRef;  // the character goes with its last char ref
}

TEST_F(SoundNodesTest, ASoundNodeOutsideACharacterIsLoggedAndStillSounds) {
  PObject object;
  object.CreateFrame();
  PSound3DNode node;
  node.SetFilename("hit");
  // Without a character there is no visibility to follow; the node still gets its effect, with the
  // info's volume of 0.25.
  node.InitForObject(&object);
  EXPECT_EQ(node.GetCharacter(), nullptr);
  ASSERT_NE(node.GetSoundFX(), nullptr);
  EXPECT_FLOAT_EQ(node.GetVolume(), 0.25f);  // the definition's
  node.SetPlay(1);
  EXPECT_EQ(node.GetPlay(), 1);
  node.FinalCleanup();
}

}  // namespace

#include "audio/nodes/PMovieBehaviour.h"
#include <memory>

#include "registry/RegisterTypes.h"
#include "render/stream/PStream.h"
#include "engine/script/PPythonMaster.h"
#include "engine/script/PScriptConsole.h"
#include "gfx/PMaterial.h"
#include "render/device/DeviceTexture.h"
#include "render/device/IVideoPlayer.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/device/VideoTexture.h"
#include "render/rw/RwTexture.h"
#include "scene/nodes/PShape.h"

namespace {

// A video player that records what it opens; a video stays open until Stop or End.
class FakeVideo : public PNullVideoPlayer {
 public:
  // Refused attempts are recorded as well, so opened.size() counts the requests and not the
  // successes.
  int Open(const char* path, int flags) override {
    opened.push_back(path);
    openFlags.push_back(flags);
    open = !refuse;
    return open ? 1 : 0;
  }
  void Stop() override { open = false; }
  int IsOpen() override { return open ? 1 : 0; }
  // The video reached its end.
  void End() { open = false; }

  std::vector<std::string> opened;
  std::vector<int> openFlags;
  bool open = false;
  bool refuse = false;  // Open fails
};

// Joins the output into one string, so a test can compare the wording and the order of messages in
// one go.
class ConsoleText : public PScriptConsole {
 public:
  void Output(const char* text) override { text_ += text; }
  std::string text_;
};

// A group "lobby" with a screen object "tv" whose material shows "tv_screen", a device
// texture holding that name, the fake player and a captured script console.
class MovieTest : public SoundNodesTest {
 protected:
  void SetUp() override {
    SoundNodesTest::SetUp();
    // Needed by the stream test, which creates a behaviour from its stored type.
    RegisterAllTypes();
    // Video paths are built on this folder: "/base/" plus "Data/Video/intro.avi".
    std::snprintf(g_RenderApp.dataFolder, sizeof g_RenderApp.dataFolder, "/base/");
    // The device's name has a folder in front and a suffix behind, so an exact comparison with
    // "tv_screen" would not find it.
    std::snprintf(m_deviceTexture.name, sizeof m_deviceTexture.name, "models/tv_screen_a");
    g_TextureList.AddTail(&m_deviceTexture);
    InstallVideoPlayer(&m_video);
    GetPythonMaster()->SetConsole(&m_console);

    m_group.SetName("lobby");
    RwTexture* raster = RwTexture::Create();
    raster->SetName("tv_screen");
    m_material.SetTextureRaster(raster);
    // The material keeps the raster in use from here on, so the reference from Create is dropped.
    RwTexture::Release(raster);
    auto* shape = new PShape;
    shape->SetMainMaterial(&m_material);
    m_tv = new PObject;
    m_tv->SetName("tv");
    m_tv->CreateFrame();
    m_tv->SetPosition({3.0f, 0.0f, 0.0f});
    m_tv->SetShape(shape);
    m_group.AddChild(m_tv);
  }
  // Clears what the tests leave in process-wide places: console, video player, video texture,
  // positions, texture list, name of the open video and render settings. The first few of these
  // point at members of this fixture and would dangle once it is gone.
  void TearDown() override {
    m_group.RemoveChild(m_tv);
    delete m_tv;
    GetPythonMaster()->SetConsole(nullptr);
    InstallVideoPlayer(nullptr);
    ResetVideoTexture();
    SetVideoPositions(0, 0);
    // The list links to the member itself and does not own it, so it has to be unlinked before the
    // fixture dies.
    g_TextureList.Unlink(&m_deviceTexture);
    PMovieBehaviour::ResetOpenVideo();
    g_RenderApp = RenderAppSettings{};
    SoundNodesTest::TearDown();
  }
  // A behaviour on the screen with the video, Play set.
  void Configure(PMovieBehaviour& movie, const char* video) {
    movie.SetPlacementObject("tv");
    movie.SetVideoFile(video);
    movie.SetPlay(1);
  }
  // Returns the segment's start for 0 and its end for 1, in units of 100 ns.
  static int64_t Position(int which) {
    int64_t at[2] = {0, 0};
    GetVideoPositions(&at[0], &at[1]);
    return at[which];
  }

  FakeVideo m_video;
  ConsoleText m_console;
  tagITEXINFO m_deviceTexture{};
  PGroup m_group;
  PMaterial m_material;
  PObject* m_tv = nullptr;
};

TEST_F(MovieTest, PlaysItsSegmentAndSoundWhileShownAndClosesWhenHidden) {
  PMovieBehaviour movie;
  // Folder and extension are stripped from the setting, and the path is rebuilt as
  // Data/Video/intro.avi when the video is opened.
  Configure(movie, "videos/intro.avi");
  EXPECT_STREQ(movie.GetVideoFile(), "intro");
  movie.SetSoundFile("hit");
  movie.SetSegmentStart(2.5f);
  movie.SetSegmentEnd(4.0f);
  // With Play set and the screen visible, this one call finds the target texture, opens the video,
  // sets the segment and starts the sound, with no FrameMove.
  movie.PostInitOnce(&m_group);

  EXPECT_STREQ(movie.GetVideoTarget(), "tv_screen");
  ASSERT_EQ(m_video.opened.size(), 1u);
  EXPECT_EQ(m_video.opened[0], "/base/Data/Video/intro.avi");
  EXPECT_EQ(m_video.openFlags[0], 0);
  // Seconds become units of 100 ns: 2.5 x 10000000 = 25000000.
  EXPECT_EQ(Position(0), 25000000);
  EXPECT_EQ(Position(1), 40000000);
  EXPECT_TRUE(movie.IsCurrent());
  EXPECT_EQ(movie.GetStarted(), 1);
  ASSERT_NE(movie.GetVideoSound(), nullptr);
  EXPECT_TRUE(movie.GetVideoSound()->IsPlaying());
  // The sound is placed at the screen object, which stands at x = 3.
  EXPECT_FLOAT_EQ(movie.GetVideoSound()->GetVoice()->GetPosition().x, 3.0f);
  EXPECT_EQ(m_console.text_,
            "Opened video intro in group lobby\n"
            "Setting video target to tv_screen in group lobby\n"
            "Started video segment 2.50-4.00 for video in group lobby\n"
            "Playing video sound hit for video in group lobby\n");

  // Another segment on the device makes the video no longer this one's.
  SetVideoPositions(0, 0);
  EXPECT_FALSE(movie.IsCurrent());
  // Puts the segment back, so the video belongs to this behaviour again before it is hidden.
  SetVideoPositions(25000000, 40000000);

  // Hidden: closed; the one-shot sound plays on to its end.
  m_console.text_.clear();
  m_tv->SetVisible(0);
  movie.FrameMove(0.1f);
  EXPECT_FALSE(m_video.open);
  EXPECT_STREQ(PMovieBehaviour::GetOpenVideo(), "");
  // With Started cleared, showing the screen again has to open the file a second time instead of
  // resuming.
  EXPECT_EQ(movie.GetStarted(), 0);
  EXPECT_TRUE(movie.GetVideoSound()->IsPlaying());
  EXPECT_EQ(m_console.text_, "Closed video intro in group lobby\n");

  // Shown again: opened anew.
  m_tv->SetVisible(1);
  movie.FrameMove(0.1f);
  EXPECT_EQ(m_video.opened.size(), 2u);
  EXPECT_TRUE(movie.IsCurrent());

  const int effects = m_master->GetSoundFXCount();
  movie.FinalCleanup();
  EXPECT_FALSE(m_video.open);
  EXPECT_EQ(m_master->GetSoundFXCount(), effects - 1);
}

TEST_F(MovieTest, AlwaysPlayKeepsTheVideoOpenWhenHidden) {
  PMovieBehaviour movie;
  Configure(movie, "intro");
  movie.SetAlwaysPlay(1);
  movie.PostInitOnce(&m_group);
  ASSERT_TRUE(movie.IsCurrent());
  m_tv->SetVisible(0);
  // The step after hiding is where a behaviour without AlwaysPlay closes its video.
  movie.FrameMove(0.1f);
  EXPECT_TRUE(m_video.open);
  EXPECT_STREQ(PMovieBehaviour::GetOpenVideo(), "intro");

  // Without Play, AlwaysPlay still opens the video at initialisation.
  PMovieBehaviour idle;
  idle.SetPlacementObject("tv");
  idle.SetVideoFile("other");
  idle.SetAlwaysPlay(1);
  idle.PostInitOnce(&m_group);
  EXPECT_EQ(m_video.opened.back(), "/base/Data/Video/other.avi");
  movie.FinalCleanup();
  idle.FinalCleanup();
}

// One device serves all behaviours, and the name of the open video is shared between them. The
// same name joins the open video; a different one replaces it, and the earlier users are no longer
// current.
TEST_F(MovieTest, BehavioursWithTheSameVideoShareItAndAnotherTakesTheDevice) {
  PMovieBehaviour first, second, other;
  Configure(first, "intro");
  Configure(second, "intro");
  first.PostInitOnce(&m_group);
  second.PostInitOnce(&m_group);
  EXPECT_EQ(m_video.opened.size(), 1u);
  EXPECT_TRUE(first.IsCurrent());
  EXPECT_TRUE(second.IsCurrent());

  Configure(other, "news");
  other.SetLoop(1);
  other.PostInitOnce(&m_group);
  ASSERT_EQ(m_video.opened.size(), 2u);
  // Loop is passed to the player as open flag 1; the first video was opened without it.
  EXPECT_EQ(m_video.openFlags[1], 1);
  EXPECT_FALSE(first.IsCurrent());
  EXPECT_TRUE(other.IsCurrent());

  // The taken behaviour without Loop gives up; stopping it leaves the other's video alone.
  first.FrameMove(0.1f);
  EXPECT_EQ(first.GetPlay(), 0);
  EXPECT_TRUE(other.IsCurrent());
  // The order matters: the two without the device are cleaned up first, and other, which holds it,
  // closes the video last.
  first.FinalCleanup();
  second.FinalCleanup();
  other.FinalCleanup();
  EXPECT_FALSE(m_video.open);
}

TEST_F(MovieTest, AnEndedVideoClearsPlayAndCanBeStartedAgain) {
  PMovieBehaviour movie;
  Configure(movie, "intro");
  movie.PostInitOnce(&m_group);
  movie.SetPlay(1);  // unchanged: ignored
  EXPECT_EQ(m_video.opened.size(), 1u);
  m_video.End();
  // The behaviour notices the end when it is stepped, not when the video stops.
  movie.FrameMove(0.1f);
  EXPECT_EQ(movie.GetPlay(), 0);
  // Play has fallen to 0, so this counts as a change and opens the video at once, unlike the
  // repeated SetPlay(1) above.
  movie.SetPlay(1);
  EXPECT_EQ(m_video.opened.size(), 2u);
  EXPECT_TRUE(movie.IsCurrent());

  // Play 0 closes it.
  movie.SetPlay(0);
  EXPECT_FALSE(m_video.open);
  movie.FinalCleanup();
}

// A video the player refused is not left named as open: the next level's behaviour with the
// same video asks the player again.
TEST_F(MovieTest, AVideoThatNeverOpenedIsOpenedAgainByTheNextBehaviour) {
  {
    PMovieBehaviour refused;
    Configure(refused, "intro");
    m_video.refuse = true;
    refused.PostInitOnce(&m_group);
    EXPECT_FALSE(m_video.open);
    refused.FinalCleanup();
  }
  // If the name stayed behind, the next behaviour would take the video as already open and join it
  // without asking the player.
  EXPECT_STREQ(PMovieBehaviour::GetOpenVideo(), "");
  m_video.refuse = false;
  PMovieBehaviour next;
  Configure(next, "intro");
  next.PostInitOnce(&m_group);
  // One refused attempt and one that worked.
  EXPECT_EQ(m_video.opened.size(), 2u);
  EXPECT_TRUE(next.IsCurrent());
  next.FinalCleanup();
}

TEST_F(MovieTest, WithoutAPlacementObjectOrGroupNothingPlays) {
  PMovieBehaviour lost;
  lost.SetPlacementObject("nothing");
  lost.SetVideoFile("intro");
  lost.SetPlay(1);
  lost.PostInitOnce(&m_group);
  EXPECT_FALSE(lost.CanShow());
  // Start called directly must also respect the missing screen and leave the player alone.
  lost.Start();
  EXPECT_TRUE(m_video.opened.empty());

  PMovieBehaviour alone;
  Configure(alone, "intro");
  alone.InitOnce(nullptr);
  EXPECT_FALSE(alone.CanShow());
  EXPECT_TRUE(m_video.opened.empty());
  lost.FinalCleanup();
  alone.FinalCleanup();
}

TEST_F(MovieTest, ClonesCopyTheSettings) {
  PMovieBehaviour movie;
  Configure(movie, "intro");
  movie.SetSoundFile("hit");
  movie.SetLoop(1);
  movie.SetAlwaysPlay(1);
  movie.SetSegmentStart(1.0f);
  movie.SetSegmentEnd(2.0f);
  // The clone is a separate object on the heap that the test has to delete; null means it gets no
  // new parent here.
  auto* copy = static_cast<PMovieBehaviour*>(movie.Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetPlacementObject(), "tv");
  EXPECT_STREQ(copy->GetVideoFile(), "intro");
  EXPECT_STREQ(copy->GetSoundFile(), "hit");
  EXPECT_EQ(copy->GetPlay(), 1);
  EXPECT_EQ(copy->GetLoop(), 1);
  EXPECT_EQ(copy->GetAlwaysPlay(), 1);
  EXPECT_FLOAT_EQ(copy->GetSegmentStart(), 1.0f);
  EXPECT_FLOAT_EQ(copy->GetSegmentEnd(), 2.0f);
  delete copy;

  // The record: the behaviour's, then the three strings, three flags and two floats.
  PBehaviour plain;
  PStream out;
  out.OpenWriteMemory();
  const int size = movie.GetStreamSize(&out);
  // 32 is eight values of four bytes: three string lengths, three flags and two floats. The texts
  // add 2 for "tv", 5 for "intro" and 3 for "hit".
  EXPECT_EQ(size, plain.GetStreamSize(&out) + 32 + 2 + 5 + 3);
  movie.WriteToStream(&out);
  // Copied out before Close, so the reader does not depend on the writer's memory.
  std::vector<uint8_t> bytes(out.GetMemory().data, out.GetMemory().data + out.GetMemory().size);
  out.Close();
  PStream in;
  in.OpenReadMemory(bytes.data(), uint32_t(bytes.size()));
  std::unique_ptr<PNode> read(in.ReadNewNode());
  ASSERT_FALSE(in.HasError());
  // The stream picks the type from the record; the cast fails if anything but a movie behaviour
  // comes back.
  auto* back = dynamic_cast<PMovieBehaviour*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetPlacementObject(), "tv");
  EXPECT_STREQ(back->GetVideoFile(), "intro");
  EXPECT_STREQ(back->GetSoundFile(), "hit");
  EXPECT_EQ(back->GetPlay(), 1);
  EXPECT_EQ(back->GetAlwaysPlay(), 1);
  EXPECT_FLOAT_EQ(back->GetSegmentEnd(), 2.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The menu helper's interface sounds

#include "services/input/PControllerMaster.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuHelper.h"

namespace {

// Gives each interface sound a wave and a voice info of the same name, since the menu helper looks
// them up by fixed names. The chosen input controls belong to a shared object, so TearDown resets
// them before the audio side goes.
class InterfaceSoundTest : public SoundNodesTest {
 protected:
  void SetUp() override {
    SoundNodesTest::SetUp();
    for (const char* name : {"uiHighlightButton", "uiClickButton", "uiNewScreen", "uiMoveSlider"}) {
      audiotest::WriteBytes(Path((std::string("sounds/") + name + ".wav").c_str()),
                            audiotest::MonoWave(audiotest::Sine(660, 22050)));
      AddInfo(name, {name});
    }
    GetControllerMaster()->SetInputControls(PControllerMaster::kKeyboardMouse);
  }
  void TearDown() override {
    GetControllerMaster()->Reset();
    SoundNodesTest::TearDown();
  }
  // These are the indices GetInterfaceSound expects, so their order must match the helper's.
  enum { kCursor, kSelect, kCancel, kNewScreen, kSlider };
  static bool Playing(PMenuHelper& helper, int sound) {
    return helper.GetInterfaceSound(sound)->IsPlaying();
  }
};

TEST_F(InterfaceSoundTest, OneInterfaceSoundPlaysAtATime) {
  PMenuHelper helper;
  helper.Init();
  for (int sound = kCursor; sound <= kSlider; ++sound) {
    ASSERT_NE(helper.GetInterfaceSound(sound), nullptr) << sound;
  }
  // All three calls fall in the same frame. The first one made wins, whatever its index: Select is
  // 1 and Cursor is 0.
  helper.PlaySFXSelect();
  helper.PlaySFXCursor();
  helper.PlaySFXSlider();
  EXPECT_TRUE(Playing(helper, kSelect));
  EXPECT_FALSE(Playing(helper, kCursor)) << "the second of the frame stays silent";
  EXPECT_FALSE(Playing(helper, kSlider));
  helper.FinalCleanup();
}

// The exit event has already played its own sound, so the menu change that follows must not add
// the new-screen sound. The second helper makes the same change without the event and does play
// it.
TEST_F(InterfaceSoundTest, LeavingByMenuExitPlaysCancelAndNoNewScreen) {
  PMenuHelper leaving;
  leaving.Init();
  PMenu* menu = leaving.CreateMenu("menu");
  leaving.EventIn("menu_exit", menu);
  EXPECT_TRUE(Playing(leaving, kCancel));
  leaving.ChangeMenuTo(menu, nullptr, 1);
  EXPECT_FALSE(Playing(leaving, kNewScreen));
  leaving.FinalCleanup();

  // A fresh helper is used, because the first one has already played its sound for this frame and
  // has seen the exit event.
  PMenuHelper switching;
  switching.Init();
  PMenu* other = switching.CreateMenu("other");
  switching.ChangeMenuTo(other, nullptr, 1);
  EXPECT_TRUE(Playing(switching, kNewScreen)) << "a switch with sound";
  EXPECT_FALSE(Playing(switching, kCancel));
  switching.FinalCleanup();
}

}  // namespace
