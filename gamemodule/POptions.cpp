/*
 * Turns named text options into engine settings and keeps them in an XML file between runs.
 * LoadOptionDefs builds the categories from a definitions file, asks the shell for monitors and
 * display modes, then applies the stored values or, when there are none, the defaults, which it
 * saves. Changes pass through SetOptionValue, which checks the text, stores it in the definition
 * and then acts on the option's name; its forced flag makes it act even when the text is
 * unchanged. The mode list belongs to the current monitor, so the two have to be updated together,
 * monitor first.
 */
#include "gamemodule/POptions.h"

#include <strings.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/PDataPaths.h"
#include "core/CLogFile.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"
#include "engine/PXmlNodes.h"
#include "gamemodule/IOptionsShell.h"
#include "gamemodule/PScriptLists.h"
#include "render/device/DeviceState.h"
#include "scene/chars/PCharacter.h"
#include "services/input/CDI.h"
#include "services/save/SaveFolder.h"

// --- Option definition ---

PNODE_DESCRIPTION(POptionDef) {
  using T = POptionDef;
  static void SetDefault(T & def, const char* value) { def.SetDefault(value); }
  static constexpr PClassRow kRows[] = {
      Attr::StringList<&T::m_options, &T::m_options>("Options").Listed(0),
      Attr::Bool<&T::GetInMenu, &T::SetInMenu>("InMenu").Listed(1),
      Attr::Bool<&T::GetNeedsRestart, &T::SetNeedsRestart>("NeedsRestart").Listed(2),
      Attr::Bool<&T::GetUpdateValueImmediately, &T::SetUpdateValueImmediately>(
          "UpdateValueImmediately")
          .Listed(3),
      Attr::String<&T::m_default, &SetDefault>("Default").Listed(4),
      Script::Method<&T::GetOptions>("GetOptions"),
      Script::Action<+[](T& def, int index, const char* text) {
        SetScriptListAt(def.GetOptions(), index, text);
      }>("SetOptions"),
      Script::Method<&T::GetInMenu>("GetInMenu"),
      Script::Action<+[](T& def, int on) { def.m_inMenu = on; }>("SetInMenu"),
      Script::Method<+[](T& def) -> const char* {
        // Scripts see an empty default as null, while the C++ code here tests GetDefault for an
        // empty text.
        return def.m_default.IsEmpty() ? nullptr : def.m_default.c_str();
      }>("GetDefault"),
      Script::Action<&SetDefault>("SetDefault"),
      Script::Method<&T::GetInitialValue>("GetInitialValue"),
      Script::Action<&T::SetInitialValue>("SetInitialValue"),
      Script::Method<&T::GetNeedsRestart>("GetNeedsRestart"),
      Script::Action<+[](T& def, int on) { def.m_needsRestart = on; }>("SetNeedsRestart"),
      Script::Method<&T::GetUpdateValueImmediately>("GetUpdateValueImmediately"),
      Script::Action<+[](T& def, int on) { def.m_updateImmediately = on; }>(
          "SetUpdateValueImmediately"),
  };
  static constexpr PClassDescription kDescription{.typeName = "OptionDef", .rows = kRows};
};
PNODE_DEFINE(POptionDef);

PNode* POptionDef::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  // A target of another type keeps just what PNode::Clone gave it.
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<POptionDef*>(target);
    copy->SetName(GetName());
    // Without the clear, the options would be appended to those the target already has.
    copy->m_options.Clear();
    for (int i = 0; i < m_options.GetCount(); ++i) {
      copy->m_options.Add(m_options[i].c_str());
    }
    copy->m_inMenu = m_inMenu;
    copy->m_default = m_default;
    copy->m_needsRestart = m_needsRestart;
  }
  return target;
}

// --- Category ---

PNODE_DESCRIPTION(POptionCategory) {
  using T = POptionCategory;
  static void Append(T & category, POptionDef * def) { category.AddOptionDef(def); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_defs, &Append>("OptionDefs").Listed(0),
      Script::NodeArray<&T::GetOptionDefs, POwnedNodeListOps<POptionDef, T, &T::GetOptionDefs>>(
          "GetOptionDefs"),
  };
  static constexpr PClassDescription kDescription{.typeName = "OptionCategory", .rows = kRows};
};
PNODE_DEFINE(POptionCategory);

