/*
 * Loads waves from files or streams and keeps them in reference-counted dictionaries. A wave gets
 * its device buffer from LoadFromFile, which also adds it to the current dictionary, or from
 * StreamRead, and both keep the sample bytes so that StreamWrite can store them again. A new wave
 * has no reference until something such as a dictionary's Add takes one. Clear gives the
 * dictionary's references back, and the last release of a wave deletes its device buffer.
 */
#include "audio/rw/RwaWave.h"

#include <cstring>
#include <new>

#include "audio/device/CSoundDevice.h"
#include "audio/rw/RwaDevice.h"
#include "core/CLogFile.h"
#include "render/rw/RwStream.h"

namespace {

// Holds no reference of its own; the dictionary's destructor clears it so that it cannot dangle.
RwaWaveDict* g_currentDictionary = nullptr;

// The least a wave record takes: an empty header (word, plugin type, name length), the 3D flag
// and the data size.
constexpr std::uint32_t kMinWaveRecord = 20;

}  // namespace

RwaWave::~RwaWave() { GetSoundDevice().DeleteWave(m_deviceWave); }

bool RwaWave::LoadFromFile(const char* path, const char* name, int is3D) {
  std::vector<std::uint8_t> samples;
  SDeviceWave* deviceWave = GetSoundDevice().LoadWave(path, &samples);
  if (deviceWave == nullptr) {
    return false;
  }
  // The old buffer goes only after the new one has loaded, so a failed load leaves the wave as it
  // was.
  GetSoundDevice().DeleteWave(m_deviceWave);
  m_deviceWave = deviceWave;
  m_samples = std::move(samples);
  SetName(name);
  if (RwaWaveDict* dictionary = RwaWaveDict::GetCurrent()) {
    dictionary->Add(this);
  }
  m_is3D = is3D;
  return true;
}

bool RwaWave::StreamWrite(RwStream* stream) const {
  // A failed write ends the chain at once; an empty wave stores size 0 and no bytes.
  return RwObject::StreamWrite(stream) && stream->WriteInt32(m_is3D) &&
         stream->WriteInt32(std::int32_t(m_samples.size())) &&
         (m_samples.empty() ||
          stream->WriteBytes(m_samples.data(), std::uint32_t(m_samples.size())));
}

bool RwaWave::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  const std::int32_t is3D = stream->ReadInt32();
  std::int32_t size = 0;
  // ReadInt32 has no separate failure result, so the error state is asked; the size is checked
  // against the bytes left before memory is reserved for it.
  if (stream->HasError() || !stream->ReadLength(size)) {
    return false;
  }
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(size));
  if (size > 0 && !stream->ReadBytes(samples.data(), std::uint32_t(size))) {
    return false;
  }
  m_is3D = is3D;
  GetSoundDevice().DeleteWave(m_deviceWave);
  m_deviceWave = GetSoundDevice().CreateWaveFromMemory(samples.data(), std::uint32_t(size));
  // The wave keeps the bytes the device declined, so the dictionary can write them again.
  m_samples = std::move(samples);
  return true;
}

RwaWaveDict* RwaWaveDict::Create() {
  auto* dictionary = new RwaWaveDict;
  dictionary->AddRef();
  return dictionary;
}

RwaWaveDict* RwaWaveDict::GetCurrent() { return g_currentDictionary; }

RwaWaveDict* RwaWaveDict::SetCurrent(RwaWaveDict* dictionary) {
  RwaWaveDict* previous = g_currentDictionary;
  g_currentDictionary = dictionary;
  return previous;
}

void RwaWaveDict::DeleteCurrent() {
  RwaWaveDict* dictionary = g_currentDictionary;
  // Cleared first, because Release may destroy the dictionary; other holders of a reference keep
  // it alive.
  g_currentDictionary = nullptr;
  if (dictionary != nullptr) {
    dictionary->Release();
  }
}

RwaWaveDict::~RwaWaveDict() {
  if (g_currentDictionary == this) {
    g_currentDictionary = nullptr;
  }
  Clear();
  delete[] m_items;
}

void RwaWaveDict::Add(RwaWave* wave) {
  if (wave == nullptr) {
    return;
  }
  if (m_count == m_capacity) {
    const int capacity = m_capacity == 0 ? kFirstCapacity : m_capacity * 2;
    auto** items = new RwaWave*[std::size_t(capacity)];
    if (m_count > 0) {
      std::memcpy(items, m_items, sizeof(RwaWave*) * std::size_t(m_count));
    }
    delete[] m_items;
    m_items = items;
    m_capacity = capacity;
  }
  // Duplicates are not looked for: a wave added twice fills two places and holds two references,
  // which Clear releases one by one.
  wave->AddRef();
  m_items[m_count++] = wave;
}

RwaWave* RwaWaveDict::FindWave(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (int i = 0; i < m_count; ++i) {
    if (std::strcmp(m_items[i]->GetName(), name) == 0) {
      return m_items[i];
    }
  }
  return nullptr;
}

void RwaWaveDict::ForEach(Callback callback, void* data) const {
  for (int i = 0; i < m_count; ++i) {
    if (callback(m_items[i], data) != m_items[i]) {
      return;
    }
  }
}

void RwaWaveDict::Clear() {
  // Released from the last, so a wave's destructor never sees a half-emptied list.
  while (m_count > 0) {
    RwaWave* wave = m_items[--m_count];
    wave->Release();
  }
}

bool RwaWaveDict::StreamWrite(RwStream* stream) const {
  if (!stream->WriteInt32(m_count)) {
    return false;
  }
  for (int i = 0; i < m_count; ++i) {
    if (!m_items[i]->StreamWrite(stream)) {
      return false;
    }
  }
  return true;
}

bool RwaWaveDict::StreamRead(RwStream* stream) {
  std::int32_t count = 0;
  // A record takes at least 20 bytes, so with 100 bytes left a count above 5 is refused before any
  // wave is created.
  if (!stream->ReadLength(count, kMinWaveRecord)) {
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    auto* wave = new RwaOsWave;
    if (!wave->StreamRead(stream)) {
      // Add has not run, so the dictionary holds no reference and the wave is deleted directly.
      delete wave;
      return false;
    }
    Add(wave);  // the dictionary's is the one reference
  }
  return true;
}

bool WriteWaveDictionary(const RwaWaveDict* dictionary, const char* path) {
  RwStream* stream = RwStream::Open(RwStream::kKindFile, RwStream::kModeWrite, path);
  if (stream == nullptr) {
    return false;
  }
  const bool written = dictionary->StreamWrite(stream) && !stream->HasError();
  RwStream::Close(stream);
  return written;
}

bool ReadWaveDictionary(RwaWaveDict* dictionary, const char* path) {
  RwStream* stream = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path);
  if (stream == nullptr) {
    return false;
  }
  // The dictionary is read only behind a valid header; waves read before a failure stay in it.
  bool read = RwStream::ValidateHeader(stream) != 0 && dictionary->StreamRead(stream);
  if (!read) {
    CLogFile::Printf(g_pLogFile, 0, "Wave dictionary %s refused: damaged or cut short", path);
  }
  RwStream::Close(stream);
  return read;
}
