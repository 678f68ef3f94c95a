/*
 * Implements scene lights as shapes that hold their own colour, intensity and switches and copy
 * them to an RpLight. Setters store the value first and then push it, and the push is skipped
 * while there is no RpLight, so values may be set before CreateRwLight runs. InitForObject gives
 * the RpLight a frame and picks the shadow-map target. UpdateLightLists then matches the light's
 * place in the level light and the shadow-map target to its visibility, and LeaveLists takes it
 * out of both on clean-up or deletion. The derived kinds add direction, decay and cone angles.
 */
#include "gfx/camera/PLight.h"

#include <cstdio>

#include "engine/PNodeDescription.h"
#include "gfx/camera/PLevelLight.h"
#include "render/rw/RpLight.h"
#include "render/rw/RwFrame.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {
// Pi / 180, the factor from degrees to radians: 180 gives about 3.14159.
constexpr float kDegrees = 0.017453292f;

}  // namespace

// The rows every light shares, in listed order; the kinds repeat them behind their own.
#define PLIGHT_SHARED_ROWS(L)                                                         \
  Attr::Float<&L::GetIntensity, &L::SetIntensity>("Intensity").Listed(0),             \
      Attr::Color<&L::GetColor, &L::SetColor>("Color").Listed(1),                     \
      Attr::Float<&L::GetRange, &L::SetRange>("Range").Listed(2),                     \
      Attr::Bool<&L::GetCastsShadows, &L::SetCastsShadows>("CastsShadows").Listed(3), \
      Attr::Bool<&L::GetEmitDiffuse, &L::SetEmitDiffuse>("EmitDiffuse").Listed(4),    \
      Attr::Bool<&L::GetEmitSpecular, &L::SetEmitSpecular>("EmitSpecular").Listed(5)

