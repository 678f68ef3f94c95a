#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNodeHandle.h"
#include "gfx/particles/sim/PParticleEmitData.h"
#include "gfx/particles/sim/PParticleEmitterCore.h"
#include "scene/nodes/PShape.h"

class PParticleEmitterModule;
class PParticleField;
class PParticleMaster;
class RwTexture;

// The shape that owns a particle effect: it sits on an object of a character, takes its
// particles from its level's pool, simulates them (PParticleEmitterCore) and hands their
// drawing to the module of its particle type (sprite, object, stripe or stick). Its tunable
// values live in a shared emit-data record. Attributes, initialisation, clean-up, play and
// drawing belong to the main thread; Update may run on a particle worker.
class PParticleEmitter : public PShape, public PParticleEmitterCore {
  PNODE_CLASS(PParticleEmitter, PShape)

 public:
  static constexpr int kListedAttributes = 43;

  PParticleEmitter();
  // Textures released; the module deleted when the clean-up did not run.
  ~PParticleEmitter() override;

  // The shape's clean-up, out of the master, the module released and deleted, particles given
  // back, out of the emit data's list.
  void FinalCleanup() override;
  // The base pass; child sets and animations resolved by name; the texture list; the particle
  // list's capacity.
  void PostInitOnce(PDNode* group) override;
  // The scheduling rule (run now or queue for a worker).
  void FrameMove(float dt) override;
  // The character reference hidden: particles killed and given back.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // With an atomic: hidden, and no collision tests.
  void PrepareForCollision() override;
  // The module draws inside the emitter's render state (after the workers are done).
  void Render(void* pass) override;
  // The flag becomes the active flag; hidden: particles killed.
  void SetVisible(int visible) override;
  // A copy named like this one (without a target), with this one's record shared or copied.
  PNode* Clone(PNode* target, PDNode* group) override;
  PNode* Clone(PNode* target) override { return Clone(target, nullptr); }
  // Shape set-up, event registration, visible, module, emit data list, emitter object,
  // master, ready.
  void InitForObject(PObject* object) override;

  // Core hooks.
  bool IsRenderable() override;
  void AcquireParticles() override;
  void CaptureFrameView() override;
  void UpdateModule(float dt) override;
  void OnParticlesChanged() override;
  bool IsPlainEmitter() override { return GetUpperType() == int(s_typeId); }
  bool HasEmitterCurve() override;
  PVec3 SampleEmitterCurve(float t) override;
  bool HasChildEmitterSets() override { return !m_childSetsAlive.empty(); }
  void StopChildEmitters(int index) override;
  void UpdateChildEmitterSets() override;
  // The field's update of this particle frame, and the field the step applies.
  void PrepareStep(float dt) override;
  void ApplyField(PParticle& particle, float dt) override;
  int GetAnimationCount() override { return m_animations.GetCount(); }
  bool ApplyAnimation(int index, PParticle& particle, PParticleAnimationValues& out) override;
  // Also an emitter that spawns on an emitter object's curve.
  bool MustUpdateOnMainThread() override;
  // Object emitters first take their count from the module's objects.
  void DataHasChanged() override;

  // Joins the master: it moves the emitter, whose particles come from its pool.
  void JoinMaster(PParticleMaster* master);

  // The emit data's notifications and the sharing emitters.
  void UpdateAllShared();
  int GetParticleCount() { return GetEmitData().ParticleCount; }

  // The character reference that shows the emitter's character (null outside one).
  PObject* GetCharRefObject();
  // The character reference is visible, or (outside a character) the emitter is.
  bool IsShownByCharRef();

  // The render device's current camera object's world position; false without one.
  static bool GetCameraPosition(PVec3& out, PMatrix* matrix);

  // Node fields.
  int GetStripeType() const { return m_stripeType; }
  void SetStripeType(int type) { m_stripeType = type; }
  int GetDiffuseIsAlpha() const { return m_diffuseIsAlpha; }
  void SetDiffuseIsAlpha(int on) { m_diffuseIsAlpha = on; }
  int GetShareEmitDataOnClone() const { return m_shareOnClone; }
  void SetShareEmitDataOnClone(int on) { m_shareOnClone = on; }
  const char* GetParticleFieldName() const { return m_particleFieldName.c_str(); }
  void SetParticleFieldName(const char* name) { m_particleFieldName = name; }
  const char* GetEmitterObjectName() const { return m_emitterObjectName.c_str(); }
  void SetEmitterObjectName(const char* name) { m_emitterObjectName = name; }
  const char* GetObjectParticleGroup() const { return m_objectGroupName.c_str(); }
  void SetObjectParticleGroup(const char* name) { m_objectGroupName = name; }
  PStringArray& GetChildEmitterSetNames() { return m_childSetNames; }
  PStringArray& GetParticleAnimationNames() { return m_animationNames; }
  PBaseArray<PDNode>& GetChildEmitterSets() { return m_childSets; }
  PBaseArray<PDNode>& GetParticleAnimations() { return m_animations; }
  PBaseArray<RwTexture>& GetTextures() { return m_textures; }
  PParticleEmitterModule* GetModule() const { return m_module.get(); }
  PObject* GetEmitterObject() const { return m_emitterObject.Get(); }
  PParticleField* GetParticleField() const;
  // The field set directly, whatever its name (a field whose type queries do not name the
  // particle field, too).
  void SetParticleField(PParticleField* field);

 private:
  PString m_particleFieldName;
  PString m_emitterObjectName;
  PString m_objectGroupName;
  PStringArray m_childSetNames;
  PStringArray m_animationNames;
  PBaseArray<PDNode> m_childSets;
  // The sets attached in the post-init, by handle: a set gone with its level is skipped.
  std::vector<PNodeHandle<PDNode>> m_childSetsAlive;
  PBaseArray<PDNode> m_animations;
  PBaseArray<RwTexture> m_textures;
  std::int32_t m_stripeType = 0;
  std::int32_t m_diffuseIsAlpha = 0;
  std::int32_t m_shareOnClone = 0;
  PNodeHandle<PObject> m_emitterObject;
  PNodeHandle<PDNode> m_particleField;
  // The field of the current step, set on the main thread by PrepareStep.
  PParticleField* m_stepField = nullptr;
  PNodeHandle<PObject> m_charRefListened;
  PNodeHandle<PParticleMaster> m_master;
  std::unique_ptr<PParticleEmitterModule> m_module;
};

PParticleEmitter* CreatePParticleEmitter(const char* name);
