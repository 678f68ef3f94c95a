/*
 * Runs a pad-driven menu that shows and changes live render, physics, language and profile
 * settings. HandleDebugMenu builds the menu from kIds when the chord is held, saves the
 * application state and input hold-off, and passes input on through Update. An item's callback
 * leads to Change, which alters the value, applies its side effect and has FormatEntry rewrite the
 * item's text. Ids found in the cycle and toggle tables are handled generically, the rest by a
 * switch in each of the two methods. Close puts the saved state and hold-off back.
 */
#include "app/AppDebugMenu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/SAppRecord.h"
#include "services/debug/CDebugMenu.h"
#include "services/input/CDI.h"
#include "core/PSystem.h"
#include "engine/PAppState.h"
#include "engine/ILevelMaster.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugMaster.h"
#include "game/campaign/PKWProfileManager.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/particles/PParticleServices.h"
#include "physics/level/PLevelPhysics.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/device/IRenderShell.h"
#include "render/device/IShaderLibrary.h"
#include "render/device/RenderShell.h"
#include "render/device/TextureList.h"
#include "render/shaders/CShaderMaster.h"
#include "services/steam/CSteamManager.h"

// An id here needs a row in FindCycle or FindToggle, or a case in FormatEntry; otherwise its entry
// shows an empty text. The list must hold exactly kEntryCount ids, since a shorter one would be
// padded with id 0.
const int CAppDebugMenu::kIds[kEntryCount] = {
    176, 80, 144, 16, 8,  12, 200, 2,  4,   24,  177, 32,  40,  48,  56,  60,  64,  70, 82,
    84,  86, 88,  89, 90, 92, 94,  96, 202, 203, 204, 216, 205, 206, 210, 212, 213, 208};
const char* const CAppDebugMenu::kLanguages[kLanguageCount] = {"en", "de", "fr", "it", "es",
                                                               "pl", "ru", "jp", "ko", "zh"};