// The category owns its definitions, so one taken out with RemoveOptionDef must be deleted by
// whoever removed it.
POptionCategory::~POptionCategory() {
  for (POptionDef* def : m_defs) {
    delete def;
  }
}

void POptionCategory::AddOptionDef(POptionDef* def) {
  if (def != nullptr) {
    m_defs.Add(def);
  }
}

const char* POptionCategory::GetTitle() const {
  PString key;
  // A category named "AudioVideo" looks up "/global/menuOptions/AudioVideo/title".
  key.AppendFormat("/global/menuOptions/%s/title", GetName());
  return ResourceMaster().GetText(key.c_str(), 0);
}

// --- Options master ---

PNODE_DESCRIPTION(POptionsMaster) {
  using T = POptionsMaster;
  static void Append(T & master, POptionCategory * category) { master.AddCategory(category); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_categories, &Append>("Options").Listed(0),
      Script::NodeArray<&T::GetCategories,
                        POwnedNodeListOps<POptionCategory, T, &T::GetCategories>>("GetOptions"),
  };
  static constexpr PClassDescription kDescription{.typeName = "OptionsMaster", .rows = kRows};
};
PNODE_DEFINE(POptionsMaster);

namespace {

// Points at the master constructed last; it is null before the first one and after that one is
// destroyed.
POptionsMaster* g_optionsMaster = nullptr;

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The number a value ends in ("vol7" -> 7), or -1 without one.
int TrailingNumber(const char* value) {
  const std::size_t length = std::strlen(value);
  std::size_t start = length;
  // At most six digits are taken, which keeps atoi within int: "12345678" gives 345678. For "vol7"
  // start stops at 3, before the digit.
  while (start > 0 && value[start - 1] >= '0' && value[start - 1] <= '9' && length - start < 6) {
    --start;
  }
  return start < length ? std::atoi(value + start) : -1;
}

// The volume of a volume option's value: 0 for "off", n / 10 for one ending in n.
bool VolumeOf(const char* value, float& volume) {
  if (Is(value, "off")) {
    volume = 0.0f;
    return true;
  }
  const int n = TrailingNumber(value);
  // On false the caller's volume is untouched. "vol7" gives 0.7 and "vol10" gives 1.0.
  if (n < 0) {
    return false;
  }
  volume = float(n) / 10.0f;
  return true;
}

constexpr int kMaxModeSide = 16384;

// "%dx%d %d-bit %d Hz" with sizes, depth and rate in range.
bool ParseDisplayMode(const char* text, SOptionsDisplayMode& mode) {
  // Parsing goes into a local, so the caller's mode changes only when the whole text is accepted.
  SOptionsDisplayMode m;
  // sscanf does not count %n in its result, so end staying at -1 is the sign that " Hz" did not
  // match. "1920x1080 32-bit 60 Hz" yields 4 fields and end 22, the text's length; without the
  // "Hz" it still yields 4 fields, but end is -1. Text after "Hz" fails the check for the
  // terminator.
  int end = -1;
  if (std::strlen(text) > 48 ||
      std::sscanf(text, "%6dx%6d %3d-bit %5d Hz%n", &m.width, &m.height, &m.bitsPerPixel,
                  &m.refreshRate, &end) != 4 ||
      end < 0 || text[end] != '\0') {
    return false;
  }
  // A refresh rate of 0 is accepted, unlike a width or height of 0.
  if (m.width < 1 || m.width > kMaxModeSide || m.height < 1 || m.height > kMaxModeSide ||
      m.bitsPerPixel < 8 || m.bitsPerPixel > 64 || m.refreshRate < 0 || m.refreshRate > 1000) {
    return false;
  }
  mode = m;
  return true;
}

// "off" gives 0, "x2" ... "x16" (a power of two) the number; false for anything else.
bool AntiAliasingSamples(const char* value, int& samples) {
  if (Is(value, "off")) {
    samples = 0;
    return true;
  }
  if (value[0] != 'x') {
    return false;
  }
  char* end = nullptr;
  const long n = std::strtol(value + 1, &end, 10);
  // n & (n - 1) clears the lowest set bit, which leaves 0 for powers of two: 8 & 7 is 0, but 6 & 5
  // is 4, so "x6" is refused. A bare "x" fails because strtol read no digit.
  if (end == value + 1 || *end != '\0' || n < 2 || n > 16 || (n & (n - 1)) != 0) {
    return false;
  }
  samples = int(n);
  return true;
}

void CopyList(const PStringArray& from, PStringArray& to) {
  // The target is emptied before the source is read, so the two must be different lists.
  to.Clear();
  for (int i = 0; i < from.GetCount(); ++i) {
    to.Add(from[i].c_str());
  }
}

}  // namespace

