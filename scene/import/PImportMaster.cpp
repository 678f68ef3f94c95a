/*
 * Imports characters and keeps what imports share: a stack of texture dictionaries, the character
 * dictionary and the clip names registered per character. A character comes either straight from
 * the loaded character dictionary or from files, where its name is checked, its folder searched,
 * and a packed or a model reader fills a newly created character. The character subsystem is
 * reached only through ImportCharacters(). Clip names have to be registered before the import that
 * should use them. Texture search path, current dictionary and current import group are changed
 * during a file import and put back when it ends.
 */
#include "scene/import/PImportMaster.h"

#include <cstring>

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "render/stream/PStream.h"
#include "engine/PSettings.h"
#include "gfx/PRessourceMaster.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwStream.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"
#include "scene/import/PGroupDictionary.h"
#include "scene/import/PSceneLoader.h"
#include "scene/import/PTextureDictionary.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILoadProgress.h"
#include "scene/level/PGameContentScope.h"
#include "scene/nodes/PGroup.h"

// Defined here because the header only forward-declares PGroup; the delete needs the full type to
// run its destructor.
void PNullImportCharacters::DeleteCharacter(PGroup* character) { delete character; }

namespace {

// What an import changes and puts back, on every path out.
class ImportStateScope {
 public:
  // Only records the present state, so the scope has to be built before the import changes the
  // first of these values.
  explicit ImportStateScope(PImportMaster& master)
      : m_master(master),
        m_searchPath(GetTextureSearchPath()),
        m_dictionary(RwTexDictionary::GetCurrent()),
        m_group(master.GetCurrentImportGroup()) {}
  ~ImportStateScope() {
    // The delete comes before the restore, so the earlier dictionary ends up current whatever the
    // delete does to that setting.
    delete m_own;
    RwTexDictionary::SetCurrent(m_dictionary);
    SetTextureSearchPath(m_searchPath.c_str());
    m_master.SetCurrentImportGroup(m_group);
  }
  ImportStateScope(const ImportStateScope&) = delete;
  ImportStateScope& operator=(const ImportStateScope&) = delete;

  // The character's own dictionary, deleted at the end unless it was handed on.
  void Own(PTextureDictionary* dictionary) { m_own = dictionary; }
  PTextureDictionary* HandOn() {
    // Clearing m_own passes the duty to delete to the caller; the destructor then deletes nullptr,
    // which does nothing.
    PTextureDictionary* dictionary = m_own;
    m_own = nullptr;
    return dictionary;
  }

 private:
  PImportMaster& m_master;
  PString m_searchPath;
  RwTexDictionary* m_dictionary;
  PGroup* m_group;
  PTextureDictionary* m_own = nullptr;
};

// The folder part of a path (up to its last separator), empty without one.
PString FolderOf(const PString& path) {
  const char* text = path.c_str();
  const char* slash = std::strrchr(text, '/');
  const char* back = std::strrchr(text, '\\');
  // The later of the two separators counts, so mixed paths work: "a/b\c" has them at 1 and 3, and
  // the first 4 characters, "a/b\", are kept.
  const char* last = slash > back ? slash : back;
  PString folder;
  if (last != nullptr) {
    folder.SetN(text, int(last - text) + 1);
  }
  return folder;
}

// Whether the content being imported is trusted: the current level's trust, else trusted.
bool LevelTrusted() {
  const PLevel* level = GetCurrentLevel();
  return level == nullptr || level->IsTrusted();
}

}  // namespace

// The dictionaries go with Clear at shutdown, while the Rw layer still runs.
PImportMaster::~PImportMaster() { ClearAnimationLists(); }

PImportMaster& GetImportMaster() {
  static PImportMaster master;
  return master;
}

PString AppendWinSuffix(const char* name) { return PString(name != nullptr ? name : "") + "_win"; }

