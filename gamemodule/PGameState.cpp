/*
 * Holds the state that outlives single levels: the save-game tree, the options and workshop
 * masters, the start level and the rules for which layers a level gets. Init builds the masters,
 * ChooseStartLevel picks a level, and OnLevelLoaded later adds the game's layers to it. Saving
 * streams the tree into memory and StoreSaveRecord wraps those bytes with a trailer for the slot.
 * Loading checks that trailer first, then builds a second tree, which replaces the current one
 * only when the whole record was read.
 */
#include "gamemodule/PGameState.h"

#include <cstring>
#include <vector>

#include "core/PFileUtils.h"
#include "core/PMd5.h"

#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/IMainGroupView.h"
#include "engine/game/PLevelInfo.h"
#include "engine/script/PPythonMaster.h"
#include "gamemodule/POptions.h"
#include "gamemodule/PSaveGameData.h"
#include "gamemodule/PSteamWorkshopManager.h"
#include "services/save/SaveFolder.h"
#include "render/stream/PStream.h"
#include "scene/level/PGameContentScope.h"
#include "scene/level/PLevel.h"
#include "services/save/CSaveSlot.h"

PNODE_DESCRIPTION(PGameState) {
  using T = PGameState;
  static constexpr PClassRow kRows[] = {
      Attr::Node<&T::GetSaveData>("SaveData"),
      Attr::Node<+[](T&) -> PNode* { return GetOptionsMaster(); }>("OptionsMaster"),
      Script::Method<+[](T&) { return GetOptionsMaster(); }>("GetOptionsMaster"),
      Script::Action<&T::SetCurrentLevelByName>("SetCurrentLevelByName"),
      Script::Method<&T::GetSaveData>("GetSaveData"),
      Script::Method<+[](T& state) -> const char* {
        return state.m_startLevel.IsEmpty() ? nullptr : state.m_startLevel.c_str();
      }>("GetStartLevel"),
      Script::Action<&T::SetStartLevel>("SetStartLevel"),
      Script::Method<&T::GetStartNumPlayers>("GetStartNumPlayers"),
      Script::Action<&T::SetStartNumPlayers>("SetStartNumPlayers"),
      Script::Method<&T::GetDisableEdgeScroll>("GetDisableEdgeScroll"),
      Script::Action<&T::SetDisableEdgeScroll>("SetDisableEdgeScroll"),
      Script::Action<&T::LoadDistributionData>("LoadDistributionData"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "GameState",
      .rows = kRows,
  };
};

PNODE_DEFINE(PGameState);

PGameState* GetGameState() {
  PGameStateBase* state = GetMainGroupView().GetGameState();
  // The main group may hold a game state of another class, so the type is checked before the
  // static cast. Callers must expect null.
  if (state == nullptr || !state->IsOfType(PGameState::s_typeId)) {
    return nullptr;
  }
  return static_cast<PGameState*>(state);
}

namespace {

// Opens the trailer behind a save record. The array holds exactly four characters without a
// terminating zero, so it is compared and copied by length, not as a string.
constexpr char kTrailerMark[4] = {'K', 'S', 'G', 'D'};

// The digest of a record's bytes.
void Digest(const std::uint8_t* data, std::uint32_t length, std::uint8_t* out) {
  MD5 md5;
  md5.Update(data, length);
  md5.Final();
  std::memcpy(out, md5.Digest(), MD5::kDigestSize);
}

// Reads the lowest byte first, one byte at a time, so neither alignment nor the machine's byte
// order matters. The bytes 10 01 00 00 in hex give 0x110, which is 272.
std::uint32_t LoadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// The inverse of LoadU32; the two must keep the same byte order or saved lengths no longer match.
void StoreU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    p[i] = std::uint8_t(v >> (8 * i));
  }
}

// The volumes a refused load puts back.
struct SVolumes {
  float optionsMusic;
  float music;
  float voice;
  float optionsSound;
  // Has to be taken before a record is read, because reading one applies its volumes to the
  // settings even if the record is refused later.
  static SVolumes Take() {
    const PSettings* s = GetSettings();
    return {s->GetOptionsMusicVolume(), s->GetMusicGain(), s->GetVoiceGain(),
            s->GetOptionsSoundVolume()};
  }
  void Restore() const {
    PSettings* s = GetSettings();
    s->SetOptionsMusicVolume(optionsMusic);
    s->SetMusicGain(music);
    s->SetVoiceGain(voice);
    s->SetOptionsSoundVolume(optionsSound);
  }
};

}  // namespace