namespace {
constexpr int kPrevious = 3;
constexpr uint32_t kChord =
    SPadState::kStart | SPadState::kLeftShoulder | SPadState::kRightShoulder;
constexpr int kMenuHoldOff = 25;
constexpr int kAnisotropyMaximum = 34047;  // the device's maximum (its GL query name)
constexpr int kTextureEntryWidth = 40;

// 0 .. max, wrapping at both ends.
int Cycle(int value, int max, int direction) {
  // With max 2, next runs 0, 1, 2, 0 and previous runs 0, 2, 1, 0. A value already above max goes
  // to 0 on next but only steps down by one on previous.
  if (direction == kPrevious) {
    return value <= 0 ? max : value - 1;
  }
  return value >= max ? 0 : value + 1;
}

int Toggle(int value) { return value != 0 ? 0 : 1; }

// The physics visual debugger on the current level's scene, when there is one.
void ConnectPhysicsDebugger() {
  PLevelPhysics* physics = GetMainGroupLevelPhysics();
  if (physics != nullptr && physics->GetScene() != nullptr) {
    physics->ConnectToDebugger();
  }
}

const char* OnOff(int value) { return value != 0 ? "On" : "Off"; }

// The menu's place in the language table: at first the settings' language, else "en".
int g_languageIndex = -1;

int LanguageIndex() {
  // The settings are read on the first call only; after that the cached index counts, so a
  // language set elsewhere does not show here. Starting from 0 makes an unlisted code come out as
  // "en", which must therefore stay first in kLanguages.
  if (g_languageIndex < 0) {
    g_languageIndex = 0;
    const char* code = GetSettings()->GetLanguageCode();
    for (int i = 0; i < CAppDebugMenu::kLanguageCount; ++i) {
      if (std::strcmp(code, CAppDebugMenu::kLanguages[i]) == 0) {
        g_languageIndex = i;
      }
    }
  }
  return g_languageIndex;
}

// The entries that cycle a value 0 .. max, and those that toggle one.
struct CycleRow {
  int id;
  // Points at the live setting, so Change writes straight through it and FormatEntry reads the
  // current value.
  int* value;
  int max;
  const char* format;
};
// A null name marks an entry whose two texts do not follow the On/Off pattern; FormatEntry writes
// those itself.
struct ToggleRow {
  int id;
  int* value;
  const char* name;  // "<name> On" / "<name> Off"
};

const CycleRow* FindCycle(int id) {
  tagDEVICESTATE& s = g_DeviceState;
  // Built on the first call. It holds addresses and not values, so it does not go stale. An id
  // must not recur in FindToggle, because both callers search here first and would not reach that
  // row.
  static const CycleRow rows[] = {
      {176, &g_RenderApp.showInfo, 3, "Show Info: %d"},
      {32, &s.bloom, 2, "Bloom: %d"},
      {40, &s.blur, 4, "Blur: %d"},
      {48, &s.mirrors, 2, "Mirrors: %d"},
      {56, &s.refractions, 2, "Refractions: %d"},
      {64, &s.shadows, 3, "Shadows: %d"},
      {82, &s.shaderUsage, 7, "Shader Usage: %d"},
      {84, &s.decals, 2, "Decals: %d"},
      {88, &s.normalMaps, 2, "Normal Maps: %d"},
      {89, &s.specularMaps, 2, "Specular Maps: %d"},
      {90, &s.envMaps, 2, "Env Maps: %d"},
  };
  for (const CycleRow& row : rows) {
    if (row.id == id) {
      return &row;
    }
  }
  return nullptr;
}

const ToggleRow* FindToggle(int id) {
  tagDEVICESTATE& s = g_DeviceState;
  static const ToggleRow rows[] = {
      {16, &s.lighting, "Lighting"},
      {8, &s.texturing, "Texture"},
      {12, &s.ddsOnly, "DDS Only"},
      {2, &s.aa, "AA"},
      {4, &s.wireframe, "Wireframe"},
      {60, &s.video, "Video"},
      {86, &s.lightmaps, "Lightmaps"},
      {92, &s.instancing, "Instancing"},
      {94, &s.reducedView, nullptr},  // "Reduced View" / "Normal View"
      {144, &g_DisplaySettings.verticalSync, "VSync"},
      {24, &g_DeviceFog.enabled, "Fog"},
  };
  for (const ToggleRow& row : rows) {
    if (row.id == id) {
      return &row;
    }
  }
  return nullptr;
}

PLevel* CurrentLevel() { return LevelMaster().CurrentLevel(); }

int EntryCallback(CDebugMenu::Item* item) {
  return CAppDebugMenu::Change(item->id, item->action, item->text, item->capacity);
}
}  // namespace

void CAppDebugMenu::FormatEntry(int id, char* text, int capacity) {
  // Change also ends here, so it can be called without a text buffer and still alter the value.
  if (text == nullptr || capacity <= 0) {
    return;
  }
  if (const CycleRow* row = FindCycle(id)) {
    std::snprintf(text, size_t(capacity), row->format, *row->value);
    return;
  }
  if (const ToggleRow* row = FindToggle(id)) {
    if (row->name == nullptr) {
      std::snprintf(text, size_t(capacity), "%s",
                    *row->value != 0 ? "Reduced View" : "Normal View");
    } else {
      std::snprintf(text, size_t(capacity), "%s %s", row->name, OnOff(*row->value));
    }
    return;
  }
  switch (id) {
    case 80: {
      const int workers = GetParticleWorkerCount();
      if (workers > 0) {
        std::snprintf(text, size_t(capacity), "Multithreading On: %d", workers);
      } else {
        std::snprintf(text, size_t(capacity), "Multithreading Off");
      }
      break;
    }
    case 200:
      std::snprintf(text, size_t(capacity), "Anisotropy %s", OnOff(g_RenderApp.anisotropy != 1));
      break;
    case 177: {
      const int n = g_RenderApp.textureViewer;
      const char* name = "";
      // The viewer's number is one above the texture index: 0 means no texture and leaves the name
      // empty, 1 names texture 0.
      if (n > 0) {
        name = GetTextureFileTitle(GetTextureByIndex(n - 1));
      }
      std::snprintf(text, size_t(capacity), "Texture: %d %-*s", n, kTextureEntryWidth, name);
      break;
    }
    case 70:
      std::snprintf(text, size_t(capacity), "S-Flags: %08x", unsigned(g_DeviceState.sFlags));
      break;
    case 96:
      std::snprintf(text, size_t(capacity), "Debug Camera %s",
                    OnOff(LevelMaster().DebugCameraActive(CurrentLevel()) ? 1 : 0));
      break;
    case 202:
      std::snprintf(text, size_t(capacity), "Reload Shaders");
      break;
    case 203:
      std::snprintf(text, size_t(capacity), "Reload Textures");
      break;
    case 204:
      std::snprintf(text, size_t(capacity), "Dump Textures");
      break;
    case 216:
      std::snprintf(text, size_t(capacity), "Dump Sounds");
      break;
    case 205:
      std::snprintf(text, size_t(capacity), "NxRemoteDebugger");
      break;
    case 206:
      std::snprintf(text, size_t(capacity), "PxRigidActor Sleep: %d",
                    GetPhysicsDebugSwitch() ? 1 : 0);
      break;
    case 210:
      std::snprintf(text, size_t(capacity), "Debug Console");
      break;
    case 212:
      std::snprintf(text, size_t(capacity), "Reset Profile");
      break;
    case 213: {
      const int i = LanguageIndex();
      std::snprintf(text, size_t(capacity), "Lang: %s (%d/%d)", kLanguages[i], i + 1,
                    kLanguageCount);
      break;
    }
    case 208:
      std::snprintf(text, size_t(capacity), "Exit Menu");
      break;
    default:
      text[0] = '\0';
      break;
  }
}

