// Virtual voices and their selection on a loopback device with four sources.
#include <gtest/gtest.h>

#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/device/CSoundDevice.h"
#include "audio/rw/RwaVirtualVoice.h"
#include "audio/rw/RwaWave.h"
#include "core/PMatrix.h"

namespace {

class VoiceTest : public audiotest::BoundDeviceTest {
 protected:
  void SetUp() override {
    BoundDeviceTest::SetUp();
    m_wave3D = LoadWave("tone3d", 1);
    m_wave2D = LoadWave("tone2d", 0);
    ASSERT_NE(m_wave3D, nullptr);
    ASSERT_NE(m_wave2D, nullptr);
    RwaListener::SetPosition({0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    for (RwaVirtualVoice* voice : m_voices) {
      voice->Release();
    }
    m_wave3D->Release();
    m_wave2D->Release();
    BoundDeviceTest::TearDown();
  }

  RwaVirtualVoice* Voice(RwaOsWave* wave, float x, int loop = 0, float maxDistance = 30.0f) {
    RwaVirtualVoice* voice = RwaVirtualVoice::Create();
    voice->AddRef();
    voice->SetWave(wave);
    voice->SetLoop(loop);
    voice->SetMaxDistance(maxDistance);
    voice->SetPosition({x, 0.0f, 0.0f});
    voice->SetPlaying(1);
    m_voices.push_back(voice);
    return voice;
  }

  static void Select() {
    RequestVoiceSelection();
    UpdateVirtualVoices();
  }

  RwaOsWave* m_wave3D = nullptr;
  RwaOsWave* m_wave2D = nullptr;
  std::vector<RwaVirtualVoice*> m_voices;
};

TEST_F(VoiceTest, AudibilityByKindAndRange) {
  RwaVirtualVoice* far2D = Voice(m_wave2D, 1000.0f);
  RwaVirtualVoice* inside = Voice(m_wave3D, 29.9f);
  RwaVirtualVoice* atMax = Voice(m_wave3D, 30.0f);
  RwaVirtualVoice* loopOut = Voice(m_wave3D, 40.0f, 1);
  UpdateVirtualVoices();  // not asked for: nothing happens
  EXPECT_EQ(far2D->GetSlot(), -1);
  Select();
  EXPECT_NE(far2D->GetSlot(), -1);
  EXPECT_TRUE(far2D->IsDeviceSounding());
  EXPECT_NE(inside->GetSlot(), -1);
  EXPECT_FLOAT_EQ(inside->GetDistance(), 29.9f);
  EXPECT_EQ(atMax->GetSlot(), -1);
  EXPECT_FALSE(atMax->IsPlaying());  // a one-shot out of range is dropped
  EXPECT_EQ(loopOut->GetSlot(), -1);
  EXPECT_TRUE(loopOut->IsPlaying());  // a loop waits
  // The 2D voice sits beside the listener; the 3D one where it is.
  EXPECT_EQ(m_device.GetSlot(far2D->GetSlot()).position[0], 0.0f);
  EXPECT_FLOAT_EQ(m_device.GetSlot(inside->GetSlot()).position[0], 29.9f);
  EXPECT_EQ(m_device.GetSlot(inside->GetSlot()).flags & CSoundDevice::k3D, CSoundDevice::k3D);
}

TEST_F(VoiceTest, OneMoreOneShotThanSlotsDropsTheFarthest) {
  // Listed farthest first, and less than a unit apart: the order comes from the distances.
  std::vector<RwaVirtualVoice*> voices;
  for (int i = 0; i < 5; ++i) {
    voices.push_back(Voice(m_wave3D, 5.9f - 0.2f * float(i)));
  }
  Select();
  EXPECT_FALSE(voices[0]->IsPlaying());
  EXPECT_EQ(voices[0]->GetSlot(), -1);
  for (int i = 1; i < 5; ++i) {
    EXPECT_NE(voices[i]->GetSlot(), -1) << i;
  }
  // It does not come back when the listener draws near.
  RwaListener::SetPosition({6.0f, 0.0f, 0.0f});
  Select();
  EXPECT_FALSE(voices[0]->IsPlaying());
  EXPECT_EQ(voices[0]->GetSlot(), -1);
}

TEST_F(VoiceTest, OneMoreLoopThanSlotsGoesSilentAndRestartsWhenNear) {
  std::vector<RwaVirtualVoice*> voices;
  for (int i = 0; i < 5; ++i) {
    voices.push_back(Voice(m_wave3D, 1.0f + float(i), 1));
  }
  Select();
  EXPECT_TRUE(voices[4]->IsPlaying());
  EXPECT_EQ(voices[4]->GetSlot(), -1);
  // The listener moves past the far end: the nearest loop now loses its slot.
  RwaListener::SetPosition({10.0f, 0.0f, 0.0f});
  Select();
  EXPECT_NE(voices[4]->GetSlot(), -1);
  EXPECT_TRUE(voices[4]->IsDeviceSounding());
  EXPECT_EQ(voices[0]->GetSlot(), -1);
  EXPECT_TRUE(voices[0]->IsPlaying());
}

TEST_F(VoiceTest, EqualDistancesKeepListOrder) {
  // 2D voices all sort at distance 0: the first four in the list win.
  std::vector<RwaVirtualVoice*> voices;
  for (int i = 0; i < 5; ++i) {
    voices.push_back(Voice(m_wave2D, float(i)));
  }
  Select();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(voices[i]->GetSlot(), -1) << i;
  }
  EXPECT_FALSE(voices[4]->IsPlaying());
}

TEST_F(VoiceTest, RestartPauseAndStop) {
  RwaVirtualVoice* shot = Voice(m_wave2D, 0.0f);
  Select();
  const int slot = shot->GetSlot();
  ASSERT_NE(slot, -1);
  // Starting a playing one-shot gives up its slot; the next selection starts it afresh.
  shot->SetPlaying(1);
  EXPECT_EQ(shot->GetSlot(), -1);
  EXPECT_EQ(m_device.GetSlot(slot).wave, nullptr);
  Select();
  EXPECT_NE(shot->GetSlot(), -1);

  // A paused voice is not selected and keeps its paused slot.
  shot->SetPaused(1);
  const int paused = shot->GetSlot();
  EXPECT_NE(m_device.GetSlot(paused).flags & CSoundDevice::kPaused, 0u);
  Select();
  EXPECT_EQ(shot->GetSlot(), paused);
  shot->SetPaused(0);
  shot->Stop();
  EXPECT_FALSE(shot->IsPlaying());
  EXPECT_EQ(shot->GetSlot(), -1);
  EXPECT_EQ(m_device.GetActiveSlotCount(), 0);
}

TEST_F(VoiceTest, SettersReachTheSlotOnlyWhenChanged) {
  RwaVirtualVoice* voice = Voice(m_wave3D, 2.0f);
  Select();
  ASSERT_NE(voice->GetSlot(), -1);
  audiotest::LoopbackCalls::Reset();
  voice->SetPitch(1.0f);  // unchanged
  voice->SetPitch(1.25f);
  voice->SetVolume(1.0f);  // unchanged
  voice->SetVolume(0.5f);
  EXPECT_EQ(audiotest::LoopbackCalls::SourceFloats(AL_PITCH), std::vector<float>{1.25f});
  EXPECT_EQ(audiotest::LoopbackCalls::SourceFloats(AL_GAIN), std::vector<float>{0.5f});
  voice->SetMinDistance(4.0f);
  voice->SetPosition({3.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(m_device.GetSlot(voice->GetSlot()).position[0], 3.0f);
  EXPECT_EQ(audiotest::LoopbackCalls::SourceFloats(AL_REFERENCE_DISTANCE),
            std::vector<float>{5.0f});

  // The listener record takes the matrix's at and up rows.
  PMatrix m{};
  m.GetUp() = {0.0f, 0.0f, 1.0f};
  m.GetAt() = {1.0f, 0.0f, 0.0f};
  RwaListener::SetOrientation(m);
  EXPECT_EQ(m_device.GetListener()->at[0], 1.0f);
  EXPECT_EQ(m_device.GetListener()->up[2], 1.0f);
}

}  // namespace
