#pragma once
#include "core/PVector.h"
#include "render/rw/RwObject.h"

class CSoundDevice;
class RwaWave;
struct PMatrix;

// The whole play state of one sound (playing, paused, looping, volume, pitch, position and
// distance range), whether or not it is sounding. Far more voices may exist than the device
// has slots: once a frame the selection (UpdateVirtualVoices) gives the slots to the nearest
// audible voices. A voice is 3D when its wave's 3D flag is set. Every voice stands in one
// process-wide list in creation order. Main thread only.
class RwaVirtualVoice : public RwObject {
 public:
  // The most voices a selection considers in one frame.
  static constexpr int kMaxAudible = 256;

  // A new voice at the tail of the list.
  static RwaVirtualVoice* Create();
  // A playing voice gives up its slot; the voice leaves the list and lets its wave go.
  ~RwaVirtualVoice() override;

  // Holds a reference to the new wave and releases the old one.
  void SetWave(RwaWave* wave);
  RwaWave* GetWave() const { return m_wave; }

  // A playing voice first stops (giving up its slot), so starting it again restarts it at the
  // next selection.
  void SetPlaying(int playing);
  void Stop();
  // The setters below reach the device only while the voice holds a slot, and only for a
  // changed value.
  void SetPaused(int paused);
  void SetVolume(float volume);
  void SetPitch(float pitch);
  void SetPosition(const PVec3& position);
  // Stored only; used at the next slot update.
  void SetLoop(int loop) { m_loop = loop; }
  void SetMinDistance(float distance) { m_minDistance = distance; }
  void SetMaxDistance(float distance) { m_maxDistance = distance; }

  int IsPlaying() const { return m_playing; }
  int IsPaused() const { return m_paused; }
  int GetLoop() const { return m_loop; }
  float GetVolume() const { return m_volume; }
  float GetPitch() const { return m_pitch; }
  float GetMinDistance() const { return m_minDistance; }
  float GetMaxDistance() const { return m_maxDistance; }
  // The distance from the listener at the last test.
  float GetDistance() const { return m_distance; }
  const PVec3& GetPosition() const { return m_position; }
  // The device slot, -1 when none.
  int GetSlot() const { return m_slot; }
  bool Is3D() const;
  // Holds a slot that the device reports sounding.
  bool IsDeviceSounding() const;

  static int GetCount();
  static RwaVirtualVoice* GetHead();
  RwaVirtualVoice* GetNext() const { return m_next; }

 private:
  friend void UpdateVirtualVoices();

  RwaVirtualVoice();

  int DeviceFlags() const;
  void ReleaseDeviceSlot();
  void AcquireDeviceSlot();
  void UpdateDeviceSlot();
  // True when within range (maximum distance strictly beyond the distance from the listener).
  bool UpdateDistance(const float listener[3]);
  bool IsAudible(CSoundDevice& device, const float listener[3]);

  // What every selection reads comes first, so that a voice's test touches few cache lines.
  RwaVirtualVoice* m_next = nullptr;
  RwaWave* m_wave = nullptr;
  int m_playing = 0;
  int m_paused = 0;
  int m_loop = 0;
  int m_slot = -1;
  float m_maxDistance = 30.0f;
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  PVec3 m_testedPosition{0.0f, 0.0f, 0.0f};
  float m_distance = 0.0f;
  RwaVirtualVoice* m_previous = nullptr;
  int m_moved = 1;
  float m_volume = 1.0f;
  float m_pitch = 1.0f;
  float m_minDistance = 10.0f;
};

// Asks for a selection at the next UpdateVirtualVoices.
void RequestVoiceSelection();
// When asked for: walks the voices, collects the audible ones (up to 256), orders them by
// distance (nearest first, equal distances in list order) and gives the device's slots to the
// first N; of the rest, loops give up their slots and stay playing, others stop. Then the
// device's frame step.
void UpdateVirtualVoices();

// The listener operations write the device's listener record.
struct RwaListener {
  // The matrix's at row and up row.
  static void SetOrientation(const PMatrix& matrix);
  static void SetPosition(const PVec3& position);
};