// The char ref goes along only to name it in the error message and to find the parent group whose
// name is passed to the file search.
PGroup* PImportMaster::ImportCharRef(PObject* charRef, PImportSettings* settings) {
  IImportCharacters& characters = ImportCharacters();
  return ImportCharacter(characters.GetCharFileName(charRef), settings,
                         characters.GetUseDictionary(charRef), characters.GetMirrorHelpers(charRef),
                         charRef);
}

PGroup* PImportMaster::ImportCharacter(const char* name, PImportSettings* settings,
                                       int useDictionary, int mirrorHelpers, PObject* charRef) {
  PSettings* engine = GetSettings();
  IImportCharacters& characters = ImportCharacters();
  if (settings != nullptr) {
    settings->ImportLights = 1;
  }
  // Kept in a member because TracksWithClips asks for it while the scene of this character is
  // being read.
  m_useDictionary = useDictionary;
  LoadProgress().UpdateLoadingScreen();
  PString fileName = name != nullptr ? name : "";
  // In this mode the dictionary is the only source: a name it does not hold gives null, and no
  // file is searched.
  if (useDictionary != 0 && engine->GetLoadCharDictionary() != 0) {
    PDNode* group =
        m_charDictionary != nullptr ? m_charDictionary->GetGroup(fileName.c_str()) : nullptr;
    return dynamic_cast<PGroup*>(group);
  }
  const PStringArray* clips = nullptr;
  if (PAnimationList* list = FindAnimationList(fileName.c_str())) {
    clips = &list->clips;
    list->used = 1;
  }
  bool binaries = engine->GetLoadCharBinaries() != 0;
  const char* extension = binaries ? ".pcb" : ".prc";

  // A character file name is a path under the data root; from outside content a plain name.
  PString checked;
  const PLevel* current = GetCurrentLevel();
  const char* levelFolder = current != nullptr ? current->GetDataPath() : GetDataRootPath();
  const PString probe = PString(levelFolder) + "characters/";
  // Only the verdict counts here; the resolved text is not used further. The name is tested before
  // it reaches the folder searches, and the real path is resolved again below once the folder is
  // known.
  if (!ResolveContentPath(GetDataRootPath(), probe.c_str(), fileName.c_str(), LevelTrusted(),
                          checked)) {
    PENGINE_ERROR("character file name '%s' of '%s' %s; not loaded", fileName.c_str(),
                  charRef != nullptr ? charRef->GetName() : "(none)",
                  ContentPathRefusal(LevelTrusted()));
    return nullptr;
  }
  // The folder: name + suffix first (quietly), else the name itself with the error report.
  PString folder;
  if (PLevel* level = GetCurrentLevel()) {
    PDNode* owner = charRef != nullptr ? charRef->GetParentGroup() : nullptr;
    // The owner's name is passed to the search only when it is a plain base name; otherwise the
    // search gets null.
    const char* report =
        owner != nullptr && IsPlainBaseName(owner->GetName()) ? owner->GetName() : nullptr;
    const char* suffix = engine->GetFileNameSuffix();
    if (suffix != nullptr && suffix[0] != '\0') {
      PString suffixed = fileName + suffix;
      folder = level->FindLevelFile(suffixed.c_str(), "characters/", extension, report, 0);
      if (!folder.IsEmpty()) {
        // The suffixed name replaces the plain one only after a hit, so the later searches, the
        // path and the new character's name all follow the file that was found.
        fileName = suffixed;
      }
    }
    // Read as models and scene files, a character the level ships only packed (the menus'
    // characters beside the models of the rest) is read packed.
    if (folder.IsEmpty() && !binaries) {
      folder = level->FindLevelFile(fileName.c_str(), "characters/", extension, report, 0);
      if (folder.IsEmpty()) {
        folder = level->FindLevelFile(fileName.c_str(), "characters/", ".pcb", report, 0);
        // Switching the flag here also selects the packed reader further down; after a miss it
        // stays false and the reporting search still looks for the ".prc" file.
        binaries = !folder.IsEmpty();
      }
    }
    if (folder.IsEmpty()) {
      folder = level->FindLevelFile(fileName.c_str(), "characters/", extension, report, 1);
    }
  }
  if (folder.IsEmpty() && engine->GetLoadCharDictionary() == 0) {
    return nullptr;
  }
  // The file as the search found it, its name's "." and ".." parts resolved; a name found
  // nowhere (the character dictionary's case) stands in the data path, not the working folder.
  PString path;
  if (!ResolveContentPath(GetDataRootPath(), folder.IsEmpty() ? levelFolder : folder.c_str(),
                          fileName.c_str(), LevelTrusted(), path)) {
    return nullptr;
  }

  // Every return from here on undoes the changes below through this object.
  ImportStateScope state(*this);
  PString searchPath;
  if (path.Contains("levels")) {
    // A path containing "levels" puts the texture folder beside the character first, ahead of the
    // shared character textures.
    searchPath = path.GetDirectory() + PRessourceMaster::GetTextureFolder() + ";";
  }
  PString characterTextures;
  searchPath += PRessourceMaster::GetCharacterTexturePath(characterTextures);
  SetTextureSearchPath(searchPath.c_str());

  if (useDictionary == 0) {
    auto* dictionary = new PTextureDictionary;
    // Handed to the scope before loading, so that each early return below deletes it.
    state.Own(dictionary);
    dictionary->Load(path.c_str());
    if (RwTexDictionary* own = dictionary->GetDictionary()) {
      own->SetActive(0);
    }
    dictionary->MakeCurrent();
  }

  PGroup* character = characters.CreateCharacter(fileName.c_str());
  if (character == nullptr) {
    return nullptr;
  }
  // TracksWithClips looks at this group during the read, so it has to be set before either reader
  // starts.
  SetCurrentImportGroup(character);
  if (clips != nullptr && clips->GetCount() > 0) {
    characters.SetAnimationListName(character, character->GetName());
  }
  if (mirrorHelpers != 0) {
    characters.EnableMirrorHelpers(character);
  }
  // Found in the data root's own characters folder: the game's installed content.
  const bool installed = folder == PString(GetDataRootPath()) + "characters/";
  const bool loaded = binaries ? ImportPackedCharacter(character, clips, path.c_str(), installed)
                               : ImportModel(character, clips, path.c_str());
  // ImportModel has already deleted the character when it returns false, so it must not be touched
  // here.
  if (!loaded) {
    return nullptr;
  }
  if (useDictionary != 0 && engine->GetSaveCharDictionary() != 0 && m_charDictionary != nullptr) {
    m_charDictionary->OfferGroup(character);
  }
  if (useDictionary == 0) {
    // HandOn keeps the scope from deleting the dictionary that the character now refers to. This
    // comes after the read, since a failed import has to leave it with the scope.
    characters.SetTextureDictionary(character, state.HandOn());
  }
  LoadProgress().UpdateLoadingScreen();
  return character;
}

