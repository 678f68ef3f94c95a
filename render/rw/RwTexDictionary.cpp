/*
 * Keeps the process-wide list of texture dictionaries and resolves texture names through it. A
 * name that the lookup does not find is loaded from its file, and the texture joins the current
 * dictionary. The list holds one reference on each dictionary and a dictionary one on each of its
 * textures, while lookups add none. Reading a dictionary file uses the same lookup to pass over
 * names already known. The current and start-up pointers are plain links without a reference,
 * which Destroy and DestroyAll reset.
 */
#include "render/rw/RwTexDictionary.h"

#include <cstring>
#include <new>

#include "core/MemMgr/MemMgr.h"
#include "core/PString.h"
#include "render/device/TextureList.h"
#include "render/rw/IRwEngine.h"
#include "render/rw/RwStream.h"
#include "render/rw/RwTexture.h"

namespace {
// The list is built at the first call, so code that runs during static initialisation already
// finds it constructed.
PBaseArray<RwTexDictionary, 16>& List() {
  static PBaseArray<RwTexDictionary, 16> list;
  return list;
}
RwTexDictionary* g_currentDictionary = nullptr;
RwTexDictionary* g_startup = nullptr;

// The smallest texture entry: an object header with empty name (12 bytes) and a byte count.
constexpr std::uint32_t kMinimumEntryBytes = 16;

// A linear scan: of two textures with the same name the earlier one wins.
RwTexture* FindIn(const RwTexDictionary* dictionary, const char* name) {
  for (RwTexture* texture : RwTexDictionary::GetTextures(dictionary)) {
    if (std::strcmp(texture->GetName(), name) == 0) {
      return texture;
    }
  }
  return nullptr;
}

// The bytes of the DDS file a device texture kept, or null. A record without a device keeps
// an image's rows instead, which a dictionary entry, read back as DDS data, cannot hold.
const void* KeptBytes(const RwTexture* texture, std::int32_t* length) {
  const tagITEXINFO* record = RwTexture::GetDeviceTexture(texture);
  // The length is tested before memcmp, which reads 4 bytes.
  if (record == nullptr || record->fileCopy == nullptr || record->bytes < 4 ||
      std::memcmp(record->fileCopy, "DDS ", 4) != 0) {
    return nullptr;
  }
  *length = record->bytes;
  // The bytes stay the record's, so the pointer is good only while the texture keeps this device
  // texture.
  return record->fileCopy;
}
}  // namespace

RwTexDictionary::RwTexDictionary() { SetObjectTypeWord(kKind); }

RwTexDictionary::~RwTexDictionary() {
  // Only the dictionary's own reference is dropped; a texture that something else holds lives on.
  for (int i = m_textures.GetCount() - 1; i >= 0; --i) {
    RwTexture::Release(m_textures[i]);
  }
  m_textures.Clear();
}

RwTexDictionary* RwTexDictionary::Create() {
  RwTexDictionary* dictionary = new (std::nothrow) RwTexDictionary();
  if (dictionary == nullptr) {
    return nullptr;
  }
  dictionary->AddRef();
  List().Add(dictionary);
  return dictionary;
}

RwTexDictionary* RwTexDictionary::CreateFromStream(RwStream* stream) {
  RwTexDictionary* dictionary = Create();
  if (dictionary == nullptr) {
    return nullptr;
  }
  if (stream == nullptr || !dictionary->StreamRead(stream)) {
    // Destroy takes the half-read dictionary off the list again and drops its references on the
    // textures read so far.
    Destroy(dictionary);
    return nullptr;
  }
  return dictionary;
}

int RwTexDictionary::Destroy(RwTexDictionary* dictionary) {
  // The release below happens only when the list still held the dictionary, so a second Destroy
  // does not drop a second reference.
  if (dictionary == nullptr || !List().Remove(dictionary)) {
    return 1;
  }
  // Cleared before the current pointer is replaced: when one dictionary is both, the current
  // pointer becomes null and not the dictionary that is about to go.
  if (g_startup == dictionary) {
    g_startup = nullptr;
  }
  if (g_currentDictionary == dictionary) {
    g_currentDictionary = g_startup;
  }
  dictionary->Release();
  return 1;
}

