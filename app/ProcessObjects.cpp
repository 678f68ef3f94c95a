/*
 * Creates the process-wide objects from one ordered table, ends them by walking that table
 * backwards, and resets single rows by name. Creation runs the kObjects rows and then kValues;
 * destruction undoes kValues and then the rows from last to first, so a row may rely on the ones
 * above it during both passes. A row with a null operation is passed over, yet the observer is
 * still told of it. g_created pairs the two passes, and the exit handler registered by the first
 * creation runs the destruction at process end.
 */
#include "app/ProcessObjects.h"

#include <cstdlib>
#include <cstring>

#include "anim/PATrack.h"
#include "anim/PIMap.h"
#include "app/CGameApp.h"
#include "audio/PAudioMaster.h"
#include "core/MemMgr/MemMgr.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"
#include "services/steam/CSteamManager.h"
#include "core/PLogMaster.h"
#include "core/PProcessStorage.h"
#include "core/PSystem.h"
#include "engine/PDNode.h"
#include "engine/PMemoryMaster.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PTestMaster.h"
#include "engine/input/PInput.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PScriptConsole.h"
#include "game/master/OstrelMaster.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/text/PLoadingScreenScene.h"
#include "render/shaders/CShaderMaster.h"
#include "scene/level/PMainGroup.h"
#include "scene/render/PLevelRenderer.h"
#include "ui/PTextMaster.h"

namespace {

PProcessStorage<PSystem> g_system;

// True from the end of a creation pass to the start of the next destruction pass; it turns a
// repeated call of either into a no-op.
bool g_created = false;
// Never goes back to false, so creating again after a destruction does not register the handler a
// second time.
bool g_exitHandlerRegistered = false;
ProcessObjectObserver g_observer = nullptr;

// In construction order.
const SProcessObject kObjects[] = {
    // The heaps and their lock come first; they end with the heap module, after every object.
    {"PHeapManager", [] { PHeapManager::Init(); }, nullptr, nullptr},
    {"OstrelMaster", CreateOstrelMaster, DestroyOstrelMaster,
     [] {
       DestroyOstrelMaster();
       CreateOstrelMaster();
     }},
    {"PPConsole", [] { GetPPConsole(); }, nullptr, nullptr},
    // The input-mapper master; the creators join it at type registration.
    {"PIMapCreators", [] { GetInputMapperMaster(); }, nullptr, nullptr},
    {"CGameApp", CreateGameApp, DestroyGameApp,
     [] {
       DestroyGameApp();
       CreateGameApp();
     }},
    {"PTouchMaster", [] { GetTouchMaster(); }, nullptr, [] { GetTouchMaster()->Reset(); }},
    {"PSystem", [] { g_system.Create(); }, [] { g_system.Destroy(); }, [] { g_system.Reset(); }},
    {"CSteamManager", nullptr, nullptr, [] { g_SteamManager.Shutdown(); }},
    {"PControllerMaster", [] { GetControllerMaster(); }, nullptr,
     [] { GetControllerMaster()->Reset(); }},
    {"CShaderMaster", nullptr,
     [] {
       // Destroy and reset run the same two steps in the same order, renderer before shaders; a
       // change to one belongs in the other too.
       GetLevelRenderer().Reset();
       g_ShaderMaster.Clear();
     },
     [] {
       GetLevelRenderer().Reset();
       g_ShaderMaster.Clear();
     }},
    {"PNodeFactory", [] { GetNodeFactory(); }, nullptr, [] { GetNodeFactory()->Reset(); }},
    {"PEditorMaster", [] { GetEditorMaster(); }, nullptr,
     [] { GetEditorMaster()->FinalCleanup(); }},
    {"PInput", [] { GetInputMaster(); }, nullptr, [] { GetInputMaster()->Reset(); }},
    {"PTestMaster", [] { GetTestMaster(); }, nullptr, [] { GetTestMaster()->StopTesting(); }},
    {"PCameraMaster", [] { GetCameraMaster(); }, nullptr, [] { GetCameraMaster()->Reset(); }},
    {"PAudioMaster", [] { GetAudioMaster(); }, nullptr, [] { GetAudioMaster()->Reset(); }},
    {"PDebugMaster", [] { GetDebugMaster(); }, nullptr, nullptr},
    {"DummyTrackAni", [] { GetDummyTrackAni(); }, nullptr, nullptr},
    {"PRessourceMaster", [] { GetRessourceMaster(); }, nullptr,
     [] {
       // The language is reset along with the resources, so a test that resets this row carries
       // neither over.
       GetRessourceMaster()->Reset();
       ResetLanguage();
     }},
    {"PMainGroup", [] { GetGlobalMainGroup(); }, nullptr, [] { GetGlobalMainGroup()->Shutdown(); }},
    {"PProfileMaster", nullptr, nullptr, nullptr},  // not built
    {"PSettings", [] { GetSettings(); }, nullptr, [] { GetSettings()->ResetToDefaults(); }},
    {"PParticleEmitters", nullptr, nullptr, nullptr},  // not built
    {"PModuleLoadingScreen", [] { GetLoadingScreen(); }, nullptr,
     [] { GetLoadingScreen()->Release(); }},
    {"PLogMaster", [] { GetLogMaster(); }, nullptr, [] { GetLogMaster()->FinalCleanup(); }},
    {"PImportSettings", nullptr, nullptr, nullptr},  // not built
    {"PTextMaster", [] { GetTextMaster(); }, nullptr, [] { GetTextMaster()->Reset(); }},
    {"PMemoryMaster", [] { GetMemoryMaster(); }, nullptr, nullptr},
};
// Taken from the table, so a new row needs no edit here; its position alone decides when it is
// created and destroyed.
constexpr int kObjectCount = static_cast<int>(sizeof kObjects / sizeof kObjects[0]);

// The subsystems' own process-wide values that the pass makes after the objects and ends
// before them: made here, their storage outlives the pass's exit handler.
const SProcessObject kValues[] = {
    {"global event listener lists", [] { GetGlobalEventListeners(0, 0); },
     ResetGlobalEventListeners, nullptr},
};

void Notify(const char* name, bool created) {
  if (g_observer != nullptr) {
    g_observer(name, created);
  }
}

}  // namespace

