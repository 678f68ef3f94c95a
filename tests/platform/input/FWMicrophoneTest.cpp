/*
 * Checks the fixed-size sample buffer behind the microphone and the microphone's behaviour when no
 * audio driver can start. The ring is filled past its capacity in several ways, and reads must
 * return the newest samples, oldest first.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/input/FWMicrophone.h"

namespace {

TEST(FWSampleRing, KeepsTheNewestSamples) {
  FWSampleRing ring(4);
  float out[8] = {};
  EXPECT_EQ(ring.ReadLatest(out, 8), 0);
  const float a[] = {1, 2, 3};
  ring.Write(a, 3);
  ASSERT_EQ(ring.ReadLatest(out, 8), 3);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 2, 3}));
  const float b[] = {4, 5};
  ring.Write(b, 2);  // wraps: 2 3 4 5
  ASSERT_EQ(ring.ReadLatest(out, 2), 2);
  EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{4, 5}));
  // The previous read took two samples, yet all four are still there: reading does not consume
  // them.
  ASSERT_EQ(ring.ReadLatest(out, 8), 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{2, 3, 4, 5}));
  const float many[] = {6, 7, 8, 9, 10, 11};
  ring.Write(many, 6);  // more than fits: only the newest four
  ASSERT_EQ(ring.ReadLatest(out, 8), 4);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{8, 9, 10, 11}));
  // A null source or a negative count leaves the stored samples alone.
  ring.Write(nullptr, 3);
  ring.Write(a, -1);
  EXPECT_EQ(ring.GetStored(), 4);
  EXPECT_EQ(ring.ReadLatest(nullptr, 3), 0);
  ring.Clear();
  EXPECT_EQ(ring.ReadLatest(out, 8), 0);
}

TEST(FWMicrophone, WithoutAudioItStaysClosed) {
  // An unknown driver name makes SDL's audio start fail on any machine, with or without a real
  // microphone.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  FWMicrophone microphone;
  EXPECT_FALSE(microphone.Open());
  EXPECT_FALSE(microphone.IsOpen());
  EXPECT_EQ(microphone.GetSampleRate(), 0);
  float out[4];
  EXPECT_EQ(microphone.ReadLatest(out, 4), 0);
  microphone.Close();
  // Hints are global to the process, so this one is removed for later tests.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
}

}  // namespace
