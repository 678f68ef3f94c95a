#pragma once
#include <cstdint>
#include <vector>

#include "render/rw/RwObject.h"

class RwStream;
struct SDeviceWave;

// One loaded sound: the device's buffer for it and the 3D flag that makes every voice of it a
// 3D voice. Reference-counted through the object count (dictionaries and voices each hold
// one); the last release deletes the device wave. The wave keeps its sample bytes (the "data"
// chunk of its file) so that a dictionary can write them.
//
// Wave record: the object header, the 3D flag (int32), the data size s (int32), s bytes.
class RwaWave : public RwObject {
 public:
  RwaWave() = default;
  ~RwaWave() override;

  // The device wave of the file at path; false (nothing changed) when the device made none.
  // Else the wave takes the name and the 3D flag and joins the current dictionary.
  bool LoadFromFile(const char* path, const char* name, int is3D);

  bool StreamWrite(RwStream* stream) const override;
  // Bounds the data size by the bytes left; the device makes no buffer from it here.
  bool StreamRead(RwStream* stream) override;

  int Is3D() const { return m_is3D; }
  void Set3D(int is3D) { m_is3D = is3D; }
  SDeviceWave* GetDeviceWave() const { return m_deviceWave; }
  const std::vector<std::uint8_t>& GetSamples() const { return m_samples; }

 private:
  int m_is3D = 0;
  SDeviceWave* m_deviceWave = nullptr;
  std::vector<std::uint8_t> m_samples;
};

// The wave every part of the program creates.
class RwaOsWave : public RwaWave {};

// A list of waves that can be written to and read from a ".dic" file: the wave count (int32),
// then one wave record each, in list order. The dictionary has no header of its own. One
// dictionary may be current: waves loaded from files join it.
class RwaWaveDict : public RwObject {
 public:
  static constexpr int kFirstCapacity = 16;
  using Callback = RwaWave* (*)(RwaWave* wave, void* data);

  // A new empty dictionary with one reference for the caller.
  static RwaWaveDict* Create();
  static RwaWaveDict* GetCurrent();
  // Returns the dictionary that was current.
  static RwaWaveDict* SetCurrent(RwaWaveDict* dictionary);
  // Releases the current dictionary (its creator's reference) and leaves none current.
  static void DeleteCurrent();

  // Releases every wave.
  ~RwaWaveDict() override;

  // Takes a reference and appends; the array doubles, from 16.
  void Add(RwaWave* wave);
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  RwaWave* GetAt(int index) const {
    return index >= 0 && index < m_count ? m_items[index] : nullptr;
  }
  // The first wave of exactly that name (case-sensitive), else null.
  RwaWave* FindWave(const char* name) const;
  // Calls back per wave in order; stops when a call returns anything but the wave given.
  void ForEach(Callback callback, void* data) const;
  // Releases every wave and empties the list.
  void Clear();

  bool StreamWrite(RwStream* stream) const override;
  // Appends the stored waves; a count or record that runs past the bytes left stops the read
  // (false, the waves read so far kept).
  bool StreamRead(RwStream* stream) override;

 private:
  RwaWave** m_items = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};

// Writes the dictionary to the file at path (skipped when it cannot be opened); true when
// written whole.
bool WriteWaveDictionary(const RwaWaveDict* dictionary, const char* path);
// Reads the file at path into the dictionary (skipped when it cannot be opened); true when
// read whole. A damaged file is named in the log.
bool ReadWaveDictionary(RwaWaveDict* dictionary, const char* path);
