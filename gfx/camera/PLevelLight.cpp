#include "gfx/camera/PLevelLight.h"

#include <cstdio>

#include "core/PRenderMath.h"
#include "engine/PNodeDescription.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/camera/PLight.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroupCalls.h"
#include "scene/nodes/PObject.h"

PNODE_DESCRIPTION(PLevelLight) {
  // Appends to the list alone; unlike AddLight it tells no render world.
  static void AppendLight(PLevelLight & l, PLight * light) { l.GetLights().Add(light); }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PLevelLight::GetLights, &AppendLight>("Lights"),
      Script::Method<&PLevelLight::GetLights>("GetLights"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "LevelLight", .rows = kRows, .chain = kChainEnd, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PLevelLight);

PNODE_DESCRIPTION(PLightAniHelper) {
  using H = PLightAniHelper;
  static constexpr PClassRow kRows[] = {
      Attr::String<&H::GetLightName, &H::SetLightName>("LightName").Listed(1),
      Attr::Float<&H::GetIntensity, &H::SetIntensity>("Intensity").Listed(2),
      Script::Method<&H::GetIntensity>("GetIntensity"),
      Script::Action<&H::SetIntensity>("SetIntensity"),
      Script::Method<&H::GetLightName>("GetLightName"),
      Script::Action<&H::SetLightName>("SetLightName"),
  };
  static constexpr PClassDescription kDescription{.typeName = "LightAniHelper", .rows = kRows};
};
PNODE_DEFINE(PLightAniHelper);

namespace {
PNode* WorldOf(PLevel* level) { return level != nullptr ? level->GetWorld() : nullptr; }

// The level light of the one level there is at a time.
struct LevelLightSlot {
  // Both fields are null or both are set; ReleaseLevelLight relies on this when it uses the light
  // untested.
  PLevel* level = nullptr;
  PLevelLight* light = nullptr;
};
LevelLightSlot g_slot;
}  // namespace

PLevelLight* GetLevelLight(PLevel* level) {
  if (level == nullptr) {
    return nullptr;
  }
  // Asking for another level deletes the previous level's light, so a pointer from an earlier call
  // must not be kept across a level change. On first use the slot's level is null and the release
  // does nothing.
  if (g_slot.level != level) {
    ReleaseLevelLight(g_slot.level);
    g_slot.light = new PLevelLight;
    g_slot.level = level;
  }
  return g_slot.light;
}

PLevelLight* FindLevelLight(PLevel* level) {
  return level != nullptr && g_slot.level == level ? g_slot.light : nullptr;
}

void ReleaseLevelLight(PLevel* level) {
  if (level == nullptr || g_slot.level != level) {
    return;
  }
  PLevelLight* light = g_slot.light;
  // The slot is emptied first because the default directional light, when cleaned up or deleted,
  // calls FindLevelLight; it then gets null instead of a list that is being torn down.
  g_slot = LevelLightSlot{};
  light->FinalCleanup();
  delete light;
}

PLevelLight* CreatePLevelLight(const char* name) { return PLevelLight::CreateNamed(name); }

PLevelLight::PLevelLight() { SetName("LevelLights"); }

PLevelLight::~PLevelLight() {
  // Both pointers stay null when no defaults were made, and deleting null does nothing.
  delete m_defaultObject;  // with the default directional light, its shape
  delete m_defaultAmbient;
}

void PLevelLight::FinalCleanup() {
  if (m_defaultsCreated != 0) {
    if (m_defaultDirectional != nullptr) {
      m_defaultDirectional->FinalCleanup();
    }
    // The ambient light is not in m_lights, so the loop below would miss it and it must leave the
    // world here.
    if (m_defaultAmbient != nullptr) {
      LightWorlds().RemoveLight(WorldOf(m_level), m_defaultAmbient);
      m_defaultAmbient->FinalCleanup();
    }
  }
  // Going backwards keeps the remaining indices valid while entries are removed. The lights
  // themselves are not deleted here.
  for (int i = m_lights.GetCount() - 1; i >= 0; --i) {
    LightWorlds().RemoveLight(WorldOf(m_level), m_lights[i]);
    m_lights.RemoveAt(i);
  }
  PNode::FinalCleanup();
}

const char* PLevelLight::DumpInto(PString& text) {
  PNode::DumpInto(text);
  for (int i = 0; i < m_lights.GetCount(); ++i) {
    char line[300];
    const char* name = m_lights[i] != nullptr ? m_lights[i]->GetName() : nullptr;
    // A light named Lamp at index 0 gives "0: Lamp"; a null entry or name leaves the part after
    // the colon empty. Text beyond 299 characters is cut.
    std::snprintf(line, sizeof line, "%d: %s\n", i, name != nullptr ? name : "");
    text += line;
  }
  return text.c_str();
}

void PLevelLight::PrintDump() {
  PString text;
  DumpInto(text);
  ScriptPrint(text.c_str());
}

// Callers check HasLight first where a light may already be listed: RemoveLight takes out one
// entry, so a duplicate would stay behind.
void PLevelLight::AddLight(PLight* light) {
  m_lights.Add(light);
  LightWorlds().AddLight(WorldOf(GetCurrentLevel()), light);
}

void PLevelLight::RemoveLight(PLight* light) {
  m_lights.Remove(light);
  if (GetCurrentLevel() != nullptr) {
    LightWorlds().RemoveLight(WorldOf(m_level), light);
  }
}

void PLevelLight::CreateDefaultLights() {
  // The flag is not cleared again here, so the defaults are made at most once per level light,
  // even if the list empties later.
  if (!m_lights.IsEmpty() || m_defaultsCreated != 0) {
    return;
  }
  m_defaultsCreated = 1;
  m_defaultAmbient = CreatePAmbientLight("defaultAmbientLight");
  // Without an object the light gets a frame of its own and no shadow-map target.
  m_defaultAmbient->InitForObject(nullptr);
  m_defaultAmbient->SetIntensity(0.5f);
  LightWorlds().AddLight(WorldOf(m_level), m_defaultAmbient);

  m_defaultDirectional = CreatePDirectionalLight("defaultDirLight");
  m_defaultObject = PObject::CreateNamed("defaultDirLightTrans");
  m_defaultObject->SetShape(m_defaultDirectional);
  m_defaultObject->InitOnce(nullptr);
  m_defaultDirectional->SetIntensity(1.0f);
  PMatrix rotation;
  MatrixRotateX(rotation, 0.4f);
  // The light takes its direction from its object, so the turn is applied to the object, not to
  // the light.
  m_defaultObject->SetRotationMatrix(rotation);
  LightWorlds().AddLight(WorldOf(m_level), m_defaultDirectional);
  AddLight(m_defaultDirectional);
}

// Reaches listed lights only; the default ambient light is not added to the list and keeps its
// state.
void PLevelLight::EnableAll() {
  for (PLight* light : m_lights) {
    light->EnableRwLight();
  }
}

void PLevelLight::DisableAll() {
  for (PLight* light : m_lights) {
    light->DisableRwLight();
  }
}

// --- Light animation helper ---

PLightAniHelper* CreatePLightAniHelper(const char* name) {
  return PLightAniHelper::CreateNamed(name);
}

PNode* PLightAniHelper::Clone(PNode* target) {
  return CloneWithValues(*this, target, [](PLightAniHelper& self, PLightAniHelper& copy) {
    // The copy takes the settings, not the light found: it has to look up its own in PreInitOnce.
    // Without a light, SetIntensity just stores the value.
    copy.SetIntensity(self.m_intensity);
    copy.m_lightName = self.m_lightName;
  });
}

PObject* PLightAniHelper::CharacterObject() {
  PDNode* parent = GetParentGroup();
  if (parent == nullptr || PGroupCalls::GetCharacter(parent) == nullptr) {
    return nullptr;
  }
  return PGroupCalls::CharacterRootObject(PGroupCalls::GetCharacter(parent));
}

void PLightAniHelper::PreInitOnce(PDNode* group) {
  PBehaviour::PreInitOnce(group);
  PObject* characterObject = CharacterObject();
  if (characterObject == nullptr) {
    return;
  }
  PString objectName(characterObject->GetName() != nullptr ? characterObject->GetName() : "");
  char number[16];
  // With light name "Lamp" and a character object "Hero3" the search is for "Lamp3", which pairs
  // each numbered character with its own light.
  std::snprintf(number, sizeof number, "%d", objectName.GetTrailingNumber());
  m_searched = m_lightName;
  m_searched += number;
  PLevel* level = GetCurrentLevel();
  PDNode* found = level != nullptr ? level->GetObjectByName(m_searched.c_str()) : nullptr;
  // The type tests here and on the shape below must come before the static casts, which check
  // nothing themselves.
  if (found == nullptr || !found->IsOfType(PObject::s_typeId)) {
    return;
  }
  PObject* lightObject = static_cast<PObject*>(found);
  PShape* shape = lightObject->GetShape();
  if (shape == nullptr || !shape->IsOfType(PLight::s_typeId)) {
    return;
  }
  m_light = static_cast<PLight*>(shape);
  m_light->SetIntensity(m_intensity);
  // Taken once as the light's offset from the character; SetIntensity adds the character's
  // position to it.
  m_basePosition = lightObject->GetPosition();
}

void PLightAniHelper::SetIntensity(float intensity) {
  m_intensity = intensity;
  if (m_light == nullptr) {
    return;
  }
  PObject* lightObject = m_light->GetOwnerObject();
  PObject* characterObject = CharacterObject();
  if (lightObject != nullptr && characterObject != nullptr) {
    PVec3 position;
    // An offset of (0, 2, 0) and a character at (5, 0, 1) put the light at (5, 2, 1). This runs
    // only when the intensity is set, so the light follows the character no more often than that.
    Vec3Add(position, characterObject->GetPosition(), m_basePosition);
    lightObject->SetPosition(position);
  }
  // An intensity of 0.5 reaches the light as 1500, while GetIntensity still returns 0.5.
  m_light->SetIntensity(intensity * 3000.0f);
}
