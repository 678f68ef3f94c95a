/*
 * Hands fog, shadow and bloom parameters from level nodes to the renderer. In FrameMove a node
 * first asks ParentVisible and, if the answer is yes, writes its values outward: fog to the
 * settings node, shadow strength to g_DeviceState, bloom to g_BloomShader. Blooms also share a
 * current node, a previous node and a blend factor; OnActivate starts a hand-over and the
 * following FrameMove calls carry it to its end. While the parent is hidden nothing is written, so
 * the last values stay in force.
 */
#include "gfx/queues/PShaderParam.h"

#include "engine/IGameState.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "render/device/DeviceState.h"
#include "scene/nodes/PObject.h"

PBloomShaderValues g_BloomShader;

namespace {

bool UseParams(PShaderParam& node) { return node.GetActive(); }
void SetUseParams(PShaderParam& node, bool active) { node.SetActive(active); }

}  // namespace

PNODE_DESCRIPTION(PShaderParam) {
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&UseParams, &SetUseParams>("UseParams").Listed(1),
      Script::Method<&UseParams>("GetUseParams"),
      Script::Action<&SetUseParams>("SetUseParams"),
  };
  static constexpr PClassDescription kDescription{.typeName = "ShaderParam", .rows = kRows};
};
PNODE_DEFINE(PShaderParam);

