// The music player over the audio master's music stream: named requests, the running track,
// one PlayFile per request and the fade through the music gain.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/PAudioMaster.h"
#include "audio/PAudioStream.h"
#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "gamemodule/PMusicPlayer.h"
#include "platform/media/MediaTestSupport.h"
#include "services/media/CWMFile.h"
#include "services/media/MediaNames.h"
#include "support/ScopedPack.h"

namespace {

class MusicPlayerTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_audio.Ok());
    mediatest::WriteTrack(m_dir + "/sounds", "track01.wma");
    SetDataRootPath((m_dir + "/").c_str());
    SetMediaFolder((m_dir + "/").c_str());
    m_master->Reset();
    m_master->Init();
    GetSettings()->SetOptionsMusicVolume(0.8f);
    auto* file = PMusicFile::CreateNamed("cityMusic");
    file->GetLevels().Add("testCity");
    file->GetMusicPool().Add("track01");
    m_player.GetFiles().Add(file);
  }
  void TearDown() override {
    m_player.FinalCleanup();
    m_master->Reset();
    SetMediaFolder(nullptr);
    SetDataRootPath(nullptr);
  }
  PPCAudioStream& Music() { return *static_cast<PPCAudioStream*>(m_master->GetMusicStream()); }
  // One frame: the player, then the stream (the opening done first).
  void Frame(float dt = 0.1f) {
    m_player.FrameMove(dt);
    Music().GetMediaPlayer()->WaitForOpening();
    Music().FrameMove(dt);
  }

  mediatest::LoopbackAudio m_audio;
  mediatest::TestClock m_clock;
  PAudioMaster* m_master = GetAudioMaster();
  PMusicPlayer m_player;
};

TEST_F(MusicPlayerTest, AFileNamePlaysItsPoolAndTheRunningTrackIsKept) {
  m_player.StartTrack("cityMusic", 1);
  EXPECT_STREQ(m_player.GetPendingTrack(), "track01");
  for (int i = 0; i < 10 && Music().GetStateIndex() != PPCAudioStream::PLAY; ++i) {
    Frame();
  }
  ASSERT_EQ(Music().IsMediaRunning(), 1);
  Frame();
  EXPECT_STREQ(m_player.GetPendingTrack(), "");  // seen playing
  EXPECT_FLOAT_EQ(m_master->GetMusicGain(), 0.8f);

  // The running track again: nothing changes, not even the fade.
  m_player.StartTrack("track01", 0);
  EXPECT_STREQ(m_player.GetPendingTrack(), "");
  EXPECT_FLOAT_EQ(m_player.GetFade().GetTarget(), 1.0f);

  // Another track fades the music out first; the new one starts once the gain is 0.
  m_player.StartTrack("other", 0);
  EXPECT_FLOAT_EQ(m_player.GetFade().GetTarget(), 0.0f);
  m_player.UpdateFade(0.5f);
  EXPECT_FLOAT_EQ(m_master->GetMusicGain(), 0.4f);
  m_player.FrameMove(0.5f);
  EXPECT_STREQ(Music().GetQueuedName(), "sounds/other");
  EXPECT_FLOAT_EQ(m_player.GetFade().GetValue(), 1.0f);
}

TEST_F(MusicPlayerTest, APendingTrackIsGivenToTheStreamOnce) {
  m_player.StartTrack("missing", 0);
  m_player.Update();
  EXPECT_STREQ(Music().GetQueuedName(), "sounds/missing");
  // The file cannot open: the stream waits in BUFFER and is not asked again.
  for (int i = 0; i < 8; ++i) {
    Frame();
  }
  EXPECT_EQ(Music().GetStateIndex(), PPCAudioStream::BUFFER);
  EXPECT_STREQ(m_player.GetPendingTrack(), "missing");

  // Without a level location nothing is picked; a music volume of 0 starts nothing.
  m_player.StartTrack("", 0);
  EXPECT_EQ(m_player.PlayRandomTrackForLevel(0), 0);
  GetSettings()->SetOptionsMusicVolume(0.0f);
  m_player.StartTrack("track01", 0);
  m_player.Update();
  EXPECT_STREQ(Music().GetQueuedName(), "sounds/missing");
}

TEST_F(MusicPlayerTest, SuspendingTwiceHasNoSecondEffect) {
  m_player.SetSuspended(1);
  EXPECT_FLOAT_EQ(m_player.GetFade().GetTarget(), 0.0f);
  m_player.UpdateFade(0.25f);
  m_player.SetSuspended(1);
  EXPECT_FLOAT_EQ(m_player.GetFade().GetValue(), 0.75f);
  m_player.SetSuspended(0);
  EXPECT_FLOAT_EQ(m_player.GetFade().GetTarget(), 1.0f);
  EXPECT_EQ(m_player.GetSuspended(), 0);
}

}  // namespace