// Members that were never created are null, and deleting null does nothing.
PGameState::~PGameState() {
  delete m_saveData;
  delete m_workshopManager;
  delete m_optionsMaster;
}

// Works in three steps that each can end the save: the tree is written to a memory stream,
// StoreSaveRecord hands the bytes to the slot, and the slot writes its files. The result is that
// of the last step.
int PGameState::SaveGame(int /*slot*/, int fresh) {
  CSaveSlot* saveSlot = GetApplicationSaveSlot();
  if (saveSlot == nullptr) {
    PENGINE_ERROR("game state: no save slot; the game is not saved");
    return 0;
  }
  // Without a tree there is nothing to write, so a first save gets defaults even when fresh is 0.
  if (fresh != 0 || m_saveData == nullptr) {
    delete m_saveData;
    m_saveData = PSGData::CreateNamed("");
    m_saveData->InitDefaults();
  }
  PString title;
  PString details;
  // Title and details are taken from the tree now but given to the slot only after it has accepted
  // the data.
  m_saveData->GetDescription(title, details);
  PStream stream;
  stream.OpenWriteMemory();
  stream.SetWriteNames(true);
  m_saveData->WriteToStream(&stream);
  // The block is a reference to the stream's own memory, so the record must be stored before the
  // stream is closed.
  const RwMemoryBlock& block = stream.GetMemory();
  const int stored = !stream.HasError() && block.data != nullptr
                         ? StoreSaveRecord(*saveSlot, block.data, stream.GetWriteCount())
                         : 0;
  stream.Close();
  if (stored == 0) {
    PENGINE_ERROR("game state: the game is not saved");
    return 0;
  }
  saveSlot->SetInfo(title.c_str(), details.c_str());
  const int written = fresh != 0 ? saveSlot->Write("", "") : saveSlot->WriteWithDescription("");
  if (written == 0) {
    PENGINE_ERROR("game state: the save slot could not be written (status %d)",
                  saveSlot->GetStatus());
  }
  return written;
}

int PGameState::StoreSaveRecord(CSaveSlot& slot, const void* record, std::uint32_t length) {
  const std::uint32_t capacity = std::uint32_t(slot.GetCapacity());
  // The order of these tests matters because the sizes are unsigned: length is known not to exceed
  // capacity before it is subtracted. With 100 bytes of capacity and the 24 byte trailer, a record
  // of 76 bytes fits and one of 77 leaves only 23 and is refused. The minimum of 8 covers the two
  // header words, the second of which LoadGame reads back as the length.
  if (record == nullptr || length < 8 || length > capacity ||
      capacity - length < std::uint32_t(kSaveTrailerBytes)) {
    PENGINE_ERROR(
        "game state: the save data (%u bytes and %d of its check) does not fit the "
        "save slot of %u bytes",
        length, kSaveTrailerBytes, capacity);
    return 0;
  }
  // Record and trailer as one block, so the slot takes them whole or not at all.
  std::vector<std::uint8_t> bytes(length + kSaveTrailerBytes);
  std::memcpy(bytes.data(), record, length);
  std::uint8_t* trailer = bytes.data() + length;
  // Trailer layout, counted from the record's end: mark at 0, length at 4, digest at 8 to 23.
  // LoadGame checks the same offsets, so both must change together.
  std::memcpy(trailer, kTrailerMark, 4);
  StoreU32(trailer + 4, length);
  // The digest covers the record alone, not the mark or the length before it.
  Digest(bytes.data(), length, trailer + 8);
  if (slot.SetData(bytes.data(), int(bytes.size())) == 0) {
    PENGINE_ERROR("game state: the save slot refused %d bytes (status %d)", int(bytes.size()),
                  slot.GetStatus());
    return 0;
  }
  return 1;
}