void RwTexDictionary::DestroyAll() {
  g_currentDictionary = nullptr;
  g_startup = nullptr;
  while (List().GetCount() > 0) {
    // Each dictionary leaves the list before its release, so the list does not hold a deleted one.
    RwTexDictionary* dictionary = List()[List().GetCount() - 1];
    List().RemoveAt(List().GetCount() - 1);
    dictionary->Release();
  }
}

RwTexDictionary* RwTexDictionary::GetCurrent() { return g_currentDictionary; }

RwTexDictionary* RwTexDictionary::SetCurrent(RwTexDictionary* dictionary) {
  g_currentDictionary = dictionary;
  return dictionary;
}

void RwTexDictionary::SetStartupDictionary(RwTexDictionary* dictionary) { g_startup = dictionary; }

int RwTexDictionary::GetCount() { return List().GetCount(); }

RwTexDictionary* RwTexDictionary::GetAt(int index) {
  return index >= 0 && index < List().GetCount() ? List()[index] : nullptr;
}

// Lookups

RwTexture* RwTexDictionary::FindTexture(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  if (g_currentDictionary != nullptr) {
    if (RwTexture* texture = FindIn(g_currentDictionary, name)) {
      return texture;
    }
  }
  for (RwTexDictionary* dictionary : List()) {
    // The current dictionary was searched above, whatever its active flag says; the flag counts
    // only for the others.
    if (dictionary != g_currentDictionary && dictionary->m_active) {
      if (RwTexture* texture = FindIn(dictionary, name)) {
        return texture;
      }
    }
  }
  return nullptr;
}

RwTexture* RwTexDictionary::AddTexture(RwTexDictionary* dictionary, RwTexture* texture) {
  // The lookup covers the current and all active dictionaries, not just this one, so a texture can
  // come back without having joined.
  if (dictionary == nullptr || texture == nullptr || FindTexture(texture->GetName()) != nullptr) {
    return texture;
  }
  texture->AddRef();
  dictionary->m_textures.Add(texture);
  return texture;
}

RwTexture* RwTexDictionary::ResolveTexture(RwTexture* texture) {
  if (texture == nullptr) {
    return nullptr;
  }
  if (RwTexture* known = FindTexture(texture->GetName())) {
    // The caller's reference moves from the given texture to the known one. When both are the same
    // object, that reference is already in the right place.
    if (known != texture) {
      known->AddRef();
      RwTexture::Release(texture);
    }
    return known;
  }
  RwTexture::LoadFromFile(texture, texture->GetName());
  // The load result is not tested: a texture whose file was not found joins as well, so the next
  // lookup of its name finds it and does not search the disk again. After joining it has two
  // references, the caller's and the dictionary's.
  if (FindTexture(texture->GetName()) == nullptr && g_currentDictionary != nullptr) {
    texture->AddRef();
    g_currentDictionary->m_textures.Add(texture);
  }
  return texture;
}

RwTexture* RwTexDictionary::FindOrLoad(const char* name) {
  RwTexture* texture = RwTexture::Create();
  if (texture == nullptr) {
    return nullptr;
  }
  texture->SetName(name);
  return ResolveTexture(texture);
}

RwTexDictionary* RwTexDictionary::RemoveUnused(RwTexDictionary* dictionary) {
  if (dictionary == nullptr) {
    return nullptr;
  }
  // Runs from the end because RemoveAt moves later entries down; a forward walk would step over
  // the one after each removal.
  for (int i = dictionary->m_textures.GetCount() - 1; i >= 0; --i) {
    RwTexture* texture = dictionary->m_textures[i];
    // A count of 1 is the dictionary's own reference, so nobody else holds the texture.
    if (texture->GetRefCount() == 1) {
      dictionary->m_textures.RemoveAt(i);
      RwTexture::Release(texture);
    }
  }
  return dictionary;
}

RwTexDictionary* RwTexDictionary::ForAllTextures(RwTexDictionary* dictionary,
                                                 TextureCallback callback, void* data) {
  if (dictionary == nullptr) {
    return nullptr;
  }
  // The count is read again on each turn, so textures that the callback appends are visited too.
  // If it removes the texture it was given, the next one moves into that place and is passed over.
  for (int i = 0; i < dictionary->m_textures.GetCount(); ++i) {
    RwTexture* texture = dictionary->m_textures[i];
    if (callback(texture, data) != texture) {
      break;
    }
  }
  return dictionary;
}