POptionsMaster* GetOptionsMaster() { return g_optionsMaster; }

POptionsMaster::POptionsMaster() { g_optionsMaster = this; }

POptionsMaster::~POptionsMaster() {
  // A master constructed later may have taken over the pointer, and it must stay in place then.
  if (g_optionsMaster == this) {
    g_optionsMaster = nullptr;
  }
  for (POptionCategory* category : m_categories) {
    delete category;
  }
}

PNode* POptionsMaster::Clone(PNode* target) {
  // Categories are not copied: a given target comes back untouched, and null gives a new node with
  // this name.
  return target != nullptr ? target : CreateNamed(GetName());
}

void POptionsMaster::AddCategory(POptionCategory* category) {
  if (category != nullptr) {
    m_categories.Add(category);
  }
}

POptionDef* POptionsMaster::FindOptionDef(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  // The first match in category order wins, so a name repeated in a later category is not reached.
  for (POptionCategory* category : m_categories) {
    if (POptionDef* def = category->FindOptionDef(name)) {
      return def;
    }
  }
  return nullptr;
}

// Returns null for an unknown name and otherwise the definition found, except for "Monitor", which
// returns "Resolution" because its list and value change along with the monitor.
POptionDef* POptionsMaster::SetOptionValue(const char* name, const char* value, int forced) {
  POptionDef* def = FindOptionDef(name);
  if (def == nullptr) {
    return nullptr;
  }
  if (value == nullptr) {
    value = "";
  }
  // An unforced call with the current value ends here. Loading stored values passes forced so that
  // the engine is set even if the text already matches.
  if (forced == 0 && Is(def->GetValue(), value)) {
    return def;
  }
  // Checked before the value is stored, so a refused text leaves the old value in place and the
  // branches below can parse without testing the result.
  if (!IsValidValue(name, value)) {
    PENGINE_WARNING("option %s: '%.40s' is not a value it can take (ignored)", name, value);
    return Is(name, "Monitor") ? FindOptionDef("Resolution") : def;
  }
  def->SetValue(value);
  PSettings* settings = GetSettings();
  IOptionsShell& shell = OptionsShell();
  if (Is(name, "Monitor")) {
    return SelectMonitor(value);
  }
  if (Is(name, "Fullscreen")) {
    shell.SetFullScreen(Is(value, "on"));
  } else if (Is(name, "Controls")) {
    // The chosen text is kept, but the input setting stays as it was.
    if (settings->GetCreateBinaries() != 0) {
      return def;
    }
    // The numbers passed here are the ones LoadOptionDefs maps back to names: 0 gamepad, 1 mouse,
    // 2 touch.
    if (Is(value, "mouse")) {
      settings->SetInputControls(1);
    } else if (Is(value, "touch")) {
      settings->SetInputControls(2);
    } else if (Is(value, "gamepad")) {
      if (m_gamepadPresent != 0) {
        settings->SetInputControls(0);
      } else {
        // Without a gamepad the stored text is replaced as well, so the option reads "mouse"
        // afterwards. The mouse branch makes no further call, which ends the recursion.
        SetOptionValue(name, "mouse", 1);
      }
    }
  } else if (Is(name, "InverseCameraRotation")) {
    settings->SetCameraInvertX(Is(value, "on") ? 1 : 0);
  } else if (Is(name, "Resolution")) {
    SOptionsDisplayMode mode;
    ParseDisplayMode(value, mode);
    // A forced mode goes to the shell as the view mode; an unforced one is selected for the
    // current monitor.
    if (forced != 0) {
      shell.SetViewMode(mode);
    } else {
      shell.SelectMonitorMode(m_currentMonitor, mode);
    }
  } else if (Is(name, "AspectRatio")) {
    if (shell.IsFullScreenActive()) {
      // Stays 0 for a value not listed below, and the aspect ratio is then left alone. "_16_10"
      // gives 1.6.
      float ratio = 0.0f;
      if (Is(value, "auto")) {
        ratio = shell.MonitorAspectRatio();
      } else if (Is(value, "_1_1")) {
        ratio = 1.0f;
      } else if (Is(value, "_4_3")) {
        ratio = 4.0f / 3.0f;
      } else if (Is(value, "_5_4")) {
        ratio = 1.25f;
      } else if (Is(value, "_16_9")) {
        ratio = 16.0f / 9.0f;
      } else if (Is(value, "_16_10")) {
        ratio = 1.6f;
      }
      if (ratio > 0.0f) {
        settings->SetScreenAspectRatio(ratio);
      }
    }
  } else if (Is(name, "WaitVSync")) {
    // Options compared with "off" treat any other text as on, whereas those compared with "on",
    // such as Fullscreen, treat any other text as off.
    shell.SetVerticalSync(!Is(value, "off"));
  } else if (Is(name, "AntiAliasing")) {
    int samples = 0;
    AntiAliasingSamples(value, samples);
    shell.SetAntiAliasingSamples(samples);
  } else if (Is(name, "TextureQuality")) {
    shell.SetTextureQuality(!Is(value, "low"));
  } else if (Is(name, "ModelQuality")) {
    if (Is(value, "high")) {
      PCharacter::SetCharacterLODDistance(0.0f);
    } else if (Is(value, "med")) {
      PCharacter::SetCharacterLODDistance(150.0f);
    } else if (Is(value, "low")) {
      PCharacter::SetCharacterLODDistance(250.0f);
    }
    // Thrown after the distance is set, so a receiver reading it sees the new one.
    ThrowEventId(kOptionsEventGroup, kEventStaticLODChanged, this, nullptr);
  } else if (Is(name, "Shadows")) {
    // On low-end graphics the text is stored but the device state is left alone; the three map
    // options below do the same.
    if (!shell.IsLowEndGraphics()) {
      const int quality = Is(value, "off")    ? 0
                          : Is(value, "low")  ? 1
                          : Is(value, "med")  ? 2
                          : Is(value, "high") ? 3
                                              : -1;
      // Another value keeps the current quality.
      if (quality >= 0) {
        // Read ahead of SetEnableShadows so that the old quality is there to compare with. Going
        // from 1 to "high" gives 3, which differs, and a forced call then reloads the shadow
        // shaders; an unforced one just changes the setting.
        const int before = g_DeviceState.shadows;
        settings->SetEnableShadows(quality);
        if (quality != before && forced != 0) {
          shell.ReloadShadowShaders();
        }
      }
    }
  } else if (Is(name, "NormalMaps")) {
    if (!shell.IsLowEndGraphics()) {
      g_DeviceState.normalMaps = Is(value, "off") ? 0 : 1;
    }
  } else if (Is(name, "SpecMaps")) {
    if (!shell.IsLowEndGraphics()) {
      g_DeviceState.specularMaps = Is(value, "off") ? 0 : 1;
    }
  } else if (Is(name, "EnvMaps")) {
    if (!shell.IsLowEndGraphics()) {
      g_DeviceState.envMaps = Is(value, "off") ? 0 : 1;
    }
  } else if (Is(name, "PhysicsMultithreading")) {
    settings->SetPhysXSeperateThread(Is(value, "off") ? 0 : 1);
  } else if (Is(name, "PhysicsHardware")) {
    settings->SetPhysXUseHardware(Is(value, "off") ? 0 : 1);
  } else if (Is(name, "Shaders")) {
    shell.SetShaders(!Is(value, "off"));
  } else if (Is(name, "MusicVol")) {
    float volume = 0.0f;
    // PMusicPlayer multiplies its fade by this option volume. A text that is neither "off" nor
    // ends in a digit leaves both values unchanged.
    if (VolumeOf(value, volume)) {
      settings->SetOptionsMusicVolume(volume);
      settings->SetMusicGain(volume);
    }
  } else if (Is(name, "SFXVol")) {
    float volume = 0.0f;
    if (VolumeOf(value, volume)) {
      settings->SetOptionsSoundVolume(volume);
    }
  } else if (Is(name, "Rumble")) {
    settings->SetRumbleEffects(Is(value, "on") ? 1 : 0);
  }
  return def;
}