PNODE_DESCRIPTION(PLight) {
  using L = PLight;
  // Turns the result into a plain 1 or 0 for scripts.
  static int GetActiveValue(L & l) { return l.GetActive() ? 1 : 0; }
  static constexpr PClassRow kRows[] = {
      PLIGHT_SHARED_ROWS(L),
      Script::Method<&L::GetIntensity>("GetIntensity"),
      Script::Action<&L::SetIntensity>("SetIntensity"),
      Script::Method<&GetActiveValue>("GetActive"),
      Script::Action<&L::SetActive>("SetActive"),
      Script::Action<&L::SetRange>("SetRange"),
      Script::Method<&L::GetRange>("GetRange"),
      Script::Action<&L::SetColor>("SetColor"),
      Script::Method<&L::GetColor>("GetColor"),
      Script::Method<&L::GetCastsShadows>("GetCastsShadows"),
      Script::Action<&L::SetCastsShadows>("SetCastsShadows"),
      Script::Method<&L::GetEmitDiffuse>("GetEmitDiffuse"),
      Script::Action<&L::SetEmitDiffuse>("SetEmitDiffuse"),
      Script::Method<&L::GetEmitSpecular>("GetEmitSpecular"),
      Script::Action<&L::SetEmitSpecular>("SetEmitSpecular"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "Light", .rows = kRows, .chain = kChainEnd};
};
PNODE_DEFINE(PLight);

PNODE_DESCRIPTION(PAmbientLight) {
  static constexpr PClassDescription kDescription{.typeName = "AmbientLight",
                                                  .block = PBlockForm::kNone};
};
PNODE_DEFINE(PAmbientLight);

PNODE_DESCRIPTION(PDirectionalLight) {
  static constexpr PClassRow kRows[] = {
      // Fills the caller's Vec3 with the direction.
      Script::Action<+[](PDirectionalLight& light, PScriptVec3Out out) {
        const PVec3 direction = light.GetDirectionValue();
        out.c[0] = direction.x;
        out.c[1] = direction.y;
        out.c[2] = direction.z;
      }>("GetDirection"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "DirectionalLight", .rows = kRows, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PDirectionalLight);

PNODE_DESCRIPTION(PPointLight) {
  using L = PPointLight;
  // The listing number goes on at 6, behind 0 to 5 of the shared rows.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&L::GetDecayRate, &L::SetDecayRate>("DecayRate").Listed(6),
      Script::Method<&L::GetDecayRate>("GetDecayRate"),
      Script::Action<&L::SetDecayRate>("SetDecayRate"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PointLight", .rows = kRows};
};
PNODE_DEFINE(PPointLight);

PNODE_DESCRIPTION(PSpotLight) {
  using L = PSpotLight;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&L::GetDecayRate, &L::SetDecayRate>("DecayRate").Listed(6),
      Attr::Float<&L::GetConeAngle, &L::SetConeAngle>("ConeAngle").Listed(7),
      Attr::Float<&L::GetPenumbraAngle, &L::SetPenumbraAngle>("PenumbraAngle").Listed(8),
      Script::Action<&L::SetConeAngle>("SetConeAngle"),
      Script::Method<&L::GetConeAngle>("GetConeAngle"),
      Script::Action<&L::SetPenumbraAngle>("SetPenumbraAngle"),
      Script::Method<&L::GetPenumbraAngle>("GetPenumbraAngle"),
      Script::Method<&L::GetDecayRate>("GetDecayRate"),
      Script::Action<&L::SetDecayRate>("SetDecayRate"),
  };
  static constexpr PClassDescription kDescription{.typeName = "SpotLight", .rows = kRows};
};
PNODE_DEFINE(PSpotLight);

PLight* CreatePLight(const char* name) { return PLight::CreateNamed(name); }
PAmbientLight* CreatePAmbientLight(const char* name) { return PAmbientLight::CreateNamed(name); }
PDirectionalLight* CreatePDirectionalLight(const char* name) {
  return PDirectionalLight::CreateNamed(name);
}
PPointLight* CreatePPointLight(const char* name) { return PPointLight::CreateNamed(name); }
PSpotLight* CreatePSpotLight(const char* name) { return PSpotLight::CreateNamed(name); }

// A light deleted without its clean-up leaves its lists as well.
PLight::~PLight() {
  LeaveLists();
  if (m_rwLight != nullptr) {
    // The light lets go of its frame before it is released and before an own frame is destroyed,
    // so it never points at a dead frame. A frame borrowed from the object is not destroyed here.
    RwShape::SetFrame(m_rwLight, nullptr);
    RpLight::Release(m_rwLight);
  }
  if (m_ownFrame != nullptr) {
    RwFrame::Destroy(m_ownFrame);
  }
}

void PLight::LeaveLists() {
  // FindLevelLight rather than GetLevelLight, so that a light on its way out does not cause a new
  // level light to be made.
  PLevelLight* levelLight = FindLevelLight(GetCurrentLevel());
  if (levelLight != nullptr && levelLight->HasLight(this)) {
    levelLight->RemoveLight(this);
  }
  PNode* target = ShadowMapTargets().GetTarget();
  // The stored target serves only as a mark that this light was given one. The light is removed
  // from the target that exists now, and the stored pointer is never followed, as that target may
  // be gone.
  if (m_shadowTarget != nullptr && target != nullptr) {
    ShadowMapTargets().RemoveLight(target, this);
  }
  m_shadowTarget = nullptr;
}

void PLight::FinalCleanup() {
  PShape::FinalCleanup();
  LeaveLists();
  if (m_rwLight != nullptr) {
    // The RpLight itself is kept until the destructor. With its frame cleared, a later
    // InitForObject can attach a new one.
    RwShape::SetFrame(m_rwLight, nullptr);
  }
  if (m_ownFrame != nullptr) {
    RwFrame::Destroy(m_ownFrame);
    // Cleared so that the destructor does not destroy the frame a second time.
    m_ownFrame = nullptr;
  }
}

int PLight::ReadFromStream(PStream* stream) {
  // The RpLight must exist before reading, so that setters called while the stream is read have
  // something to write to; SetDecayRate, for one, otherwise only stores its value.
  if (m_rwLight == nullptr) {
    CreateRwLight();
  }
  return PShape::ReadFromStream(stream);
}

void PLight::PostInitOnce(PDNode* group) {
  PShape::PostInitOnce(group);
  // Brings the lists up to date once the base class has finished its own step.
  UpdateLightLists();
}

// The argument is not used: UpdateLightLists reads the visibility from the owner object and its
// group.
void PLight::SetVisible(int visible) { UpdateLightLists(); }

void PLight::CreateRwLight() {
  if (m_rwLight != nullptr) {
    return;
  }
  // A light without a type of its own is made as a point light.
  m_rwLight = RpLight::Create(m_lightType == kTypeNone ? RpLight::kTypePoint : m_lightType);
  m_colour[3] = 1.0f;
  // Pushes the colour and intensity that were set before the RpLight existed.
  UpdateColor();
}

void PLight::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  if (m_rwLight == nullptr) {
    CreateRwLight();
  }
  // A frame already attached is kept. Otherwise the object's frame is used, so the light moves
  // with the object; only when there is none does the light create a frame, which it then owns and
  // must destroy.
  if (m_rwLight != nullptr && RpLight::GetFrame(m_rwLight) == nullptr) {
    if (object != nullptr && object->GetFrame() != nullptr) {
      RwShape::SetFrame(m_rwLight, object->GetFrame());
    } else {
      m_ownFrame = RwFrame::Create();
      RwShape::SetFrame(m_rwLight, m_ownFrame);
    }
  }
  // Ambient lights and objects outside a group take no shadow-map target.
  if (m_lightType == kTypeAmbient || object == nullptr || object->GetParentGroup() == nullptr) {
    return;
  }
  PNode* target = ShadowMapTargets().GetTarget();
  // The target is shared: the first light to get here creates it, named after itself, such as
  // "Lamp_ShadowMap", and later lights reuse it. Joining its light list is left to
  // UpdateLightLists.
  if (target == nullptr) {
    PString name(GetName() != nullptr ? GetName() : "");
    name += "_ShadowMap";
    target = ShadowMapTargets().CreateTarget(name.c_str(), object->GetParentGroup());
  }
  m_shadowTarget = target;
}

void PLight::SetIntensity(float intensity) {
  m_intensity = intensity;
  UpdateColor();
}

void PLight::SetColor(PVec4 colour) {
  m_colour[0] = colour.x;
  m_colour[1] = colour.y;
  m_colour[2] = colour.z;
  m_colour[3] = 1.0f;
  UpdateColor();
}

const PVec4& PLight::GetColor() const {
  // One static value serves all lights, so the next call on any light overwrites it. Copy the
  // result before asking a second light for its colour.
  static PVec4 colour;
  colour = PVec4{m_colour[0], m_colour[1], m_colour[2], m_colour[3]};
  return colour;
}

void PLight::SetCastsShadows(int on) {
  m_castsShadows = on;
  // Casting shadows decides membership in the shadow-map target, not the colour, so the lists are
  // updated here.
  UpdateLightLists();
}

void PLight::SetEmitDiffuse(int on) {
  m_emitDiffuse = on;
  UpdateColor();
}

void PLight::SetEmitSpecular(int on) {
  m_emitSpecular = on;
  UpdateColor();
}

void PLight::UpdateColor() {
  if (m_rwLight == nullptr) {
    return;
  }
  // With a colour factor of 1, colour (1, 0.5, 0) at intensity 2 gives (2, 1, 0); nothing is
  // clamped here.
  const float f = GetColorFactor() * m_intensity;
  const float lit[3] = {m_colour[0] * f, m_colour[1] * f, m_colour[2] * f};
  const float black[3] = {0.0f, 0.0f, 0.0f};
  // Switching off one kind of emission sends black for it alone, so the other keeps shining.
  RpLight::SetColor(m_rwLight, m_emitDiffuse != 0 ? lit : black);
  RpLight::SetSpecularColor(m_rwLight, m_emitSpecular != 0 ? lit : black);
}

void PLight::UpdateLightLists() {
  PObject* object = GetOwnerObject();
  // Without an object in a group the lists are left as they are.
  if (object == nullptr || object->GetParentGroup() == nullptr) {
    return;
  }
  PDNode* group = GetParentGroup();
  // The type test guards the cast; a parent that is not a PGroup counts as not visible.
  const bool groupVisible = group != nullptr && group->IsOfType(PGroup::s_typeId) &&
                            static_cast<PGroup*>(group)->GetVisible() != 0;
  const bool wanted = groupVisible && object->GetVisible() != 0;
  // This call makes the level light if the current level has none yet; it is null only without a
  // level.
  PLevelLight* levelLight = GetLevelLight(GetCurrentLevel());
  if (levelLight != nullptr) {
    // Comparing the wanted state with the listed one makes repeated calls harmless: the light is
    // added once and removed once.
    const bool listed = levelLight->HasLight(this);
    if (wanted && !listed) {
      levelLight->AddLight(this);
    } else if (!wanted && listed) {
      levelLight->RemoveLight(this);
    }
  }
  PNode* target = ShadowMapTargets().GetTarget();
  if (target != nullptr) {
    // Needs both the shadow switch and visibility: a visible light that casts no shadows is listed
    // in the level light but not in the shadow-map target.
    if (m_castsShadows != 0 && wanted) {
      if (!ShadowMapTargets().FindLight(target, this)) {
        ShadowMapTargets().AddLight(target, this);
      }
    } else {
      ShadowMapTargets().RemoveLight(target, this);
    }
  }
}

void PLight::EnableRwLight() {
  if (m_rwLight == nullptr) {
    return;
  }
  RpLight::SetFlags(m_rwLight, 3);
  // DisableRwLight blackened the colour, so it is worked out again from the stored values.
  UpdateColor();
}

void PLight::DisableRwLight() {
  if (m_rwLight == nullptr) {
    return;
  }
  RpLight::SetFlags(m_rwLight, 0);
  // Only the RpLight goes black; the stored colour and intensity stay for EnableRwLight to
  // restore.
  const float black[3] = {0.0f, 0.0f, 0.0f};
  RpLight::SetColor(m_rwLight, black);
}

void PDirectionalLight::GetDirection(PVec3& out) const {
  // Leaves the output untouched without an RpLight, so the caller must give it a value first.
  if (m_rwLight == nullptr) {
    return;
  }
  PVec3 direction;
  RpLight::GetDirection(m_rwLight, direction);
  Vec3Normalize(out, direction);
}

PVec3 PDirectionalLight::GetDirectionValue() const {
  // The zero start is what a caller, scripts included, gets when there is no RpLight.
  PVec3 out{0.0f, 0.0f, 0.0f};
  GetDirection(out);
  return out;
}

void PPointLight::SetDecayRate(int rate) {
  m_decayRate = rate;
  // Without an RpLight the rate is only remembered.
  if (m_rwLight == nullptr) {
    return;
  }
  switch (rate) {
    case 0:
      RpLight::SetFactors(m_rwLight, 1.0f, 0.0f, 0.0f);
      break;
    case 1:
      RpLight::SetFactors(m_rwLight, 0.0f, 1.0f, 0.0f);
      break;
    case 2:
    // Rates 2 and 3 share the same factors.
    case 3:
      RpLight::SetFactors(m_rwLight, 0.0f, 200.0f, 0.0f);
      break;
    // Any other rate is stored but leaves the RpLight's factors as they were.
    default:
      break;
  }
}

void PSpotLight::CreateRwLight() {
  PLight::CreateRwLight();
  // Passing the stored angle back in looks idle but sends both cone angles, perhaps set before the
  // RpLight existed, to the new light.
  SetConeAngle(m_coneAngle);
}

void PSpotLight::ApplyCone() {
  if (m_rwLight == nullptr) {
    return;
  }
  // The cone angle is the full opening and is halved, while the penumbra is added to each side in
  // full. A cone of 40 and a penumbra of 5 degrees give an inner angle of 20 degrees (0.349
  // radians) and an outer one of 25 (0.436).
  RpLight::SetInnerCone(m_rwLight, m_coneAngle * 0.5f * kDegrees);
  RpLight::SetOuterCone(m_rwLight, (m_coneAngle * 0.5f + m_penumbraAngle) * kDegrees);
}

void PSpotLight::SetConeAngle(float degrees) {
  m_coneAngle = degrees;
  // The outer angle depends on both values, so either setter sends the pair again.
  ApplyCone();
}

void PSpotLight::SetPenumbraAngle(float degrees) {
  m_penumbraAngle = degrees;
  ApplyCone();
}