// Reads the clump from the ".dfx" file, then the scene file into the same character. The clump
// goes first because the object tree is built from it. If the model file does not open, the
// character is deleted and the caller's pointer is dead.
bool PImportMaster::ImportModel(PGroup* character, const PStringArray* clips, const char* path) {
  PString model = PString(path) + ".dfx";
  for (char* c = model.GetData(); *c != '\0'; ++c) {
    if (*c == '\\') {
      *c = '/';
    }
  }
  RwStream* stream = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, model.c_str());
  if (stream == nullptr) {
    ImportCharacters().DeleteCharacter(character);
    return false;
  }
  RpClump* clump = RpClump::CreateFromStream(stream);
  RwStream::Close(stream);
  ImportCharacters().SetClump(character, clump);
  PString name = character->GetName();
  LoadSceneFile(path, clips, character, name.c_str());
  return true;
}

// Fills the character from one ".pcb" record, then adds its registered clips from ".pab" files in
// the same folder. With clump instancing on, "characters/bob" is read from
// "characters/bob_win.pcb". A clip that is refused or does not open is passed over and the others
// are still read.
bool PImportMaster::ImportPackedCharacter(PGroup* character, const PStringArray* clips,
                                          const char* path, bool installed) {
  PString file = path;
  if (GetSettings()->GetClumpInstancing() != 0) {
    file = AppendWinSuffix(file.c_str());
  }
  file += ".pcb";
  PStream stream;
  if (stream.OpenRead(file.c_str()) == 0) {
    return true;
  }
  // Reading the record can replace the name, so it is saved here and set again afterwards; the
  // clip file names are built from it.
  PString name = character->GetName();
  if (installed) {
    // The scope covers just this one read and ends with the braces, so the clips below are read
    // outside it.
    PGameContentScope own;
    stream.ReadNode(character);
  } else {
    stream.ReadNode(character);
  }
  stream.Close();
  character->SetName(name.c_str());
  // When the level's list already holds another character of this name, the clips are not read
  // again for this one.
  if (clips == nullptr || ImportCharacters().HasOtherCharacterNamed(character, name.c_str())) {
    return true;
  }
  const PString folder = FolderOf(file);
  for (int i = 0; i < clips->GetCount(); ++i) {
    const PString& clip = clips->GetAt(i);
    // Character "bob" with clip "run" gives "bob__run.pab"; an unnamed character gives "run.pab".
    const PString clipName = (name.IsEmpty() ? clip : name + "__" + clip) + ".pab";
    PString clipFile;
    if (!ResolveContentPath(GetDataRootPath(), folder.c_str(), clipName.c_str(), LevelTrusted(),
                            clipFile)) {
      PENGINE_ERROR("character '%s': clip file name '%s' is refused", name.c_str(),
                    clipName.c_str());
      continue;
    }
    PStream clipStream;
    if (clipStream.OpenRead(clipFile.c_str()) != 0) {
      ImportCharacters().ReadPackedClip(character, clip.c_str(), &clipStream);
      clipStream.Close();
    }
  }
  return true;
}