PNODE_DESCRIPTION(PFog) {
  static constexpr PClassRow kRows[] = {
      Attr::Color<&PFog::m_fogColor, &PFog::m_fogColor>("FogColor").Listed(2),
      Attr::Float<&PFog::m_fogDensity, &PFog::m_fogDensity>("FogDensity").Listed(3),
      Script::FieldGet<&PFog::m_fogColor>("GetFogColor"),
      Script::FieldSet<&PFog::m_fogColor>("SetFogColor"),
      Script::FieldGet<&PFog::m_fogDensity>("GetFogDensity"),
      Script::FieldSet<&PFog::m_fogDensity>("SetFogDensity"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Fog", .rows = kRows};
};
PNODE_DEFINE(PFog);

PNODE_DESCRIPTION(PShadow) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&PShadow::m_intensity, &PShadow::m_intensity>("Intensity").Listed(2),
      Script::FieldGet<&PShadow::m_intensity>("GetIntensity"),
      Script::FieldSet<&PShadow::m_intensity>("SetIntensity"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Shadow", .rows = kRows};
};
PNODE_DEFINE(PShadow);

PNODE_DESCRIPTION(PBloom) {
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&PBloom::m_initialActive, &PBloom::m_initialActive>("InitialActive").Listed(2),
      Attr::Float<&PBloom::m_baseIntensity, &PBloom::m_baseIntensity>("BaseIntensity").Listed(3),
      Attr::Float<&PBloom::m_baseSaturation, &PBloom::m_baseSaturation>("BaseSaturation").Listed(4),
      Attr::Float<&PBloom::m_intensity, &PBloom::m_intensity>("Intensity").Listed(5),
      Attr::Float<&PBloom::m_saturation, &PBloom::m_saturation>("Saturation").Listed(6),
      Attr::Float<&PBloom::m_threshold, &PBloom::m_threshold>("Threshold").Listed(7),
      Script::FieldGet<&PBloom::m_initialActive>("GetInitialActive"),
      Script::FieldSet<&PBloom::m_initialActive>("SetInitialActive"),
      Script::FieldGet<&PBloom::m_baseIntensity>("GetBaseIntensity"),
      Script::FieldSet<&PBloom::m_baseIntensity>("SetBaseIntensity"),
      Script::FieldGet<&PBloom::m_baseSaturation>("GetBaseSaturation"),
      Script::FieldSet<&PBloom::m_baseSaturation>("SetBaseSaturation"),
      Script::FieldGet<&PBloom::m_intensity>("GetIntensity"),
      Script::FieldSet<&PBloom::m_intensity>("SetIntensity"),
      Script::FieldGet<&PBloom::m_saturation>("GetSaturation"),
      Script::FieldSet<&PBloom::m_saturation>("SetSaturation"),
      Script::FieldGet<&PBloom::m_threshold>("GetThreshold"),
      Script::FieldSet<&PBloom::m_threshold>("SetThreshold"),
  };
  static constexpr PClassDescription kDescription{.typeName = "Bloom", .rows = kRows};
};
PNODE_DEFINE(PBloom);

PNode* PShaderParam::Clone(PNode* target) {
  return CloneParam(*this, target, [](PShaderParam&, PShaderParam&) {});
}

void PShaderParam::PreInitOnce(PDNode* group) {
  if (GetActive()) {
    OnActivate();
  }
  PDNode::PreInitOnce(group);
}

// A node without a parent group counts as hidden, a PObject parent answers with its own visible
// flag, and any other kind of group counts as visible.
bool PShaderParam::ParentVisible() {
  PDNode* parent = GetParentGroup();
  if (parent == nullptr) {
    return false;
  }
  if (parent->IsOfType(PObject::s_typeId)) {
    return static_cast<PObject*>(parent)->GetVisible() != 0;
  }
  return true;
}

PNode* PFog::Clone(PNode* target) {
  return CloneParam(*this, target, [](PFog& from, PFog& to) {
    to.m_fogColor = from.m_fogColor;
    to.m_fogDensity = from.m_fogDensity;
  });
}

void PFog::FrameMove(float dt) {
  if (!ParentVisible()) {
    return;
  }
  PSettings* settings = GetSettings();
  // The settings keep their own fog only when the flag is set and the level editor runs; either
  // one alone still lets this node overwrite it.
  if (settings->GetStartCementFlag() != 0 && GameState().InLevelEditor()) {
    return;
  }
  settings->SetFogColor(m_fogColor);
  settings->SetFogDensity(m_fogDensity);
}

PNode* PShadow::Clone(PNode* target) {
  return CloneParam(*this, target,
                    [](PShadow& from, PShadow& to) { to.m_intensity = from.m_intensity; });
}

void PShadow::FrameMove(float dt) {
  if (ParentVisible() && GetActive()) {
    g_DeviceState.shadowStrength = m_intensity;
  }
}

PBloom::PBloom() { PBehaviour::SetActive(false); }

PNode* PBloom::Clone(PNode* target) {
  return CloneParam(*this, target, [](PBloom& from, PBloom& to) {
    to.m_baseIntensity = from.m_baseIntensity;
    to.m_baseSaturation = from.m_baseSaturation;
    to.m_intensity = from.m_intensity;
    to.m_saturation = from.m_saturation;
    to.m_threshold = from.m_threshold;
  });
}

void PBloom::InitOnce(PDNode* group) {
  PBehaviour::InitOnce(group);
  // Comes after the base initialisation, because SetActive does not activate an uninitialised node
  // and OnActivate would then not make this bloom current.
  SetActive(m_initialActive != 0);
}

void PBloom::FrameMove(float dt) {
  if (ParentVisible()) {
    const PBloom* previous = s_previous.Get();
    if (previous != nullptr) {
      const float f = s_blendFactor;
      auto blend = [f](float from, float to) { return from + (to - from) * f; };
      g_BloomShader.baseIntensity = blend(previous->m_baseIntensity, m_baseIntensity);
      g_BloomShader.baseSaturation = blend(previous->m_baseSaturation, m_baseSaturation);
      g_BloomShader.intensity = blend(previous->m_intensity, m_intensity);
      g_BloomShader.saturation = blend(previous->m_saturation, m_saturation);
      g_BloomShader.threshold = blend(previous->m_threshold, m_threshold);
      // The factor advances after the values are written, so a hand-over from factor 0 begins with
      // exactly the previous bloom's values. With dt 0.0625 each step adds 0.25 and the blend ends
      // after four frames; the next frame takes the plain branch below. A hidden parent halts the
      // progress.
      s_blendFactor += dt * kBlendSpeed;
      if (s_blendFactor >= 1.0f) {
        s_blendFactor = 1.0f;
        s_previous = nullptr;
      }
    } else {
      // Filled by position, so the order must match the field order of PBloomShaderValues.
      g_BloomShader = {m_baseIntensity, m_baseSaturation, m_intensity, m_saturation, m_threshold};
    }
  }
  PBehaviour::FrameMove(dt);
}

void PBloom::OnDeactivate() {
  PBehaviour::OnDeactivate();
  // s_previous is left alone, so a bloom switched off by OnActivate can still supply the start
  // values of the blend.
  s_current = nullptr;
}

void PBloom::OnActivate() {
  PBehaviour::OnActivate();
  PBloom* current = s_current.Get();
  if (current != nullptr && current != this) {
    // Worked out before s_previous is replaced, since that handle tells whether a blend is
    // running. Going from A to B, then back to A at 0.25, gives 0.75 with B as previous: B + (A -
    // B) * 0.75 equals A + (B - A) * 0.25, so the values do not jump.
    s_blendFactor = s_previous.Get() != nullptr ? 1.0f - s_blendFactor : 0.0f;
    s_previous = current;
    current->SetActive(false);
  }
  // Must follow the SetActive call above, because OnDeactivate of the old bloom clears s_current.
  s_current = this;
}

void PBloom::ActivateNow() {
  SetActive(true);
  // Set after SetActive, whose OnActivate may restart the factor. At 1 the blend yields this
  // bloom's own values, and the step in FrameMove then drops s_previous.
  s_blendFactor = 1.0f;
  FrameMove(0.1f);
}

void PBloom::ResetGlobals() {
  s_current = nullptr;
  s_previous = nullptr;
  s_blendFactor = 0.0f;
}