int CAppDebugMenu::Change(int id, int direction, char* text, int capacity) {
  if (const CycleRow* row = FindCycle(id)) {
    *row->value = Cycle(*row->value, row->max, direction);
    if (id == 64) {
      ShaderLibrary().ShadowSettingChanged(*row->value);
    }
  } else if (const ToggleRow* row = FindToggle(id)) {
    int* toggled = row->value;
    *toggled = Toggle(*toggled);
    // The value is already flipped here, so each call gets the new setting. Toggles without a case
    // only store it.
    switch (id) {
      case 144:
        SetSwapInterval(*toggled);
        break;
      case 2:
        SetMultisampleEnabled(*toggled);
        break;
      case 4:
        g_GL.glPolygonMode(GL_FRONT_AND_BACK, *toggled != 0 ? GL_LINE : GL_FILL);
        break;
      case 24:
        SetFog(*toggled);
        break;
      default:
        break;
    }
  } else {
    switch (id) {
      case 80: {
        int workers = GetParticleWorkerCount();
        // Previous takes one worker away and next adds one, except that next from 0 starts with
        // one fewer than the processors, at least 1. On 8 processors next gives 0, 7, 8; previous
        // from 1 gives 0, shown as Multithreading Off.
        if (direction == kPrevious) {
          workers -= 1;
        } else if (workers > 0) {
          workers += 1;
        } else {
          workers = PSystem::GetProcessorCount() - 1;
          workers = workers < 1 ? 1 : workers;
        }
        RestartParticleWorkers(workers > 0 ? workers : 0);
        break;
      }
      case 200:
        // Switches between 1, which is off, and the maximum. When it is not available the setting
        // stays and only the text is rewritten.
        if (g_RenderApp.anisotropyAvailable != 0) {
          g_RenderApp.anisotropy = g_RenderApp.anisotropy != 1 ? 1 : kAnisotropyMaximum;
          SetTextureAnisotropy(g_RenderApp.anisotropy);
        }
        break;
      case 177: {
        const int count = GetTextureCount();
        int n = g_RenderApp.textureViewer;
        if (direction == kPrevious) {
          n = n <= 0 ? count - 1 : n - 1;
        } else {
          n = n >= count ? 0 : n + 1;
        }
        // With no textures, previous from 0 gives -1; it is stored as 0, the number for no
        // texture.
        g_RenderApp.textureViewer = n < 0 ? 0 : n;
        break;
      }
      case 70: {
        // Only the top two bits cycle, 0 to 3, and the lower 30 are kept. Next turns 40000001 into
        // 80000001, and C0000001 into 00000001.
        const uint32_t top = Cycle(int(g_DeviceState.sFlags >> 30), 3, direction);
        g_DeviceState.sFlags = (g_DeviceState.sFlags & 0x3FFFFFFFu) | (top << 30);
        break;
      }
      case 96: {
        PLevel* level = CurrentLevel();
        LevelMaster().SetDebugCameraActive(level, !LevelMaster().DebugCameraActive(level));
        break;
      }
      case 202:
        g_ShaderMaster.ReloadShaders();
        break;
      case 203:
        ReloadAllTextures();
        break;
      case 204:
        DumpTextures(0);
        break;
      case 205:
        ConnectPhysicsDebugger();
        break;
      case 206:
        SetPhysicsDebugSwitch(Toggle(GetPhysicsDebugSwitch() ? 1 : 0) != 0);
        break;
      case 210:
        GetDebugMaster()->CycleDisplayMode();
        break;
      case 212:
        // The profile manager resets the Steam statistics and cloud files with the profiles.
        if (PKWProfileManager* profiles = GetProfileManager()) {
          profiles->ResetAll();
        } else {
          g_SteamManager.ResetAll(true);
        }
        break;
      case 213: {
        const int i = Cycle(LanguageIndex(), kLanguageCount - 1, direction);
        // LanguageIndex does not read the settings again, so the cached index has to move along
        // with them.
        g_languageIndex = i;
        GetSettings()->SetLanguageCode(kLanguages[i]);
        // The current language: its texts, the fonts and the text-variant suffixes.
        IsLanguageCodeKnown(kLanguages[i]);
        ReloadLanguage();
        break;
      }
      case 208:
        // Returns before FormatEntry, so the exit entry's text is left as it was.
        return CDebugMenu::kClose;
      default:  // "Dump Sounds" does nothing
        break;
    }
  }
  FormatEntry(id, text, capacity);
  return 0;
}