// Answers 1 without an import group. While the dictionary that the group would go into is being
// saved the answer is 0; otherwise it is 1 only if at least one clip is registered under the
// group's name.
int PImportMaster::TracksWithClips() {
  if (m_currentGroup == nullptr) {
    return 1;
  }
  PSettings* settings = GetSettings();
  // A group that is its own character is a character root and follows the character dictionary's
  // setting; any other follows the layer dictionary's.
  if (m_currentGroup->GetCharacter() == m_currentGroup) {
    if (settings->GetSaveCharDictionary() != 0 && m_useDictionary != 0) {
      return 0;
    }
  } else if (settings->GetSaveLayerDictionary() != 0) {
    return 0;
  }
  PAnimationList* list = FindAnimationList(m_currentGroup->GetName());
  return list != nullptr && list->clips.GetCount() > 0 ? 1 : 0;
}

// Pushes a new dictionary and makes it current, even when Load reports 0. The early return pushes
// nothing: it keeps the current dictionary when textures outlive the level and no dictionary file
// is to be loaded.
int PImportMaster::LoadTextureDictionary(const char* base) {
  PSettings* settings = GetSettings();
  if (settings->GetDestroyTexturesOnRemoveLevel() == 0 && m_currentDictionary != nullptr &&
      settings->GetLoadTextureDictionary() == 0) {
    return 1;
  }
  auto* dictionary = new PTextureDictionary;
  int loaded = dictionary->Load(base);
  m_currentDictionary = dictionary;
  dictionary->MakeCurrent();
  m_dictionaries.Add(dictionary);
  return loaded;
}