int POptionsMaster::MonitorNumber(const char* value) const {
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  // Monitors are numbered from 1, which frees 0 to mean invalid. With two monitors "2" gives 2,
  // while "3", "0" and "2x" give 0.
  if (end == value || *end != '\0' || number < 1 || number > m_monitorNames.GetCount()) {
    return 0;
  }
  return int(number);
}

bool POptionsMaster::IsValidValue(const char* name, const char* value) const {
  if (Is(name, "Monitor")) {
    return MonitorNumber(value) != 0;
  }
  if (Is(name, "Resolution")) {
    SOptionsDisplayMode mode;
    return ParseDisplayMode(value, mode);
  }
  if (Is(name, "AntiAliasing")) {
    int samples = 0;
    return AntiAliasingSamples(value, samples);
  }
  // Options not named above accept any text; what an unlisted value does is up to their branch in
  // SetOptionValue.
  return true;
}

POptionDef* POptionsMaster::SelectMonitor(const char* value) {
  // The value must have passed IsValidValue, since an invalid one would give index -1 here. The
  // index has to be set before RebuildModeList, which lists the modes of m_currentMonitor.
  m_currentMonitor = MonitorNumber(value) - 1;
  IOptionsShell& shell = OptionsShell();
  shell.SetMonitor(m_currentMonitor);
  RebuildModeList();
  POptionDef* resolution = FindOptionDef("Resolution");
  if (resolution != nullptr) {
    CopyList(m_modeNames, resolution->GetOptions());
    const char* current = GetCurrentModeName();
    resolution->SetDefault(current);
    // The value is set directly on the definition, and the shell is told below for this monitor.
    resolution->SetValue(current);
    SOptionsDisplayMode mode;
    // Without a current mode the name is empty and does not parse, so no mode is selected.
    if (ParseDisplayMode(current, mode)) {
      shell.SelectMonitorMode(m_currentMonitor, mode);
    }
  }
  return resolution;
}