// Nothing of the current game changes until the new tree has been read completely. The checks run
// from cheap to costly: sizes, then mark, length and digest, then the record itself.
int PGameState::LoadGame(int /*slot*/) {
  CSaveSlot* saveSlot = GetApplicationSaveSlot();
  if (saveSlot == nullptr || saveSlot->ReadData() == 0) {
    PENGINE_ERROR("game state: the save slot could not be read; the game stays");
    return 0;
  }
  const std::uint8_t* buffer = saveSlot->GetBuffer();
  const std::uint32_t capacity = std::uint32_t(saveSlot->GetCapacity());
  // The record's size is the second word of its header.
  const std::uint32_t length = capacity >= 8 ? LoadU32(buffer + 4) : 0;
  std::uint8_t digest[MD5::kDigestSize];
  // This length comes from the file, so it is bounded before it is used as an offset. It is the
  // same limit StoreSaveRecord applies when writing.
  bool intact =
      length >= 8 && length <= capacity && capacity - length >= std::uint32_t(kSaveTrailerBytes);
  if (intact) {
    const std::uint8_t* trailer = buffer + length;
    Digest(buffer, length, digest);
    // The length stands in both the header and the trailer, and the two must agree.
    intact = std::memcmp(trailer, kTrailerMark, 4) == 0 && LoadU32(trailer + 4) == length &&
             std::memcmp(trailer + 8, digest, MD5::kDigestSize) == 0;
  }
  if (!intact) {
    PENGINE_ERROR(
        "game state: the save slot's data is damaged or cut off (refused); the "
        "game stays");
    return 0;
  }
  const SVolumes volumes = SVolumes::Take();
  PStream stream;
  // The stream ends at the record, so a reader cannot run on into the trailer.
  stream.OpenReadMemory(buffer, length);
  auto* loaded = PSGData::CreateNamed("");
  // Bytes left over mean the reader and the record disagree about its content, so that counts as a
  // failure too.
  const bool ok = PSGData::ReadRecordInto(&stream, loaded) && stream.BytesLeft() == 0;
  stream.Close();
  if (!ok) {
    PENGINE_ERROR(
        "game state: the save slot holds no valid save data (refused); the game "
        "stays");
    delete loaded;
    volumes.Restore();
    return 0;
  }
  // Pointers to the old tree obtained through GetSaveData end here and must be fetched again after
  // a load.
  delete m_saveData;
  m_saveData = loaded;
  return 1;
}

// Only the slot is cleared; the tree in memory stays, and a later SaveGame can write it again.
int PGameState::DeleteSaveGame(int /*slot*/) {
  CSaveSlot* saveSlot = GetApplicationSaveSlot();
  if (saveSlot == nullptr) {
    return 0;
  }
  saveSlot->Delete();
  return 1;
}

void PGameState::FinalCleanup() {
  // The location is only pointed to, not owned, so it is forgotten rather than deleted.
  m_levelLocation = nullptr;
  if (m_optionsMaster != nullptr) {
    m_optionsMaster->FinalCleanup();
  }
  m_musicPlayer.FinalCleanup();
  PGameStateBase::FinalCleanup();
}

void PGameState::Init() {
  InitGameState();
  // Options come first in Init after the base part. HasOptions is virtual, so a derived game state
  // can do without them.
  if (HasOptions() != 0 && GetOptionsMaster() == nullptr) {
    m_optionsMaster = POptionsMaster::CreateNamed("options");
    m_optionsMaster->LoadOptionDefs();
  }
  if (GetWorkshopManager() == nullptr && g_SaveFolderPath[0] != '\0') {
    m_workshopManager = new PSteamWorkshopManager;
    m_workshopManager->SetName("workshop");
    PString folder(g_SaveFolderPath);
    // The two parts are joined without a separator, so one of them has to bring it.
    folder += PSteamWorkshopManager::kFolderName;
    m_workshopManager->SetLocalFolder(folder.c_str());
    m_workshopManager->StartFileEnumeration();
  }
  // A virtual call: a derived game state may already request a level here, which is why
  // ChooseStartLevel later compares with the current one.
  StartDefaultLevel();
  m_musicPlayer.InitOnce(nullptr);
}

PMusicPlayer* GetMusicPlayer() {
  PGameState* state = GetGameState();
  return state != nullptr ? &state->GetMusicPlayer() : nullptr;
}

void PGameState::SetCurrentLevelByName(const char* name) {
  // A null name is printed as an empty string, since null is not a valid argument for %s, but it
  // is passed on unchanged.
  GetPythonMaster()->Printf("-----Change to level: %s-----\n", name != nullptr ? name : "");
  PGameStateBase::SetCurrentLevelByName(name);
}

void PGameState::LoadDistributionData() {
  PSettings* settings = GetSettings();
  settings->SetLoadBinaries(1);
  settings->SetLoadCharDictionary(1);
  settings->SetLoadLayerDictionary(1);
  settings->SetLoadTextureDictionary(0);
}

// No level is requested in this version of the hook; it only sets how level data is read.
void PGameState::StartDefaultLevel() { LoadDistributionData(); }