// Deletes the current dictionary and returns to the one loaded before it: after A and B, a pop
// deletes B and makes A current. It leaves the list before the delete, so no dead pointer stays
// behind.
void PImportMaster::PopTextureDictionary() {
  if (m_currentDictionary != nullptr) {
    m_dictionaries.Remove(m_currentDictionary);
    delete m_currentDictionary;
    m_currentDictionary = nullptr;
  }
  if (!m_dictionaries.IsEmpty()) {
    m_currentDictionary = m_dictionaries[m_dictionaries.GetCount() - 1];
    m_currentDictionary->MakeCurrent();
  }
}

void PImportMaster::SaveTextureDictionary() {
  if (m_currentDictionary != nullptr && GetSettings()->GetSaveTextureDictionary() != 0) {
    m_currentDictionary->SaveIfEnabled();
  }
}

void PImportMaster::Clear() {
  for (int i = 0; i < m_dictionaries.GetCount(); ++i) {
    delete m_dictionaries[i];
  }
  m_dictionaries.Clear();
  // The current dictionary is one of the list's own, already deleted in the loop, so the pointer
  // is only reset.
  m_currentDictionary = nullptr;
  DeleteCharDictionary();
}

PString PImportMaster::CharDictionaryFile(const char* folder) {
  PSettings* settings = GetSettings();
  PString name =
      PString(folder != nullptr ? folder : "") + "charDictionary" + settings->GetFileNameSuffix();
  // Both suffixes have to go in before the extension, so ".dic" is added last.
  settings->AddPlatformSuffix(name, false);
  name += ".dic";
  return name;
}

void PImportMaster::LoadCharDictionary(const char* folder) {
  DeleteCharDictionary();
  m_charDictionary = new PGroupDictionary;
  PSettings* settings = GetSettings();
  const PString name = CharDictionaryFile(folder);
  // Saving takes precedence over loading. With neither setting on, the dictionary exists but stays
  // empty.
  if (settings->GetSaveCharDictionary() != 0) {
    m_charDictionary->PrepareSave(name.c_str());
  } else if (settings->GetLoadCharDictionary() != 0) {
    m_charDictionary->Load(name.c_str());
  }
}

void PImportMaster::FinishCharDictionary() {
  if (m_charDictionary != nullptr) {
    // Finish runs while m_charDictionary is still set, because an import during it looks there for
    // its group; deleting first would leave nothing to find.
    m_charDictionary->Finish();
  }
  DeleteCharDictionary();
}

void PImportMaster::DeleteCharDictionary() {
  delete m_charDictionary;
  m_charDictionary = nullptr;
}

// Compares exact names and needs a non-null one, since strcmp reads it.
PAnimationList* PImportMaster::FindAnimationList(const char* characterName) {
  for (int i = 0; i < m_animationLists.GetCount(); ++i) {
    if (std::strcmp(m_animationLists[i]->character.c_str(), characterName) == 0) {
      return m_animationLists[i];
    }
  }
  return nullptr;
}

// Creates an empty list on first use. Each list is its own heap object, so the returned reference
// survives later additions and ends with ClearAnimationLists.
PStringArray& PImportMaster::GetAnimationList(const char* characterName) {
  const char* name = characterName != nullptr ? characterName : "";
  PAnimationList* list = FindAnimationList(name);
  if (list == nullptr) {
    list = new PAnimationList;
    list->character = name;
    m_animationLists.Add(list);
  }
  return list->clips;
}

// A clip is registered once per character; a null clip name still creates the character's empty
// list.
void PImportMaster::AddAnimation(const char* characterName, const char* clipName) {
  PStringArray& clips = GetAnimationList(characterName);
  if (clipName != nullptr && !clips.Contains(clipName)) {
    clips.Add(clipName);
  }
}

void PImportMaster::ClearAnimationLists() {
  for (int i = 0; i < m_animationLists.GetCount(); ++i) {
    delete m_animationLists[i];
  }
  m_animationLists.Clear();
}
