#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/PCriticalSection.h"
#include "engine/PNode.h"

class FWMicrophone;

// Voice input: a controller number, a value the game reads (set under the node's lock, so a
// recording thread may write it), and two analyses of a block of samples: a loudness level
// and the nearest of 36 semitones. The samples come from the caller or, once started, from
// the default recording device.
class PMicrophoneController : public PNode {
  PNODE_CLASS(PMicrophoneController, PNode)

 public:
  static constexpr int kSemitones = 36;
  static constexpr float kLowestNote = 130.81f * 0.5f;  // C two octaves below middle C
  static constexpr float kSemitoneRatio = 1.0594631f;
  static constexpr int kMaxComparisons = 5000;
  // Samples one capture takes at most.
  static constexpr int kMaxCaptureSamples = 65536;

  PMicrophoneController();
  explicit PMicrophoneController(int controller);
  ~PMicrophoneController() override;

  int GetControllerNumber() const { return m_controller; }
  int GetValue();
  void SetValue(int value);

  // Opens the default recording device; the running flag is set when it opened. False
  // (logged) when the system has none.
  bool Start();
  // Clears the running flag and closes the device.
  void Stop();
  int IsRunning() const { return m_running; }
  // The newest count samples of the device (at most kMaxCaptureSamples) become the analysis
  // block; answers how many. 0 while not running.
  int CaptureSamples(int count);

  // The block the analyses read (not copied: it must stay while they run); the last note
  // becomes -1.
  void SetSamples(const float* samples, int count, int sampleRate);
  int GetSampleCount() const { return m_sampleCount; }
  int GetSampleBytes() const { return m_sampleBytes; }
  int GetSampleRate() const { return m_sampleRate; }
  int GetLastNote() const { return m_lastNote; }

  // (ln(rms) + 8) x 12.5 over the first n samples (n beyond the block: the whole block);
  // minus infinity for silence and for no samples at all.
  float GetLevel(int n) const;
  // The semitone (0 C ... 11 B) whose period best matches the first n samples (0: the whole
  // block) by average magnitude difference; fills the 36 distances (null: not wanted).
  // n beyond the block, or a block shorter than every period, answers the last note unchanged.
  int DetectNote(int n, float* distances);
  // The average magnitude difference at frequency f over the first n samples; the largest
  // float when there is no pair to compare.
  float MagnitudeDifference(float frequency, int n) const;

 private:
  int m_controller = 0;
  int m_value = -1;
  int m_sampleBytes = 0;
  int m_sampleCount = 0;
  const float* m_samples = nullptr;
  int m_sampleRate = 0;
  int m_lastNote = -1;
  int m_running = 0;
  PCriticalSection m_lock;
  std::unique_ptr<FWMicrophone> m_device;
  std::vector<float> m_captured;
};
