/*
 * Shares the device's limited slots among a larger number of voices. Setters keep a voice's state
 * here and pass changes on to its slot; starting a voice only marks it playing, and it begins to
 * sound when a selection gives it a slot. RequestVoiceSelection asks for that selection and
 * UpdateVirtualVoices carries it out, ranking the audible voices by distance from the listener.
 * The listener's position must therefore be written before the update. The list, the candidates
 * and the request flag are process-wide state without locks.
 */
#include "audio/rw/RwaVirtualVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/device/CSoundDevice.h"
#include "audio/rw/RwaDevice.h"
#include "audio/rw/RwaWave.h"
#include "core/PMatrix.h"

namespace {

CSoundDevice* g_boundDevice = nullptr;

RwaVirtualVoice* g_head = nullptr;
RwaVirtualVoice* g_tail = nullptr;
int g_voiceCount = 0;
int g_selectionRequested = 0;

// One audible voice of a selection: its distance as a sort key (NaN as the farthest) and its
// place in the list, which orders equal distances, so the order is total and stable.
struct SAudible {
  float key;
  int order;
  RwaVirtualVoice* voice;
};
SAudible g_audible[RwaVirtualVoice::kMaxAudible];
int g_audibleCount = 0;

bool Nearer(const SAudible& a, const SAudible& b) {
  return a.key < b.key || (a.key == b.key && a.order < b.order);
}

bool SamePosition(const PVec3& a, const PVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

CSoundDevice& GetSoundDevice() {
  static CSoundDevice unopened;
  return g_boundDevice != nullptr ? *g_boundDevice : unopened;
}

void BindSoundDevice(CSoundDevice* device) { g_boundDevice = device; }

RwaVirtualVoice::RwaVirtualVoice() {
  m_previous = g_tail;
  if (g_tail != nullptr) {
    g_tail->m_next = this;
  } else {
    g_head = this;
  }
  g_tail = this;
  ++g_voiceCount;
}

RwaVirtualVoice* RwaVirtualVoice::Create() { return new RwaVirtualVoice; }

RwaVirtualVoice::~RwaVirtualVoice() {
  // The slot goes before the wave reference, because the device may still be playing the wave that
  // SetWave(nullptr) can delete.
  if (m_playing) {
    m_playing = 0;
    ReleaseDeviceSlot();
  }
  (m_previous ? m_previous->m_next : g_head) = m_next;
  (m_next ? m_next->m_previous : g_tail) = m_previous;
  --g_voiceCount;
  SetWave(nullptr);
}

int RwaVirtualVoice::GetCount() { return g_voiceCount; }

RwaVirtualVoice* RwaVirtualVoice::GetHead() { return g_head; }

void RwaVirtualVoice::SetWave(RwaWave* wave) {
  if (wave == m_wave) {
    return;
  }
  if (wave != nullptr) {
    wave->AddRef();
  }
  RwaWave* old = m_wave;
  m_wave = wave;
  if (old != nullptr) {
    old->Release();
  }
}

bool RwaVirtualVoice::Is3D() const { return m_wave != nullptr && m_wave->Is3D() != 0; }

// Read only when a slot is acquired, so a loop flag changed while sounding reaches the device with
// the next slot.
int RwaVirtualVoice::DeviceFlags() const {
  return (Is3D() ? CSoundDevice::kPlay3D : 0) | (m_loop ? CSoundDevice::kPlayLoop : 0);
}

void RwaVirtualVoice::SetPlaying(int playing) {
  // Giving up the slot even when playing is 1 again is what makes a restart: the voice has to
  // acquire a new one.
  if (m_playing) {
    m_playing = 0;
    ReleaseDeviceSlot();
  }
  m_playing = playing;
}

void RwaVirtualVoice::Stop() {
  if (m_playing) {
    m_playing = 0;
    ReleaseDeviceSlot();
  }
}

void RwaVirtualVoice::SetPaused(int paused) {
  if (paused == m_paused) {
    return;
  }
  m_paused = paused;
  GetSoundDevice().SetPaused(m_slot, paused);
}

void RwaVirtualVoice::SetVolume(float volume) {
  if (volume == m_volume) {
    return;
  }
  m_volume = volume;
  GetSoundDevice().SetGain(m_slot, volume);
}

void RwaVirtualVoice::SetPitch(float pitch) {
  if (pitch == m_pitch) {
    return;
  }
  m_pitch = pitch;
  GetSoundDevice().SetPitch(m_slot, pitch);
}

void RwaVirtualVoice::SetPosition(const PVec3& position) {
  if (SamePosition(position, m_position)) {
    return;
  }
  m_position = position;
  m_moved = 1;
  GetSoundDevice().SetSpatial(m_slot, Is3D() ? 0 : 2, &m_position.x, m_minDistance, m_maxDistance);
}

bool RwaVirtualVoice::IsDeviceSounding() const {
  return m_slot != -1 && GetSoundDevice().IsSounding(m_slot);
}

void RwaVirtualVoice::ReleaseDeviceSlot() {
  if (m_slot == -1) {
    return;
  }
  CSoundDevice& device = GetSoundDevice();
  device.Unhold(m_slot);
  device.StopSlot(m_slot);
  m_slot = -1;
}

void RwaVirtualVoice::AcquireDeviceSlot() {
  CSoundDevice& device = GetSoundDevice();
  m_slot = device.Play(m_wave ? m_wave->GetDeviceWave() : nullptr, DeviceFlags());
  if (m_slot == -1) {
    // A one-shot that finds no slot is dropped; a loop stays playing.
    if (!m_loop) {
      m_playing = 0;
    }
    return;
  }
  device.Hold(m_slot);
  // Values set while the voice had no slot were only stored, so the whole state is sent to the new
  // slot now.
  device.SetSpatial(m_slot, Is3D() ? 0 : 2, &m_position.x, m_minDistance, m_maxDistance);
  device.SetGain(m_slot, m_volume);
  device.SetPitch(m_slot, m_pitch);
}

void RwaVirtualVoice::UpdateDeviceSlot() {
  // A voice that already has a slot keeps it from one selection to the next, so its sound runs on
  // unbroken.
  if (m_slot == -1) {
    AcquireDeviceSlot();
  }
  CSoundDevice& device = GetSoundDevice();
  device.SetGain(m_slot, m_volume);
  device.SetSpatial(m_slot, Is3D() ? 0 : 1, &m_testedPosition.x, m_minDistance, m_maxDistance);
}

bool RwaVirtualVoice::UpdateDistance(const float listener[3]) {
  m_testedPosition = m_position;
  m_moved = 0;
  const float dx = listener[0] - m_testedPosition.x;
  const float dy = listener[1] - m_testedPosition.y;
  const float dz = listener[2] - m_testedPosition.z;
  m_distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The comparison is strict: with a maximum of 30, a distance of 30 is out of range, and so is
  // NaN.
  return m_maxDistance > m_distance;
}

bool RwaVirtualVoice::IsAudible(CSoundDevice& device, const float listener[3]) {
  // Only a voice with a slot can have ended; one without is still waiting to be heard.
  if (m_slot != -1 && !device.IsSounding(m_slot)) {
    // The sound ended.
    m_playing = 0;
    ReleaseDeviceSlot();
    return false;
  }
  // A 2D voice skips the distance test. m_distance starts at 0 and is not touched here, so such a
  // voice ranks ahead of 3D voices further away.
  if (!Is3D()) {
    return true;
  }
  if (UpdateDistance(listener)) {
    return true;
  }
  // A one-shot out of range is over, while a loop stays playing and can return when the listener
  // comes near. The caller releases the slot in both cases.
  if (!m_loop) {
    m_playing = 0;
  }
  return false;
}

void RequestVoiceSelection() { g_selectionRequested = 1; }

void UpdateVirtualVoices() {
  if (!g_selectionRequested) {
    return;
  }
  g_selectionRequested = 0;
  CSoundDevice& device = GetSoundDevice();
  if (g_head != nullptr) {
    // 1. The audible voices, in list order.
    g_audibleCount = 0;
    const float* listener = device.GetListener()->position;
    int order = 0;
    for (RwaVirtualVoice* voice = g_head; voice != nullptr; voice = voice->m_next, ++order) {
      if (!voice->m_playing || voice->m_paused) {
        continue;
      }
      if (voice->IsAudible(device, listener)) {
        if (g_audibleCount < RwaVirtualVoice::kMaxAudible) {
          const float d = voice->m_distance;
          g_audible[g_audibleCount++] = {std::isnan(d) ? std::numeric_limits<float>::infinity() : d,
                                         order, voice};
        }
      } else if (voice->m_slot != -1) {
        voice->ReleaseDeviceSlot();
      }
    }
    // 2. The nearest N first, in order; the rest need only be behind them.
    const int slots = device.GetSourceCount();
    SAudible* begin = g_audible;
    SAudible* end = g_audible + g_audibleCount;
    // With 32 slots and 40 audible voices, 32 are kept: nth_element moves the nearest 32 to the
    // front and only those are sorted. With 10 voices all are kept and the partition is skipped.
    const int kept = std::min(slots, g_audibleCount);
    if (kept < g_audibleCount) {
      std::nth_element(begin, begin + kept, end, Nearer);
    }
    std::sort(begin, begin + kept, Nearer);
    // 3. Those that lost give up their slots first, then the nearest take theirs.
    for (int i = kept; i < g_audibleCount; ++i) {
      // Slots are freed before any is taken: otherwise a near one-shot could find the device full
      // and be dropped. A loop stays playing and competes again next time.
      RwaVirtualVoice* voice = g_audible[i].voice;
      if (voice->m_loop) {
        voice->ReleaseDeviceSlot();
      } else {
        voice->SetPlaying(0);
      }
    }
    for (int i = 0; i < kept; ++i) {
      g_audible[i].voice->UpdateDeviceSlot();
    }
  }
  // This also runs when there are no voices, but not in a frame without a request.
  device.Update();
}

void RwaListener::SetOrientation(const PMatrix& matrix) {
  SSoundListener* listener = GetSoundDevice().GetListener();
  const PVec3& at = matrix.GetAt();
  const PVec3& up = matrix.GetUp();
  listener->at[0] = at.x;
  listener->at[1] = at.y;
  listener->at[2] = at.z;
  listener->up[0] = up.x;
  listener->up[1] = up.y;
  listener->up[2] = up.z;
}

void RwaListener::SetPosition(const PVec3& position) {
  SSoundListener* listener = GetSoundDevice().GetListener();
  listener->position[0] = position.x;
  listener->position[1] = position.y;
  listener->position[2] = position.z;
}
