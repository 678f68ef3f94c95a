#pragma once
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"

// A behaviour whose active state ("UseParams") decides whether its rendering parameters are
// in force; the subclasses publish their values every frame while active and their parent
// is visible.
class PShaderParam : public PBehaviour {
  PNODE_CLASS(PShaderParam, PBehaviour)

 public:
  PShaderParam() = default;
  ~PShaderParam() override = default;

  // A new node of the same name when no target is given, the behaviour's clone, then the
  // clone gets this node's active state.
  PNode* Clone(PNode* target) override;
  // An active node is activated first (SetActive does not activate uninitialised nodes),
  // then the node pre-initialisation.
  void PreInitOnce(PDNode* group) override;

 protected:
  // Whether the parent group answers its visibility query with true.
  bool ParentVisible();
  template <class S, class Copy>
  static PNode* CloneParam(S& self, PNode* target, Copy copy) {
    return CloneWithValues(self, target, [&](S& from, S& to) {
      to.SetActive(from.GetActive());
      copy(from, to);
    });
  }
};

// Fog colour and density, handed to the settings node while the level editor is not running.
class PFog : public PShaderParam {
  PNODE_CLASS(PFog, PShaderParam)

 public:
  PFog() = default;
  ~PFog() override = default;

  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;

  PVec4 m_fogColor{0.0f, 0.0f, 0.0f, 0.0f};
  float m_fogDensity = 0.003f;
};

// The shadow intensity of the render device.
class PShadow : public PShaderParam {
  PNODE_CLASS(PShadow, PShaderParam)

 public:
  PShadow() = default;
  ~PShadow() override = default;

  PNode* Clone(PNode* target) override;
  void FrameMove(float dt) override;

  float m_intensity = 0.5f;
};

// The five values the bloom composite shader reads.
struct PBloomShaderValues {
  float baseIntensity = 1.0f;
  float baseSaturation = 1.0f;
  float intensity = 2.0f;
  float saturation = 0.125f;
  float threshold = 0.975f;
};
extern PBloomShaderValues g_BloomShader;

// The bloom shader values. One bloom is current at a time; switching another on blends the
// values from the previous one over a quarter of a second.
class PBloom : public PShaderParam {
  PNODE_CLASS(PBloom, PShaderParam)

 public:
  // Blend-factor gain per second: the hand-over takes 0.25 s.
  static constexpr float kBlendSpeed = 4.0f;

  // Created switched off.
  PBloom();
  ~PBloom() override = default;

  PNode* Clone(PNode* target) override;
  // The behaviour's initialisation, then switched on or off by the initial-active value.
  void InitOnce(PDNode* group) override;
  // Blended values while a previous bloom is set, else the own values; then the behaviour's.
  void FrameMove(float dt) override;
  // The behaviour's deactivation; no bloom is current afterwards.
  void OnDeactivate() override;
  // The behaviour's activation; the current bloom becomes the previous one (a blend in
  // progress is reversed from where it stands) and is switched off; this one is current.
  void OnActivate() override;
  // Switched on with a finished blend: the own values take effect in the same frame.
  void ActivateNow();

  static PBloom* GetCurrent() { return s_current.Get(); }
  static PBloom* GetPrevious() { return s_previous.Get(); }
  static float GetBlendFactor() { return s_blendFactor; }
  // No current or previous bloom and factor 0 (tests).
  static void ResetGlobals();

  float m_baseIntensity = 1.0f;
  float m_baseSaturation = 1.0f;
  float m_intensity = 2.0f;
  float m_saturation = 0.125f;
  float m_threshold = 0.975f;
  int m_initialActive = 0;

 private:
  static inline PNodeHandle<PBloom> s_current;
  static inline PNodeHandle<PBloom> s_previous;
  static inline float s_blendFactor = 0.0f;
};
