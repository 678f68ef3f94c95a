#pragma once
#include "scene/import/IImportCharacters.h"
#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "scene/nodes/ICharacters.h"
#include "scene/nodes/IEntities.h"
#include "scene/nodes/IGroupPhysics.h"
#include "scene/nodes/IImportGroup.h"
#include "scene/nodes/ILevelGroups.h"

class PGroup;
class PGroupDictionary;
class PNode;
class PObject;
class PStream;
class PTextureDictionary;
class RpClump;
struct PImportSettings;

// One character's clip names collected while a level loads.
struct PAnimationList {
  PString character;
  PStringArray clips;
  int used = 0;
};

// The one importer of characters: finds a character's files, loads its model (or its packed
// form), texture dictionary, scene file and animations into a new character and restores the
// import state afterwards, also when the import fails. It also keeps the stack of level
// texture dictionaries, the current level's character dictionary, the clip names collected
// per character and the current import group. Main thread only.
class PImportMaster : public IImportGroup {
 public:
  PImportMaster() = default;
  ~PImportMaster() override;
  PImportMaster(const PImportMaster&) = delete;
  PImportMaster& operator=(const PImportMaster&) = delete;

  PGroup* GetCurrentGroup() override { return m_currentGroup; }
  void SetCurrentGroup(PGroup* group) override { m_currentGroup = group; }
  PGroup* GetCurrentImportGroup() const { return m_currentGroup; }
  void SetCurrentImportGroup(PGroup* group) { m_currentGroup = group; }

  // ImportCharacter with the char ref's file name, use-dictionary and mirror-helpers values.
  PGroup* ImportCharRef(PObject* charRef, PImportSettings* settings);
  // The new character, or none (the texture dictionary, the texture search path and the
  // import group are as before either way).
  PGroup* ImportCharacter(const char* name, PImportSettings* settings, int useDictionary,
                          int mirrorHelpers, PObject* charRef);
  // The model path + ".dfx" onto the character, then its scene file; false when the model
  // does not open (the character is then deleted).
  bool ImportModel(PGroup* character, const PStringArray* clips, const char* path);
  // The packed record path ("_win" with clump instancing) + ".pcb" into the character, then
  // its ".pab" clips; the character stays, empty, without the file. True. An installed record
  // (the data root's own characters) is read as the game's content, also while an outside
  // level loads.
  bool ImportPackedCharacter(PGroup* character, const PStringArray* clips, const char* path,
                             bool installed);
  // Whether animation key tracks are stored with their clips (1) or with their channels (0).
  int TracksWithClips();

  // A new current dictionary loaded from base and pushed, unless the current one is kept;
  // the load result (1 from the file).
  int LoadTextureDictionary(const char* base);
  // The current dictionary goes; the newest remaining one becomes current.
  void PopTextureDictionary();
  void SaveTextureDictionary();
  // Every dictionary and the character dictionary go.
  void Clear();
  PTextureDictionary* GetCurrentTextureDictionary() const { return m_currentDictionary; }
  int GetTextureDictionaryCount() const { return m_dictionaries.GetCount(); }

  // The character dictionary of a level folder: folder + "charDictionary" + the file-name
  // and platform suffixes + ".dic".
  static PString CharDictionaryFile(const char* folder);
  // The file of CharDictionaryFile, prepared for saving or loaded as the settings say.
  void LoadCharDictionary(const char* folder);
  void FinishCharDictionary();
  void DeleteCharDictionary();
  PGroupDictionary* GetCharDictionary() const { return m_charDictionary; }

  // Appends the clip unless the character's list holds it (the list made on first use).
  void AddAnimation(const char* characterName, const char* clipName);
  // The character's list, made empty when missing.
  PStringArray& GetAnimationList(const char* characterName);
  PAnimationList* FindAnimationList(const char* characterName);
  void ClearAnimationLists();

  int GetUseDictionary() const { return m_useDictionary; }

 private:
  PGroup* m_currentGroup = nullptr;
  int m_useDictionary = 1;
  PTextureDictionary* m_currentDictionary = nullptr;
  PBaseArray<PTextureDictionary> m_dictionaries;
  PGroupDictionary* m_charDictionary = nullptr;
  PBaseArray<PAnimationList> m_animationLists;
};

PImportMaster& GetImportMaster();

// name + "_win".
PString AppendWinSuffix(const char* name);