void CAppDebugMenu::HandleDebugMenu() {
  SAppRecord& r = g_AppRecord;
  CDI* input = r.input;
  if (input == nullptr) {
    return;
  }
  // All three buttons must be down together. The test for no menu keeps a held chord from building
  // a second one and saving the menu's own state as the one to go back to.
  if ((g_DisplaySettings.switches & kDebugSwitchDebugMenu) != 0 &&
      (input->GetMergedPad().buttons & kChord) == kChord && m_menu == nullptr) {
    m_menu = new (std::nothrow) CDebugMenu(0);
    // A failed allocation leaves state and hold-off untouched, so the application carries on as
    // before.
    if (m_menu == nullptr) {
      return;
    }
    char text[128];
    for (int id : kIds) {
      FormatEntry(id, text, sizeof(text));
      m_menu->AddItem(text, id, &EntryCallback, 0);
    }
    m_menu->SetHighlighted(m_selection);
    // State and hold-off are each saved before being overwritten, as Close has no other source for
    // them.
    m_savedState = r.state;
    r.state = kAppStateDebugMenu;
    m_savedHoldOff = input->GetHoldOffTicks();
    input->SetLastAcceptedTick(CDebugMenu::ClockTicks());
    input->SetHoldOffTicks(kMenuHoldOff);
  }
  // Also runs in the call that has just opened the menu. The menu is deleted only after Update has
  // returned, not from within an entry's callback, where it would still be in use.
  if (m_menu != nullptr && m_menu->Update(*input) == CDebugMenu::kClose) {
    Close();
  }
}

void CAppDebugMenu::Close() {
  if (m_menu == nullptr) {
    return;
  }
  SAppRecord& r = g_AppRecord;
  // Read before the delete, since the menu holds the highlighted position; the next opening starts
  // from it.
  m_selection = m_menu->GetHighlighted();
  delete m_menu;
  m_menu = nullptr;
  r.state = m_savedState;
  // The state is restored even when there is no input object; only the hold-off step is left out
  // then.
  if (r.input != nullptr) {
    r.input->SetLastAcceptedTick(CDebugMenu::ClockTicks());
    r.input->SetHoldOffTicks(m_savedHoldOff);
  }
}

void CAppDebugMenu::Draw(int viewHeight) {
  if (m_menu != nullptr) {
    m_menu->Draw(viewHeight);
  }
}

CAppDebugMenu& GetAppDebugMenu() {
  static CAppDebugMenu menu;
  return menu;
}

bool IsDebugMenuOpen() { return GetAppDebugMenu().IsOpen(); }