void POptionsMaster::RebuildModeList() {
  m_modeNames.Clear();
  m_currentMode = OptionsShell().ListModes(m_currentMonitor, m_modeNames);
  // An index past the end becomes -1, so later code needs to test just for a negative one.
  if (m_currentMode >= m_modeNames.GetCount()) {
    m_currentMode = -1;
  }
}

const char* POptionsMaster::GetCurrentModeName() const {
  // The text belongs to m_modeNames and is valid until the list is rebuilt.
  return m_currentMode >= 0 ? m_modeNames[m_currentMode].c_str() : "";
}

const char* POptionsMaster::GetCurrentMonitorName() const {
  return m_currentMonitor >= 0 && m_currentMonitor < m_monitorNames.GetCount()
             ? m_monitorNames[m_currentMonitor].c_str()
             : "";
}

void POptionsMaster::ApplyDefaults() {
  // The monitor and mode in use replace the defaults from the definitions before the loop applies
  // them, so a first start keeps the current display.
  if (POptionDef* monitor = FindOptionDef("Monitor")) {
    monitor->SetDefault(GetCurrentMonitorName());
  }
  if (POptionDef* resolution = FindOptionDef("Resolution")) {
    resolution->SetDefault(GetCurrentModeName());
  }
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      if (def->GetDefault()[0] != '\0') {
        SetOptionValue(def->GetName(), def->GetDefault(), 0);
      }
    }
  }
}

