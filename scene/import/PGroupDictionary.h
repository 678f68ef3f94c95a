#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILoadProgress.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/ILayerDictionary.h"

class PDNode;
class PStream;

// Writes a dictionary: marker 1 and the record of each group in order, then the marker 0.
// 1 when every write went through.
int WriteGroupDictionary(PStream& stream, PDNode* const* groups, int count);

// One stored group of a group dictionary: the dictionary owns it until it is handed out.
struct PGroupDictionaryData {
  PDNode* group = nullptr;
  int used = 0;
};

// A file of ready-built node trees (layers or characters), each record preceded by an int32
// marker above 0; a marker of 0 or less, or the end of the data, ends it. Groups are handed
// out by name; Finish reports the ones never asked for and loads them.
class PGroupDictionary : public ILayerDictionary {
 public:
  PGroupDictionary() = default;
  ~PGroupDictionary() override;

  void Load(const char* fileName) override;
  // The same from bytes in memory (fileName names them in messages).
  void LoadFromMemory(const void* data, std::uint32_t size, const char* fileName);
  void PrepareSave(const char* fileName) override {}
  void OfferGroup(PDNode* group) {}
  // The group stored under name (or name + the file-name suffix), marked used; null when none.
  PDNode* GetGroup(const char* name);
  int HasGroup(const char* name);
  // Takes the entry that holds exactly group out of the list; the group is not deleted.
  void RemoveGroup(PDNode* group);
  PLayer* TakeLayer(const char* name) override;
  void Finish() override;

  int GetCount() const { return m_entries.GetCount(); }
  PGroupDictionaryData* GetEntry(int i) const { return m_entries[i]; }
  int GetState() const { return m_state; }

 private:
  void ReadEntries(PStream& stream);
  int FindEntry(const char* name) const;

  PBaseArray<PGroupDictionaryData> m_entries;
  PStream* m_stream = nullptr;
  int m_state = 0;
  PString m_fileName;
};
