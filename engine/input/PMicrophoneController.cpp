/*
 * Captures microphone samples and analyses them for loudness and pitch. Start opens the device,
 * CaptureSamples copies its newest samples into a member buffer and installs that through
 * SetSamples, and GetLevel and DetectNote then read the installed block. A caller can also install
 * its own block without starting a device. The lock covers the game value alone, not the samples
 * or the running flag.
 */
#include "engine/input/PMicrophoneController.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "platform/input/FWMicrophone.h"

PNODE_DESCRIPTION(PMicrophoneController) {
  static constexpr PClassDescription kDescription{
      .typeName = "MicrophoneController",
  };
};
PNODE_DEFINE(PMicrophoneController);

PMicrophoneController::PMicrophoneController() = default;

PMicrophoneController::PMicrophoneController(int controller) : m_controller(controller) {}

PMicrophoneController::~PMicrophoneController() { Stop(); }

int PMicrophoneController::GetValue() {
  m_lock.Lock();
  int value = m_value;
  m_lock.Unlock();
  return value;
}

void PMicrophoneController::SetValue(int value) {
  m_lock.Lock();
  m_value = value;
  m_lock.Unlock();
}

bool PMicrophoneController::Start() {
  if (!m_device) {
    m_device = std::make_unique<FWMicrophone>();
  }
  if (!m_device->Open()) {
    PENGINE_WARNING("microphone controller %d: no recording device", m_controller);
    // Dropping the device makes a later Start build a new one.
    m_device.reset();
    return false;
  }
  m_running = 1;
  return true;
}

void PMicrophoneController::Stop() {
  m_running = 0;
  m_device.reset();
}

int PMicrophoneController::CaptureSamples(int count) {
  if (!m_running || !m_device || count <= 0) {
    return 0;
  }
  if (count > kMaxCaptureSamples) {
    count = kMaxCaptureSamples;
  }
  // Resizing may move the buffer that m_samples still points to from the last capture; the
  // SetSamples call below renews the pointer.
  m_captured.resize(size_t(count));
  int n = m_device->ReadLatest(m_captured.data(), count);
  SetSamples(m_captured.data(), n, m_device->GetSampleRate());
  return n;
}

void PMicrophoneController::SetSamples(const float* samples, int count, int sampleRate) {
  if (samples == nullptr || count < 0) {
    count = 0;
  }
  m_samples = samples;
  m_sampleCount = count;
  m_sampleBytes = 4 * count;
  m_sampleRate = sampleRate;
  m_lastNote = -1;
}

float PMicrophoneController::GetLevel(int n) const {
  if (n > m_sampleCount) {
    n = m_sampleCount;
  }
  if (n <= 0 || m_samples == nullptr) {
    return -std::numeric_limits<float>::infinity();
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += double(m_samples[i]) * double(m_samples[i]);
  }
  const float meanSquare = static_cast<float>(sum / n);
  // An rms of 1 gives (0 + 8) x 12.5 = 100, and an rms of e^-8, about 0.000335, gives 0; quieter
  // blocks go negative.
  return (std::log(std::sqrt(meanSquare)) + 8.0f) * 12.5f;
}

float PMicrophoneController::MagnitudeDifference(float frequency, int n) const {
  if (n > m_sampleCount) {
    n = m_sampleCount;
  }
  if (m_samples == nullptr || frequency <= 0.0f) {
    return FLT_MAX;
  }
  // The lag is one period in whole samples: 44100 / 65.405 gives 674.
  const auto lag = static_cast<std::int16_t>(static_cast<int>(float(m_sampleRate) / frequency));
  const int span = n - lag;
  if (lag < 0 || span <= 0) {
    return FLT_MAX;  // no pair to compare
  }
  const int comparisons = span < kMaxComparisons ? span : kMaxComparisons;
  // The step is rounded, so the comparison limit is approximate: a span of 7000 gives 1.4, hence
  // step 1 and 7000 terms, while 19326 gives step 4.
  const int step = static_cast<int>(float(span) / float(comparisons) + 0.5f);
  double sum = 0.0;
  int terms = 0;
  for (int i = 0; i + lag < n; i += step) {
    sum += std::fabs(double(m_samples[i]) - double(m_samples[i + lag]));
    ++terms;
  }
  return static_cast<float>(sum / terms);
}

int PMicrophoneController::DetectNote(int n, float* distances) {
  if (n == 0) {
    n = m_sampleCount;
  }
  if (n < 0 || n > m_sampleCount) {
    return m_lastNote;
  }
  float local[kSemitones];
  float* d = distances != nullptr ? distances : local;
  int best = -1;
  float bestDistance = FLT_MAX;
  for (int k = 0; k < kSemitones; ++k) {
    const float frequency = std::pow(kSemitoneRatio, float(k)) * kLowestNote;
    d[k] = MagnitudeDifference(frequency, n);
    // Strictly less, so a tie keeps the lower semitone, and when every distance is FLT_MAX best
    // stays -1.
    if (d[k] < bestDistance) {
      bestDistance = d[k];
      best = k;
    }
  }
  if (best >= 0) {
    // Folds three octaves into one: k = 21, about 220 Hz, becomes 9, which is A.
    m_lastNote = best % 12;
  }
  return m_lastNote;
}
