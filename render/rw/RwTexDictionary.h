#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "render/rw/RwObject.h"

class RwStream;
class RwTexture;

// A named set of textures (object kind 6) that resolves texture names. Every dictionary
// stands in one process-wide list that holds a reference to it; one of them is the current
// dictionary: lookups search it first, then every other active dictionary in list order, and
// textures loaded by name join it.
//
// Dictionary file ".dic" (32-bit little-endian): the number of textures n, then n entries of
// a texture record (the object header with the texture's name), the byte count s of the
// texture's DDS file and the s bytes. A dictionary has no header of its own.
class RwTexDictionary : public RwObject {
 public:
  static constexpr int kKind = 6;
  using TextureList = PBaseArray<RwTexture, 16>;
  using TextureCallback = RwTexture* (*)(RwTexture* texture, void* data);
  using DictionaryCallback = RwTexDictionary* (*)(RwTexDictionary* dictionary, void* data);

  // A new empty, active dictionary appended to the list (which holds its one reference).
  static RwTexDictionary* Create();
  // Create, then the dictionary reads itself from the stream; null (and the dictionary
  // destroyed) when the stream is bad.
  static RwTexDictionary* CreateFromStream(RwStream* stream);
  // Removes it from the list (later entries move down) and releases the list's reference.
  // A current dictionary hands over to the start-up dictionary (none when it is that one). 1.
  static int Destroy(RwTexDictionary* dictionary);
  // Releases every dictionary of the list; none is current afterwards.
  static void DestroyAll();
  static RwTexDictionary* GetCurrent();
  // Returns the dictionary.
  static RwTexDictionary* SetCurrent(RwTexDictionary* dictionary);
  // The dictionary that becomes current when the current one is destroyed.
  static void SetStartupDictionary(RwTexDictionary* dictionary);
  static int GetCount();
  static RwTexDictionary* GetAt(int index);

  // The current dictionary's texture of that name (exact case), else the first in the other
  // active dictionaries in list order; null when none. No reference is added.
  static RwTexture* FindTexture(const char* name);
  // Nothing when FindTexture knows the name; else the dictionary takes a reference and
  // appends it.
  static RwTexture* AddTexture(RwTexDictionary* dictionary, RwTexture* texture);
  // For a texture that a record named; takes the caller's reference on texture and returns
  // the texture to use with one reference for the caller: the known texture of its name
  // (the one given is released), else the given one after it loaded its file and, unless its
  // name is known by then, joined the current dictionary.
  static RwTexture* ResolveTexture(RwTexture* texture);
  // A new texture of that name through ResolveTexture; one reference for the caller.
  static RwTexture* FindOrLoad(const char* name);
  // From the last texture to the first, every texture held only by the dictionary is removed
  // (later entries move down) and released. Returns the dictionary.
  static RwTexDictionary* RemoveUnused(RwTexDictionary* dictionary);
  // Calls back per texture in order; stops when a call returns something other than the
  // texture it was given. Returns the dictionary.
  static RwTexDictionary* ForAllTextures(RwTexDictionary* dictionary, TextureCallback callback,
                                         void* data);
  // The same over the dictionary list; 1.
  static int ForAllDictionaries(DictionaryCallback callback, void* data);
  static const TextureList& GetTextures(const RwTexDictionary* dictionary) {
    return dictionary->m_textures;
  }

  int IsActive() const { return m_active; }
  void SetActive(int active) { m_active = active; }

  // The ".dic" file. Writing skips (with a console line) every texture whose device texture
  // kept no file bytes; the count covers what is written. Reading bounds every count and
  // byte count by the bytes left; an entry whose name is already known is skipped.
  bool StreamWrite(RwStream* stream) const override;
  bool StreamRead(RwStream* stream) override;
  // 0: a dictionary is not measured.
  std::int32_t StreamSize() const override;

 protected:
  ~RwTexDictionary() override;

 private:
  RwTexDictionary();
  bool ReadEntry(RwStream* stream);

  TextureList m_textures;
  int m_active = 1;
};

// Free-function forms: the dictionary, or null when the write failed; the size (0).
RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* dictionary, RwStream* stream);
std::int32_t RwTexDictionaryStreamGetSize(const RwTexDictionary* dictionary);
