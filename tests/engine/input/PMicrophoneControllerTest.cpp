/*
 * Hands blocks of samples to a microphone controller and checks the note it detects, its level and
 * its behaviour without a device. The blocks are computed here instead of recorded, so the
 * expected results follow from arithmetic. SetSamples comes first, since detection and level work
 * on the block it was given.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/input/PMicrophoneController.h"

namespace {

std::vector<float> Tone(float frequency, int rate, int count, float amplitude = 0.5f) {
  std::vector<float> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[size_t(i)] =
        amplitude * std::sin(2.0f * 3.14159265f * frequency * float(i) / float(rate));
  }
  return samples;
}

TEST(PMicrophoneController, ToneGivesItsNote) {
  PMicrophoneController mic;
  // 4096 samples at 44100 per second hold about ten periods of a 110 Hz tone, enough to compare
  // one period with the next.
  std::vector<float> tone = Tone(110.0f, 44100, 4096);
  mic.SetSamples(tone.data(), int(tone.size()), 44100);
  EXPECT_EQ(mic.GetSampleBytes(), 4 * 4096);
  float distances[PMicrophoneController::kSemitones];
  EXPECT_EQ(mic.DetectNote(0, distances), 9);  // A
  EXPECT_EQ(mic.GetLastNote(), 9);
  int best = 0;
  // The returned note must be the one with the smallest distance, so the search is repeated here
  // by hand.
  for (int k = 1; k < PMicrophoneController::kSemitones; ++k) {
    if (distances[k] < distances[best]) {
      best = k;
    }
  }
  EXPECT_EQ(best, 9);

  std::vector<float> c = Tone(261.63f, 44100, 4096);  // middle C
  mic.SetSamples(c.data(), int(c.size()), 44100);
  // A new block forgets the last note until DetectNote runs again.
  EXPECT_EQ(mic.GetLastNote(), -1);
  // The distances are optional; the note is still returned.
  EXPECT_EQ(mic.DetectNote(0, nullptr), 0);
}

TEST(PMicrophoneController, SilenceAndShortBlocks) {
  PMicrophoneController mic;
  std::vector<float> zeros(2048, 0.0f);
  mic.SetSamples(zeros.data(), int(zeros.size()), 44100);
  EXPECT_TRUE(std::isinf(mic.GetLevel(2048)));
  EXPECT_LT(mic.GetLevel(2048), 0.0f);
  float distances[PMicrophoneController::kSemitones];
  // In silence all notes fit equally well with distance 0, and the first one is returned.
  EXPECT_EQ(mic.DetectNote(0, distances), 0);
  for (float d : distances) {
    EXPECT_EQ(d, 0.0f);
  }

  // More than the block: the last note comes back and the distances stay as they were.
  for (float& d : distances) {
    d = 42.0f;
  }
  EXPECT_EQ(mic.DetectNote(4096, distances), 0);
  for (float d : distances) {
    EXPECT_EQ(d, 42.0f);
  }

  // A block shorter than every period: nothing can be compared, no division by zero.
  std::vector<float> tone = Tone(440.0f, 44100, 60);
  mic.SetSamples(tone.data(), int(tone.size()), 44100);
  EXPECT_EQ(mic.DetectNote(0, distances), -1);
  for (float d : distances) {
    EXPECT_EQ(d, FLT_MAX);
  }

  // No samples at all.
  mic.SetSamples(nullptr, 100, 44100);
  // A null block counts as empty, whatever length comes with it.
  EXPECT_EQ(mic.GetSampleCount(), 0);
  EXPECT_TRUE(std::isinf(mic.GetLevel(0)));
  EXPECT_TRUE(std::isinf(mic.GetLevel(10)));
  EXPECT_EQ(mic.DetectNote(0, nullptr), -1);
}

TEST(PMicrophoneController, Level) {
  PMicrophoneController mic;
  std::vector<float> samples(100, std::exp(-8.0f));
  mic.SetSamples(samples.data(), 100, 8000);
  EXPECT_NEAR(mic.GetLevel(100), 0.0f, 1e-4);
  // The samples change in place with no new SetSamples call, and the level follows. The controller
  // reads the caller's memory, so a block must stay alive while it is in use.
  for (float& s : samples) {
    s = std::exp(-8.0f) * std::exp(1.0f);
  }
  // The level is 12.5 x (ln(amplitude) + 8): e^-8 gives 0, e^-7 gives 12.5 and full scale gives
  // 100.
  EXPECT_NEAR(mic.GetLevel(100), 12.5f, 1e-3);
  samples.assign(100, -1.0f);
  EXPECT_NEAR(mic.GetLevel(50), 100.0f, 1e-4);
  EXPECT_NEAR(mic.GetLevel(1000), 100.0f, 1e-4);  // no further than the block
}

TEST(PMicrophoneController, ValueUnderItsLock) {
  PMicrophoneController mic(3);
  EXPECT_EQ(mic.GetControllerNumber(), 3);
  EXPECT_EQ(mic.GetValue(), -1);
  std::thread writer([&mic] {
    for (int i = 0; i < 1000; ++i) {
      mic.SetValue(i);
    }
  });
  for (int i = 0; i < 1000; ++i) {
    // The reader may run before, between or after the writes, so only the range is certain: -1
    // before the first write, at most 999 later.
    int v = mic.GetValue();
    EXPECT_GE(v, -1);
    EXPECT_LT(v, 1000);
  }
  // Only after the join is the last written value certain to be visible.
  writer.join();
  EXPECT_EQ(mic.GetValue(), 999);
}

TEST(PMicrophoneController, WithoutARecordingDevice) {
  // A driver name that does not exist makes opening fail even on a machine with a microphone. The
  // hint holds for the whole process, so it is cleared at the end.
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  PMicrophoneController mic;
  EXPECT_FALSE(mic.Start());
  EXPECT_EQ(mic.IsRunning(), 0);
  EXPECT_EQ(mic.CaptureSamples(1024), 0);
  mic.Stop();
  EXPECT_EQ(mic.IsRunning(), 0);
  SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
}

}  // namespace