void POptionsMaster::LoadOptionDefs() {
  // A second call would add the categories again.
  if (IsInitialized()) {
    return;
  }
  PString path = GetDataRootPath();
  path += kDefinitionsFile;
  GetSettings()->AddPlatformSuffix(path, false);
  PBaseArray<PNode> nodes;
  LoadXmlNodeList(path.c_str(), "OptionDefs", nodes, true);
  // Nodes that are categories pass into this master's ownership; those of another type are deleted
  // here.
  for (PNode* node : nodes) {
    if (node != nullptr && node->IsOfType(POptionCategory::s_typeId)) {
      AddCategory(static_cast<POptionCategory*>(node));
    } else if (node != nullptr) {
      PENGINE_ERROR("'%s': a %s is no option category (dropped)", path.c_str(),
                    node->GetTypeName());
      delete node;
    }
  }
  IOptionsShell& shell = OptionsShell();
  const int platform = GetSettings()->GetPlatformTarget();
  if (!shell.SocialFeatures()) {
    if (POptionCategory* controls = FindCategory("Controls")) {
      for (const char* name : {"FacebookIntegration", platform == 4 ? "Openfeint" : "GameCenter"}) {
        if (POptionDef* def = controls->FindOptionDef(name)) {
          // Taken out of the category before the delete, because the category's destructor deletes
          // what it still holds.
          controls->RemoveOptionDef(def);
          delete def;
        }
      }
    }
  }
  m_monitorNames.Clear();
  m_currentMonitor = shell.ListMonitors(m_monitorNames);
  // The list is never left empty and the index is kept within it. If the shell reports no monitor,
  // the list holds "1" and the index is 0, so the value "1" still passes MonitorNumber.
  if (m_monitorNames.GetCount() == 0) {
    m_monitorNames.Add("1");
  }
  if (m_currentMonitor < 0 || m_currentMonitor >= m_monitorNames.GetCount()) {
    m_currentMonitor = 0;
  }
  // Needs the final m_currentMonitor, and has to run before the mode names are copied into the
  // Resolution option.
  RebuildModeList();
  if (POptionCategory* audioVideo = FindCategory("AudioVideo")) {
    if (POptionDef* monitor = audioVideo->FindOptionDef("Monitor")) {
      CopyList(m_monitorNames, monitor->GetOptions());
    }
    if (POptionDef* resolution = audioVideo->FindOptionDef("Resolution")) {
      CopyList(m_modeNames, resolution->GetOptions());
      resolution->SetDefault(GetCurrentModeName());
    }
  }
  if (platform == 5) {
    if (POptionDef* controls = FindOptionDef("Controls")) {
      PStringArray& options = controls->GetOptions();
      // Runs backwards because removing an entry moves the later ones down.
      for (int i = options.GetCount() - 1; i >= 0; --i) {
        if (options[i] == "gamepad") {
          options.RemoveAt(i);
        }
      }
    }
  }
  // Defaults are applied and saved only when no stored value was found, so the next start can read
  // them from the file.
  if (ApplyStoredOptions() == 0) {
    ApplyDefaults();
    if (POptionDef* controls = FindOptionDef("Controls");
        controls != nullptr && controls->GetValue()[0] == '\0') {
      const int kind = GetSettings()->GetInputControls();
      // If the setting says gamepad but none is present, SetOptionValue turns it into "mouse".
      SetOptionValue("Controls", kind == 0 ? "gamepad" : kind == 2 ? "touch" : "mouse", 0);
    }
    SaveOptionsFile();
  }
  SetNodeState(kInitialized);
}

int POptionsMaster::ApplyStoredOptions() {
  // Done before the early return, because the defaults applied after a result of 0 also depend on
  // it when they choose the controls.
  if (g_PadPresent != 0) {
    m_gamepadPresent = 1;
  }
  if (!m_storedRead) {
    LoadOptionsFile();
  }
  if (m_stored.empty()) {
    return 0;
  }
  IOptionsShell& shell = OptionsShell();
  const bool mobile = GetSettings()->GetPlatformTarget() == 5;
  for (const auto& [name, stored] : m_stored) {
    POptionDef* def = FindOptionDef(name.c_str());
    if (def == nullptr) {
      continue;
    }
    // A copy, so the replacement below leaves m_stored as it was read.
    std::string value = stored;
    if (strcasecmp(name.c_str(), "TextureQuality") == 0) {
      def->SetDefault(shell.GetHighResolutionTextures() ? "high" : "low");
    }
    if (mobile && name == "ModelQuality") {
      // On this platform the stored model quality is overruled by the device: "med" for a high-end
      // device that is not low on memory, "low" otherwise.
      value = shell.IsLowMemoryDevice() ? "low" : shell.IsHighEndDevice() ? "med" : "low";
    }
    SetOptionValue(name.c_str(), value.c_str(), 1);
  }
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      // Fills in options the file did not set, such as one added to the definitions after the file
      // was saved.
      if (def->GetValue()[0] == '\0' && def->GetDefault()[0] != '\0') {
        SetOptionValue(def->GetName(), def->GetDefault(), 0);
      }
    }
  }
  return 1;
}

PString POptionsMaster::GetOptionsPath() {
  PString path;
  path.AppendFormat("%s%s", g_SaveFolderPath, kOptionsFile);
  GetSettings()->AddPlatformSuffix(path, false);
  return path;
}