void PGameState::StartFirstLevel() {
  if (GetLevelCount() > 0) {
    SetCurrentLevelByName(GetLevelArray()[0]->GetName());
  }
}

void PGameState::ChooseStartLevel() {
  // The level the default start already asked for is not asked for again: a second request
  // would force a second load of it.
  auto start = [this](const char* name) {
    const PLevelInfo* current = GetCurrentLevel();
    if (current == nullptr || std::strcmp(current->GetName(), name) != 0) {
      SetCurrentLevelByName(name);
    }
  };
  PSettings* settings = GetSettings();
  // The sources are tried in a fixed order and the first that applies wins. Automatic runs come
  // before the load-level setting, which comes before the start level.
  if (settings->GetAutoTest() != 0 || settings->GetCreateBinaries() != 0) {
    StartFirstLevel();
    return;
  }
  const char* loadLevel = settings->GetLoadLevel();
  if (loadLevel != nullptr && loadLevel[0] != '\0') {
    bool known = false;
    for (int i = 0; i < GetLevelCount() && !known; ++i) {
      known = std::strcmp(GetLevelArray()[i]->GetName(), loadLevel) == 0;
    }
    // The info has to be in the list before start runs, because a level is made current by looking
    // up its name. For "dunes" it gets the layer "dunes" and the screen layer "dunesScreen".
    if (!known) {
      auto* info = new PLevelInfo;
      info->SetName(loadLevel);
      info->GetLayers().Add(loadLevel);
      PString screen = loadLevel;
      screen += "Screen";
      info->GetScreenLayers().Add(screen.c_str());
      info->SetLevelName(loadLevel);
      AddLevelInfo(info);
    }
    start(loadLevel);
    return;
  }
  if (!m_startLevel.IsEmpty()) {
    // Unlike the load-level setting, an unknown start level gets no info of its own; the loop then
    // falls through to the default start.
    for (int i = 0; i < GetLevelCount(); ++i) {
      if (std::strcmp(GetLevelArray()[i]->GetName(), m_startLevel.c_str()) == 0) {
        start(m_startLevel.c_str());
        return;
      }
    }
  }
  StartDefaultLevel();
}

void PGameState::GetLevelLayers(PStringArray& layers, PStringArray& screenLayers) {
  if (GetSettings()->GetStartCement() != 0) {
    layers.Add("cementLayer");
    layers.Add("commonFXLayer");
    layers.Add("editorDefaultMissionElements");
    screenLayers.Add("cementScreenLayer");
  }
  PLevelInfo* info = GetCurrentLevel();
  // Without a current level the name is empty, matches none of the three exceptions, and the
  // common layer is added.
  const char* name = info != nullptr ? info->GetName() : "";
  if (std::strcmp(name, "main") != 0 && std::strcmp(name, "updater") != 0 &&
      std::strcmp(name, "test") != 0) {
    layers.Add("commonLayer");
  }
  screenLayers.Add("commonScreenLayer");
}

bool PGameState::PlaysOutsideContent() const {
  const PLevelInfo* info = GetCurrentLevel();
  // Without a current level info the answer is false.
  return info != nullptr && info->IsOutsideContent();
}

void PGameState::OnLevelLoaded(PLevel& level) {
  // The players are told before the game's extra layers are loaded, so a listener cannot count on
  // those layers yet.
  PlayersNotify1();
  PStringArray layers;
  PStringArray screenLayers;
  GetLevelLayers(layers, screenLayers);
  {
    // The scope covers only the layers the game itself names. The braces end it before
    // InOutsideLoad is asked about the level below.
    PGameContentScope own;
    for (int i = 0; i < layers.GetCount(); ++i) {
      level.LoadLayer(layers[i].c_str());
    }
    for (int i = 0; i < screenLayers.GetCount(); ++i) {
      level.LoadScreenLayer(screenLayers[i].c_str());
    }
  }
  level.AddIncludePath("");
  // The level's own folder, by the content path rule.
  const bool trusted = !level.InOutsideLoad();
  PString folder;
  // The level name must pass the path rule for the level's trust. If it is refused, the layers
  // loaded above stay and only the include path is left out.
  if (!ResolveContentPath("", "levels/", level.GetName(), trusted, folder)) {
    PENGINE_WARNING("game state: level name '%s' %s; its folder is no include path",
                    level.GetName(), ContentPathRefusal(trusted));
    return;
  }
  // For a level "dunes" under levels/ the added path ends in "dunes/".
  folder += "/";
  level.AddIncludePath(folder.c_str());
}