int RwTexDictionary::ForAllDictionaries(DictionaryCallback callback, void* data) {
  for (int i = 0; i < List().GetCount(); ++i) {
    RwTexDictionary* dictionary = List()[i];
    if (callback(dictionary, data) != dictionary) {
      break;
    }
  }
  return 1;
}

// The dictionary file

bool RwTexDictionary::StreamWrite(RwStream* stream) const {
  // The count stands first in the file, so the textures that can be written are gathered before
  // anything goes out: of five textures, two without kept bytes, the file gets the count 3 and
  // three entries.
  PBaseArray<RwTexture, 16> written;
  for (RwTexture* texture : m_textures) {
    std::int32_t length = 0;
    if (KeptBytes(texture, &length) != nullptr) {
      written.Add(texture);
    } else {
      PString line;
      line.Format("RwTexture '%s' has no texture data for saving to dictionary!\n",
                  texture->GetName());
      RwEngine().ConsolePrint(line.c_str());
    }
  }
  bool ok = stream->WriteInt32(written.GetCount());
  for (const RwTexture* texture : written) {
    std::int32_t length = 0;
    const void* bytes = KeptBytes(texture, &length);
    // Once a step fails, ok keeps the later writes from running.
    ok = ok && texture->StreamWrite(stream);
    ok = ok && stream->WriteInt32(length);
    ok = ok && stream->WriteBytes(bytes, std::uint32_t(length));
  }
  return ok;
}

bool RwTexDictionary::StreamRead(RwStream* stream) {
  std::int32_t count = 0;
  // With 160 bytes left after the count, 10 entries pass and 11 are refused, since 11 * 16 = 176.
  if (!stream->ReadLength(count, kMinimumEntryBytes)) {
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (!ReadEntry(stream)) {
      return false;
    }
  }
  return true;
}

// Until the texture is added at the end, its creation reference belongs to this method, so each
// earlier exit has to release it.
bool RwTexDictionary::ReadEntry(RwStream* stream) {
  RwTexture* texture = RwTexture::Create();
  if (texture == nullptr) {
    stream->SetError("no memory for a texture");
    return false;
  }
  std::int32_t size = 0;
  if (!texture->StreamRead(stream) || !stream->ReadLength(size)) {
    RwTexture::Release(texture);
    return false;
  }
  // While this dictionary is active or current, the lookup also sees entries read earlier from the
  // same file, so of two entries with one name the first stays.
  if (FindTexture(texture->GetName()) != nullptr) {
    // The name is known: its bytes are passed over and the texture goes again.
    RwTexture::Release(texture);
    return stream->Skip(std::uint32_t(size));
  }
  // An entry with byte count 0 still adds a texture, with its name but no device texture.
  if (size > 0) {
    void* block = PHeapManager::Alloc(std::size_t(size), PHEAP_GENERIC);
    if (block == nullptr) {
      RwTexture::Release(texture);
      stream->SetError("no memory for texture data");
      return false;
    }
    if (!stream->ReadBytes(block, std::uint32_t(size))) {
      PHeapManager::Free(block);
      RwTexture::Release(texture);
      return false;
    }
    tagITEXINFO* record = CreateTextureFromDDSMemory(block, size, 0);
    // The block served only as input and goes whether or not a device texture came of it.
    PHeapManager::Free(block);
    // Data that gives no device texture is not a stream error: the texture joins without one and
    // reading goes on at the next entry.
    if (record != nullptr) {
      RwTexture::SetDeviceTexture(texture, record);
      SetTextureName(record, texture->GetName());
    }
  }
  // The creation reference becomes the dictionary's.
  m_textures.Add(texture);
  return true;
}

std::int32_t RwTexDictionary::StreamSize() const { return 0; }

RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* dictionary, RwStream* stream) {
  if (dictionary == nullptr || stream == nullptr || !dictionary->StreamWrite(stream)) {
    return nullptr;
  }
  return const_cast<RwTexDictionary*>(dictionary);
}

std::int32_t RwTexDictionaryStreamGetSize(const RwTexDictionary* dictionary) {
  return dictionary != nullptr ? dictionary->StreamSize() : 0;
}