int POptionsMaster::LoadOptionsFile() {
  m_stored.clear();
  // Set before reading, so a missing or malformed file also counts as read and ApplyStoredOptions
  // does not try it again.
  m_storedRead = true;
  const PString path = GetOptionsPath();
  PXMLDocument document;
  // Values keep their blanks, as they were saved.
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  const bool loaded = document.LoadDisk(path.c_str(), kMaxOptionsFileBytes);
  TiXmlBase::SetCondenseWhiteSpace(condensed);
  if (!loaded) {
    // A missing file is the first start; a bad one the document has logged.
    if (access(path.c_str(), F_OK) == 0) {
      PENGINE_ERROR("options file '%s' is malformed: the defaults are used", path.c_str());
    }
    return 0;
  }
  TiXmlElement* root = document.GetRootElement();
  if (root == nullptr || std::strcmp(root->Value(), "Options") != 0) {
    PENGINE_ERROR("options file '%s' has no root \"Options\": the defaults are used", path.c_str());
    return 0;
  }
  for (TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const char* name = e->Value();
    const char* text = e->GetText();
    // SaveOptionsFile writes an empty value as an element without text. Skipping it here lets
    // ApplyStoredOptions fall back to the default.
    if (text == nullptr) {
      continue;
    }
    if (std::strlen(name) > std::size_t(kMaxStoredText) ||
        std::strlen(text) > std::size_t(kMaxStoredText)) {
      PENGINE_WARNING("options file '%s': option '%.40s' is longer than %d characters (ignored)",
                      path.c_str(), name, kMaxStoredText);
      continue;
    }
    if (int(m_stored.size()) >= kMaxStoredOptions) {
      PENGINE_WARNING("options file '%s': more than %d options (the rest ignored)", path.c_str(),
                      kMaxStoredOptions);
      break;
    }
    // Before the categories are loaded no name can be judged, so all are kept, and
    // ApplyStoredOptions passes over those without a definition.
    if (FindOptionDef(name) == nullptr && !m_categories.IsEmpty()) {
      PENGINE_WARNING("options file '%s': unknown option '%s' (ignored)", path.c_str(), name);
      continue;
    }
    std::string value = text;
    if (strcasecmp(name, "Resolution") == 0 && m_currentMode >= 0) {
      // The current mode overrules the saved resolution whenever one is known.
      value = GetCurrentModeName();
    } else if (strcasecmp(name, "TextureQuality") == 0) {
      IOptionsShell& shell = OptionsShell();
      const bool lowMem = shell.IsLowMemoryDevice();
      const bool highEnd = shell.IsHighEndDevice();
      // High texture quality survives only on a high-end device that is not low on memory.
      if (lowMem || !highEnd) {
        CLogFile::Printf(g_pLogFile, 1, "Setting texture quality to low due to lowmem %d lowend %d",
                         lowMem ? 1 : 0, highEnd ? 0 : 1);
        value = "low";
      }
      CLogFile::Note(g_pLogFile, 1, "TextureQuality torva option found: %s", value.c_str());
    }
    // A name that occurs twice is kept twice; values are applied in file order, so the later one
    // wins.
    m_stored.emplace_back(name, std::move(value));
  }
  return 1;
}

bool POptionsMaster::SaveOptionsFile() {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  auto* root = new TiXmlElement("Options");
  // LinkEndChild hands the node to its parent, so the document frees the whole tree and nothing
  // here is deleted by hand.
  document.LinkEndChild(root);
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      auto* element = new TiXmlElement(def->GetName());
      if (def->GetValue()[0] != '\0') {
        element->LinkEndChild(new TiXmlText(def->GetValue()));
      }
      root->LinkEndChild(element);
    }
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  const PString path = GetOptionsPath();
  if (!WriteWholeFile(path.c_str(), printer.CStr(), int(printer.Size()))) {
    PENGINE_ERROR("options file '%s' could not be written", path.c_str());
    return false;
  }
  return true;
}

void POptionsMaster::StoreInitialValues() {
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      // Takes the snapshot that ApplyAllOptions later puts back.
      def->SetInitialValue(def->GetValue());
    }
  }
}

void POptionsMaster::ApplyAllOptions() {
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      // Copied so that the text stays the same while SetOptionValue works on the definition.
      const PString initial = def->GetInitialValue();
      // Forced, so that an option whose text never changed is still sent to the engine again.
      SetOptionValue(def->GetName(), initial.c_str(), 1);
    }
  }
}

void POptionsMaster::GetOptionNamesAndValues(PStringArray& names, PStringArray& values) {
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      // Both lists are appended to and not cleared, so entries with the same index belong together
      // only if the lists had equal lengths on entry.
      names.Add(def->GetName());
      values.Add(def->GetValue());
    }
  }
}