int GetProcessObjectCount() { return kObjectCount; }

// An index outside 0..kObjectCount - 1 gives row 0, so the reference is valid for every argument,
// but the caller cannot tell the fallback from a real hit.
const SProcessObject& GetProcessObject(int index) {
  return index >= 0 && index < kObjectCount ? kObjects[index] : kObjects[0];
}

// The comparison is exact, letter case included. The result points into the constant table, so it
// needs no freeing.
const SProcessObject* FindProcessObject(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (const SProcessObject& object : kObjects) {
    if (std::strcmp(object.name, name) == 0) {
      return &object;
    }
  }
  return nullptr;
}

void CreateProcessObjects() {
  if (g_created) {
    return;
  }
  for (const SProcessObject& object : kObjects) {
    if (object.create != nullptr) {
      object.create();
    }
    // Sent for rows without a create function too, so the observer gets one call per row.
    Notify(object.name, true);
  }
  // These values come after all the objects and are not announced. Their create and destroy are
  // called without a null check, so a new row must fill in both.
  for (const SProcessObject& value : kValues) {
    value.create();
  }
  // Set only after both loops, so AreProcessObjectsCreated still answers false while a create
  // function runs.
  g_created = true;
  // Exit handlers run in reverse order of registration, before the destructors of statics
  // constructed before it: the pass ends ahead of the storage it lives in.
  if (!g_exitHandlerRegistered) {
    g_exitHandlerRegistered = true;
    std::atexit(DestroyProcessObjects);
  }
}

void DestroyProcessObjects() {
  if (!g_created) {
    return;
  }
  // Cleared before anything ends, so the exit handler returns at once when the objects were
  // already destroyed by an explicit call.
  g_created = false;
  for (const SProcessObject& value : kValues) {
    value.destroy();
  }
  // Runs from the last row to row 0: PMemoryMaster is announced first and PHeapManager last.
  for (int i = kObjectCount - 1; i >= 0; --i) {
    if (kObjects[i].destroy != nullptr) {
      kObjects[i].destroy();
    }
    Notify(kObjects[i].name, false);
  }
}

bool AreProcessObjectsCreated() { return g_created; }

bool ResetProcessObject(const char* name) {
  const SProcessObject* object = FindProcessObject(name);
  if (object == nullptr || object->reset == nullptr) {
    return false;
  }
  // g_created is not consulted: the reset acts on its object directly, whichever pass ran last.
  object->reset();
  return true;
}

void SetProcessObjectObserver(ProcessObjectObserver observer) { g_observer = observer; }
