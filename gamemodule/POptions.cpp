#include "gamemodule/POptions.h"

#include <strings.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/IResourceMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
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
  };
  static constexpr PClassDescription kDescription{.typeName = "OptionDef", .rows = kRows};
};
PNODE_DEFINE(POptionDef);

PNode* POptionDef::Clone(PNode* target) {
  if (target == nullptr && (target = CreateNamed(GetName())) == nullptr) {
    return nullptr;
  }
  PNode::Clone(target);
  if (target->IsOfType(s_typeId)) {
    auto* copy = static_cast<POptionDef*>(target);
    copy->SetName(GetName());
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
  };
  static constexpr PClassDescription kDescription{.typeName = "OptionCategory", .rows = kRows};
};
PNODE_DEFINE(POptionCategory);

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
  key.AppendFormat("/global/menuOptions/%s/title", GetName());
  return ResourceMaster().GetText(key.c_str(), 0);
}

// --- Options master ---

PNODE_DESCRIPTION(POptionsMaster) {
  using T = POptionsMaster;
  static void Append(T & master, POptionCategory * category) { master.AddCategory(category); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_categories, &Append>("Options").Listed(0),
  };
  static constexpr PClassDescription kDescription{.typeName = "OptionsMaster", .rows = kRows};
};
PNODE_DEFINE(POptionsMaster);

namespace {

POptionsMaster* g_optionsMaster = nullptr;

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The number a value ends in ("vol7" -> 7), or -1 without one.
int TrailingNumber(const char* value) {
  const std::size_t length = std::strlen(value);
  std::size_t start = length;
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
  if (n < 0) {
    return false;
  }
  volume = float(n) / 10.0f;
  return true;
}

}  // namespace

POptionsMaster* GetOptionsMaster() { return g_optionsMaster; }

POptionsMaster::POptionsMaster() { g_optionsMaster = this; }

POptionsMaster::~POptionsMaster() {
  if (g_optionsMaster == this) {
    g_optionsMaster = nullptr;
  }
  for (POptionCategory* category : m_categories) {
    delete category;
  }
}

PNode* POptionsMaster::Clone(PNode* target) {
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
  for (POptionCategory* category : m_categories) {
    if (POptionDef* def = category->FindOptionDef(name)) {
      return def;
    }
  }
  return nullptr;
}

POptionDef* POptionsMaster::SetOptionValue(const char* name, const char* value, int forced) {
  POptionDef* def = FindOptionDef(name);
  if (def == nullptr) {
    return nullptr;
  }
  if (value == nullptr) {
    value = "";
  }
  if (forced == 0 && Is(def->GetValue(), value)) {
    return def;
  }
  def->SetValue(value);
  PSettings* settings = GetSettings();
  if (Is(name, "Controls")) {
    if (settings->GetCreateBinaries() != 0) {
      return def;
    }
    if (Is(value, "mouse")) {
      settings->SetInputControls(1);
    } else if (Is(value, "touch")) {
      settings->SetInputControls(2);
    } else if (Is(value, "gamepad")) {
      if (m_gamepadPresent != 0) {
        settings->SetInputControls(0);
      } else {
        SetOptionValue(name, "mouse", 1);
      }
    }
  } else if (Is(name, "InverseCameraRotation")) {
    settings->SetCameraInvertX(Is(value, "on") ? 1 : 0);
  } else if (Is(name, "ModelQuality")) {
    if (Is(value, "high")) {
      PCharacter::SetCharacterLODDistance(0.0f);
    } else if (Is(value, "med")) {
      PCharacter::SetCharacterLODDistance(150.0f);
    } else if (Is(value, "low")) {
      PCharacter::SetCharacterLODDistance(250.0f);
    }
    ThrowEventId(kOptionsEventGroup, kEventStaticLODChanged, this, nullptr);
  } else if (Is(name, "PhysicsMultithreading")) {
    settings->SetPhysXSeperateThread(Is(value, "off") ? 0 : 1);
  } else if (Is(name, "PhysicsHardware")) {
    settings->SetPhysXUseHardware(Is(value, "off") ? 0 : 1);
  } else if (Is(name, "MusicVol")) {
    float volume = 0.0f;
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

void POptionsMaster::ApplyDefaults() {
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      if (def->GetDefault()[0] != '\0') {
        SetOptionValue(def->GetName(), def->GetDefault(), 0);
      }
    }
  }
}

void POptionsMaster::LoadOptionDefs() {
  if (IsInitialized()) {
    return;
  }
  PString path = GetDataRootPath();
  path += kDefinitionsFile;
  GetSettings()->AddPlatformSuffix(path, false);
  PBaseArray<PNode> nodes;
  LoadXmlNodeList(path.c_str(), "OptionDefs", nodes, true);
  for (PNode* node : nodes) {
    if (node != nullptr && node->IsOfType(POptionCategory::s_typeId)) {
      AddCategory(static_cast<POptionCategory*>(node));
    } else if (node != nullptr) {
      PENGINE_ERROR("'%s': a %s is no option category (dropped)", path.c_str(),
                    node->GetTypeName());
      delete node;
    }
  }
  if (ApplyStoredOptions() == 0) {
    ApplyDefaults();
    if (POptionDef* controls = FindOptionDef("Controls");
        controls != nullptr && controls->GetValue()[0] == '\0') {
      const int kind = GetSettings()->GetInputControls();
      SetOptionValue("Controls", kind == 0 ? "gamepad" : kind == 2 ? "touch" : "mouse", 0);
    }
    SaveOptionsFile();
  }
  SetNodeState(kInitialized);
}

int POptionsMaster::ApplyStoredOptions() {
  if (g_PadPresent != 0) {
    m_gamepadPresent = 1;
  }
  if (!m_storedRead) {
    LoadOptionsFile();
  }
  if (m_stored.empty()) {
    return 0;
  }
  for (const auto& [name, value] : m_stored) {
    if (FindOptionDef(name.c_str()) != nullptr) {
      SetOptionValue(name.c_str(), value.c_str(), 1);
    }
  }
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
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
  m_storedRead = true;
  const PString path = GetOptionsPath();
  TiXmlDocument document;
  if (!document.LoadFile(path.c_str())) {
    if (document.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE) {
      PENGINE_ERROR("options file '%s' is malformed (%s): the defaults are used", path.c_str(),
                    document.ErrorDesc());
    }
    return 0;
  }
  TiXmlElement* root = document.RootElement();
  if (root == nullptr || std::strcmp(root->Value(), "Options") != 0) {
    PENGINE_ERROR("options file '%s' has no root \"Options\": the defaults are used", path.c_str());
    return 0;
  }
  for (TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const char* name = e->Value();
    const char* text = e->GetText();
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
    if (FindOptionDef(name) == nullptr && !m_categories.IsEmpty()) {
      PENGINE_WARNING("options file '%s': unknown option '%s' (ignored)", path.c_str(), name);
      continue;
    }
    m_stored.emplace_back(name, text);
  }
  return 1;
}

bool POptionsMaster::SaveOptionsFile() {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  auto* root = new TiXmlElement("Options");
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
      def->SetInitialValue(def->GetValue());
    }
  }
}

void POptionsMaster::ApplyAllOptions() {
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      const PString initial = def->GetInitialValue();
      SetOptionValue(def->GetName(), initial.c_str(), 1);
    }
  }
}

void POptionsMaster::GetOptionNamesAndValues(PStringArray& names, PStringArray& values) {
  for (POptionCategory* category : m_categories) {
    for (POptionDef* def : category->GetOptionDefs()) {
      names.Add(def->GetName());
      values.Add(def->GetValue());
    }
  }
}
