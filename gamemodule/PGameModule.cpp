/*
 * Runs one level from load to unload for the game. Enter takes the current level info from the
 * game state, builds the texture search path from it, loads the level through the main group,
 * initialises it and then switches its level location on. Leave goes the other way, switching the
 * location off before the level is unloaded. Both reach the game state, main group and settings
 * through global accessors, so the game state must already have a current level when Enter runs.
 */
#include "gamemodule/PGameModule.h"

#include "core/PDataPaths.h"
#include "core/PFileStreamManager.h"
#include "core/PFileUtils.h"
#include "core/PString.h"
#include "engine/PEngineLog.h"
#include "engine/IAudioMaster.h"
#include "engine/PSettings.h"
#include "engine/game/PLevelInfo.h"
#include "engine/script/PPythonMaster.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/PRessourceMaster.h"
#include "physics/level/PLevelPhysics.h"
#include "render/rw/RwTexture.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "services/input/PTouchMaster.h"

void PGameModule::Init() { SetModuleName(kModuleName); }

bool PGameModule::LevelFolder(const char* levelName, PString& folder) {
  // The name becomes part of a file path, so it is checked before anything is joined to it. On
  // refusal folder is left untouched.
  if (!IsPlainBaseName(levelName)) {
    PENGINE_ERROR("game module: level name '%s' is not a plain name; no level loaded",
                  levelName != nullptr ? levelName : "");
    return false;
  }
  folder = GetDataRootPath();
  folder += "levels\\";
  folder += levelName;
  folder += "\\";
  return true;
}

void PGameModule::Enter() {
  PModule::Enter();
  PGameState* state = GetGameState();
  PLevelInfo* info = state != nullptr ? state->GetCurrentLevel() : nullptr;
  if (info == nullptr) {
    PENGINE_ERROR("game module: no current level info; no level loaded");
    // PModule::Enter has already run, so the module counts as entered although no level was
    // loaded.
    return;
  }
  PString folder;
  if (!LevelFolder(info->GetName(), folder)) {
    return;
  }
  // The level's own folder comes with LoadLevel below; here it names the texture search path.
  PString characterTextures;
  // For a level "dunes" the first entry is its own characters folder below levels\dunes\. The
  // shared character path follows after the semicolon.
  PString searchPath = folder;
  searchPath += "characters\\";
  searchPath += PRessourceMaster::GetTextureFolder();
  searchPath += ";";
  searchPath += PRessourceMaster::GetCharacterTexturePath(characterTextures);
  SetTextureSearchPath(searchPath.c_str());

  GetPythonMaster()->Printf("---- Loading Level '%s' ----\n", info->GetName());
  PString path;
  path.AppendFormat("levels\\%s\\world", info->GetName());
  // A custom or workshop level loads untrusted, from its first file to its first frame.
  GetGlobalMainGroup()->SetNextLevelTrusted(!state->PlaysOutsideContent());
  GetGlobalMainGroup()->LoadLevel(path.c_str());
  PSettings* settings = GetSettings();
  if (settings->GetStreamOut() != 0) {
    GetFileStreamManager()->StopRecording();
  } else if (settings->GetStreamIn() != 0) {
    GetFileStreamManager()->StopReplaying();
  }
  InitRun();
  state->SetNeedsSaving(1);
  // The level is asked for again after the load, since it can be null here.
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  if (level != nullptr) {
    // The lock has to be paired: a return added between these calls would leave touch input
    // locked.
    LockTouchInput();
    level->InitAfterLoad();
    UnlockTouchInput();
  }
  if (PLevelLocation* location = GetLevelLocation()) {
    location->SetActive(1);
  }
  if (settings->GetUseTouchInput() != 0) {
    if (PTouchMaster* touch = GetTouchMaster()) {
      touch->CancelOwnStrokes();
    }
  }
}

void PGameModule::Leave() {
  if (PLevelLocation* location = GetLevelLocation()) {
    // This must come before UnloadLevel, while the location can still be reached.
    location->SetActive(0);
  }
  PModule::Leave();
  AudioMaster().SoundUnMute();
  GetGlobalMainGroup()->UnloadLevel();
}

void PGameModule::Shutdown() { PLevelPhysics::ReleaseProcessObjects(); }
