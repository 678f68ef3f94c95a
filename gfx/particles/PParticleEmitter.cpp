/*
 * Ties the particle simulation core to the scene: it resolves the nodes an emitter names, owns its
 * textures and its drawing module, and hands scene values to the update. PostInitOnce finds child
 * sets, animations and textures; InitForObject then makes the module, registers with the emit data
 * and the master, and marks the emitter initialised; FinalCleanup undoes that. In a step,
 * CaptureFrameView and PrepareStep fetch what ApplyField and the simulation read. Many settings
 * sit in an emit-data record that several emitters can share, so a write through one emitter
 * reaches the others.
 */
#include "gfx/particles/PParticleEmitter.h"

#include <algorithm>
#include <cstring>

#include "core/PRandom.h"
#include "engine/PContentLimits.h"
#include "engine/PEngineLog.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeFactory.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/particles/PChildEmitterSet.h"
#include "gfx/particles/PParticleAnimation.h"
#include "gfx/particles/PParticleEmitterModule.h"
#include "gfx/particles/PParticleField.h"
#include "gfx/particles/PParticleMaster.h"
#include "gfx/particles/sim/PParticleWorkers.h"
#include "render/device/DeviceState.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RwTexture.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/curves/PCurve.h"

namespace {

using E = PParticleEmitter;
using D = PParticleEmitData;

// Emit-data values by member; each access makes the record when there is none.
template <auto Field>
float GetF(E& e) {
  return e.GetEmitData().*Field;
}
template <auto Field>
void SetF(E& e, float v) {
  e.GetEmitData().*Field = v;
}
template <auto Field>
int GetI(E& e) {
  return e.GetEmitData().*Field;
}
template <auto Field>
void SetI(E& e, int v) {
  e.GetEmitData().*Field = v;
}
template <auto Field>
const PVec4& GetC(E& e) {
  // The colour is stored as plain floats, so the cast needs four of them in a row in the order x,
  // y, z, w. The result refers into the record itself and shows later changes to it.
  return *reinterpret_cast<const PVec4*>(e.GetEmitData().*Field);
}
template <auto Field>
void SetC(E& e, PVec4 v) {
  float* c = e.GetEmitData().*Field;
  c[0] = v.x;
  c[1] = v.y;
  c[2] = v.z;
  c[3] = v.w;
}

// The values below have setters of their own on the emitter. The table goes through these wrappers
// so that the setter runs, where SetI or SetF would only write the field.
int GetParticleCountValue(E& e) { return e.GetEmitData().ParticleCount; }
void SetParticleCountValue(E& e, int n) { e.SetParticleCount(n); }
int GetParticleTypeValue(E& e) { return e.GetParticleType(); }
void SetParticleTypeValue(E& e, int t) { e.SetParticleType(t); }
int GetEmitterTypeValue(E& e) { return e.GetEmitterType(); }
void SetEmitterTypeValue(E& e, int t) { e.SetEmitterType(t); }
int GetTextureCountValue(E& e) { return e.GetTextureCount(); }
void SetTextureCountValue(E& e, int n) { e.SetTextureCount(n); }
int GetColorAnimationValue(E& e) { return e.GetColorAnimation(); }
void SetColorAnimationValue(E& e, int on) { e.SetColorAnimation(on); }
void SetLifeSpanValue(E& e, float s) { e.SetLifeSpan(s); }
int GetPlayValue(E& e) { return e.GetPlay(); }
void SetPlayValue(E& e, int on) { e.SetPlay(on); }
int GetTriggerValue(E& e) { return e.GetTriggerExplosion(); }
void SetTriggerValue(E& e, int on) { e.SetTriggerExplosion(on); }
void DataChanged(E& e) { e.DataHasChanged(); }
void SetChildSetName(E& e, int index, const char* name) {
  // A negative index from a script is dropped before it reaches the array.
  if (index >= 0) {
    e.GetChildEmitterSetNames().SetAt(index, name);
  }
}
void SetAnimationName(E& e, int index, const char* name) {
  if (index >= 0) {
    e.GetParticleAnimationNames().SetAt(index, name);
  }
}

}  // namespace

PNODE_DESCRIPTION(PParticleEmitter) {
  // Rows that use SetF, SetI or SetC store the value and tell nobody. Scripts have DataHasChanged
  // for this emitter and UpdateAllShared for the emitters registered with the same record.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&GetParticleCountValue, &SetParticleCountValue>("ParticleCount").Listed(0),
      Attr::Int<&GetParticleTypeValue, &SetParticleTypeValue>("ParticleType").Listed(1),
      Attr::Int<&E::GetStripeType, &E::SetStripeType>("StripeType").Listed(2),
      Attr::Int<&GetEmitterTypeValue, &SetEmitterTypeValue>("EmitterType").Listed(3),
      Attr::Float<&GetF<&D::SpreadFactor>, &SetF<&D::SpreadFactor>>("SpreadFactor").Listed(4),
      Attr::Float<&GetF<&D::Size>, &SetF<&D::Size>>("Size").Listed(5),
      Attr::Float<&GetF<&D::SizeRandom>, &SetF<&D::SizeRandom>>("SizeRandom").Listed(6),
      Attr::Float<&GetF<&D::EndSizeFactor>, &SetF<&D::EndSizeFactor>>("EndSizeFactor").Listed(7),
      Attr::Float<&GetF<&D::LifeSpan>, &SetLifeSpanValue>("LifeSpan").Listed(8),
      Attr::Float<&GetF<&D::LifeSpanRandom>, &SetF<&D::LifeSpanRandom>>("LifeSpanRandom").Listed(9),
      Attr::Float<&GetF<&D::Speed>, &SetF<&D::Speed>>("Speed").Listed(10),
      Attr::Float<&GetF<&D::SpeedRandom>, &SetF<&D::SpeedRandom>>("SpeedRandom").Listed(11),
      Attr::Float<&GetF<&D::Friction>, &SetF<&D::Friction>>("Friction").Listed(12),
      Attr::Float<&GetF<&D::FrictionRandom>, &SetF<&D::FrictionRandom>>("FrictionRandom")
          .Listed(13),
      Attr::Float<&GetF<&D::Inertia>, &SetF<&D::Inertia>>("Inertia").Listed(14),
      Attr::Bool<&GetI<&D::ViewAlign>, &SetI<&D::ViewAlign>>("ViewAlign").Listed(15),
      Attr::Bool<&GetI<&D::AnimatedTextures>, &SetI<&D::AnimatedTextures>>("AnimatedTextures")
          .Listed(16),
      Attr::Int<&GetTextureCountValue, &SetTextureCountValue>("TextureCount").Listed(17),
      Attr::Bool<&GetColorAnimationValue, &SetColorAnimationValue>("ColorAnimation").Listed(18),
      Attr::Color<&GetC<&D::ColorStart>, &SetC<&D::ColorStart>>("ColorStart").Listed(19),
      Attr::Color<&GetC<&D::ColorMidA>, &SetC<&D::ColorMidA>>("ColorMidA").Listed(20),
      Attr::Float<&GetF<&D::ColorMidATime>, &SetF<&D::ColorMidATime>>("ColorMidATime").Listed(21),
      Attr::Color<&GetC<&D::ColorMidB>, &SetC<&D::ColorMidB>>("ColorMidB").Listed(22),
      Attr::Float<&GetF<&D::ColorMidBTime>, &SetF<&D::ColorMidBTime>>("ColorMidBTime").Listed(23),
      Attr::Color<&GetC<&D::ColorEnd>, &SetC<&D::ColorEnd>>("ColorEnd").Listed(24),
      Attr::StringList<&E::m_childSetNames, &E::m_childSetNames>("ChildEmitterSetNames").Listed(25),
      Attr::StringList<&E::m_animationNames, &E::m_animationNames>("ParticleAnimationNames")
          .Listed(26),
      Attr::String<&E::m_particleFieldName, &E::m_particleFieldName>("ParticleFieldName")
          .Listed(27),
      Attr::String<&E::m_emitterObjectName, &E::m_emitterObjectName>("EmitterObject").Listed(28),
      Attr::String<&E::m_objectGroupName, &E::m_objectGroupName>("ObjectParticleGroup").Listed(29),
      Attr::Float<&GetF<&D::Gravity>, &SetF<&D::Gravity>>("Gravity").Listed(30),
      Attr::Bool<&GetPlayValue, &SetPlayValue>("Play").Listed(31),
      Attr::Bool<&GetI<&D::Explode>, &SetI<&D::Explode>>("Explode").Listed(32),
      Attr::Bool<&GetTriggerValue, &SetTriggerValue>("TriggerExplosion").Listed(33),
      Attr::Bool<&E::GetDiffuseIsAlpha, &E::SetDiffuseIsAlpha>("DiffuseIsAlpha").Listed(34),
      Attr::Bool<&GetI<&D::Billboard>, &SetI<&D::Billboard>>("Billboard").Listed(35),
      Attr::Float<&GetF<&D::RotateInitial>, &SetF<&D::RotateInitial>>("RotateInitial").Listed(36),
      Attr::Float<&GetF<&D::RotateInitialRandom>, &SetF<&D::RotateInitialRandom>>(
          "RotateInitialRandom")
          .Listed(37),
      Attr::Float<&GetF<&D::RotateSpritesSpeed>, &SetF<&D::RotateSpritesSpeed>>(
          "RotateSpritesSpeed")
          .Listed(38),
      Attr::Float<&GetF<&D::RotateSpeedRandom>, &SetF<&D::RotateSpeedRandom>>("RotateSpeedRandom")
          .Listed(39),
      Attr::Int<&GetI<&D::Axis>, &SetI<&D::Axis>>("Axis").Listed(40),
      Attr::Int<&GetI<&D::BillboardType>, &SetI<&D::BillboardType>>("BillboardType").Listed(41),
      Attr::Float<&GetF<&D::ScaleX>, &SetF<&D::ScaleX>>("ScaleX").Listed(42),
      Attr::NodeList<&E::m_childSets, &E::m_childSets>("ChildEmitterSets"),
      Attr::NodeList<&E::m_animations, &E::m_animations>("ParticleAnimations"),

      Script::Action<&DataChanged>("DataHasChanged"),
      Script::Method<&GetI<&D::ViewAlign>>("GetViewAlign"),
      Script::Action<&SetI<&D::ViewAlign>>("SetViewAlign"),
      Script::Method<&E::GetParticleFieldName>("GetParticleFieldName"),
      Script::Action<&E::SetParticleFieldName>("SetParticleFieldName"),
      Script::Action<&E::SetDiffuseIsAlpha>("SetDiffuseIsAlpha"),
      Script::Method<&E::GetDiffuseIsAlpha>("GetDiffuseIsAlpha"),
      Script::Action<&E::SetObjectParticleGroup>("SetObjectParticleGroup"),
      Script::Method<&E::GetObjectParticleGroup>("GetObjectParticleGroup"),
      Script::Method<&GetI<&D::AnimatedTextures>>("GetAnimatedTextures"),
      Script::Action<&SetI<&D::AnimatedTextures>>("SetAnimatedTextures"),
      Script::Action<&SetF<&D::ColorMidATime>>("SetColorMidATime"),
      Script::Method<&GetF<&D::ColorMidATime>>("GetColorMidATime"),
      Script::Action<&SetF<&D::ColorMidBTime>>("SetColorMidBTime"),
      Script::Method<&GetF<&D::ColorMidBTime>>("GetColorMidBTime"),
      Script::Method<&GetColorAnimationValue>("GetColorAnimation"),
      Script::Action<&SetColorAnimationValue>("SetColorAnimation"),
      Script::Method<&E::GetStripeType>("GetStripeType"),
      Script::Action<&E::SetStripeType>("SetStripeType"),
      Script::Method<&GetParticleTypeValue>("GetParticleType"),
      Script::Action<&SetParticleTypeValue>("SetParticleType"),
      Script::Action<&SetC<&D::ColorStart>>("SetColorStart"),
      Script::Method<&GetC<&D::ColorStart>>("GetColorStart"),
      Script::Action<&SetC<&D::ColorMidA>>("SetColorMidA"),
      Script::Method<&GetC<&D::ColorMidA>>("GetColorMidA"),
      Script::Action<&SetC<&D::ColorMidB>>("SetColorMidB"),
      Script::Method<&GetC<&D::ColorMidB>>("GetColorMidB"),
      Script::Action<&SetC<&D::ColorEnd>>("SetColorEnd"),
      Script::Method<&GetC<&D::ColorEnd>>("GetColorEnd"),
      Script::Method<&GetF<&D::Inertia>>("GetInertia"),
      Script::Action<&SetF<&D::Inertia>>("SetInertia"),
      Script::Method<&GetPlayValue>("GetPlay"),
      Script::Action<&SetPlayValue>("SetPlay"),
      Script::Method<&GetEmitterTypeValue>("GetEmitterType"),
      Script::Action<&SetEmitterTypeValue>("SetEmitterType"),
      Script::Method<&GetF<&D::SpreadFactor>>("GetSpreadFactor"),
      Script::Action<&SetF<&D::SpreadFactor>>("SetSpreadFactor"),
      Script::Method<&GetF<&D::EndSizeFactor>>("GetEndSizeFactor"),
      Script::Action<&SetF<&D::EndSizeFactor>>("SetEndSizeFactor"),
      Script::Method<&E::GetEmitterObjectName>("GetEmitterObject"),
      Script::Action<&E::SetEmitterObjectName>("SetEmitterObject"),
      Script::Action<&SetTextureCountValue>("SetTextureCount"),
      Script::Method<&GetTextureCountValue>("GetTextureCount"),
      Script::Method<&GetTriggerValue>("GetTriggerExplosion"),
      Script::Action<&SetTriggerValue>("SetTriggerExplosion"),
      Script::Method<&GetF<&D::Size>>("GetSize"),
      Script::Action<&SetF<&D::Size>>("SetSize"),
      Script::Method<&GetF<&D::SizeRandom>>("GetSizeRandom"),
      Script::Action<&SetF<&D::SizeRandom>>("SetSizeRandom"),
      Script::Method<&GetF<&D::Gravity>>("GetGravity"),
      Script::Action<&SetF<&D::Gravity>>("SetGravity"),
      Script::Method<&GetF<&D::Friction>>("GetFriction"),
      Script::Action<&SetF<&D::Friction>>("SetFriction"),
      Script::Method<&GetF<&D::FrictionRandom>>("GetFrictionRandom"),
      Script::Action<&SetF<&D::FrictionRandom>>("SetFrictionRandom"),
      Script::Method<&GetF<&D::Speed>>("GetSpeed"),
      Script::Action<&SetF<&D::Speed>>("SetSpeed"),
      Script::Method<&GetF<&D::SpeedRandom>>("GetSpeedRandom"),
      Script::Action<&SetF<&D::SpeedRandom>>("SetSpeedRandom"),
      Script::Method<&GetF<&D::LifeSpan>>("GetLifeSpan"),
      Script::Action<&SetLifeSpanValue>("SetLifeSpan"),
      Script::Method<&GetF<&D::LifeSpanRandom>>("GetLifeSpanRandom"),
      Script::Action<&SetF<&D::LifeSpanRandom>>("SetLifeSpanRandom"),
      Script::Method<&GetI<&D::Explode>>("GetExplode"),
      Script::Action<&SetI<&D::Explode>>("SetExplode"),
      Script::Method<&GetParticleCountValue>("GetParticleCount"),
      Script::Method<&GetI<&D::Billboard>>("GetBillboard"),
      Script::Action<&SetI<&D::Billboard>>("SetBillboard"),
      Script::Method<&GetF<&D::RotateInitial>>("GetRotateInitial"),
      Script::Action<&SetF<&D::RotateInitial>>("SetRotateInitial"),
      Script::Method<&GetF<&D::RotateInitialRandom>>("GetRotateInitialRandom"),
      Script::Action<&SetF<&D::RotateInitialRandom>>("SetRotateInitialRandom"),
      Script::Method<&GetF<&D::RotateSpritesSpeed>>("GetRotateSpritesSpeed"),
      Script::Action<&SetF<&D::RotateSpritesSpeed>>("SetRotateSpritesSpeed"),
      Script::Method<&GetF<&D::RotateSpeedRandom>>("GetRotateSpeedRandom"),
      Script::Action<&SetF<&D::RotateSpeedRandom>>("SetRotateSpeedRandom"),
      Script::Method<&GetI<&D::Axis>>("GetAxis"),
      Script::Action<&SetI<&D::Axis>>("SetAxis"),
      Script::Method<&GetI<&D::BillboardType>>("GetBillboardType"),
      Script::Action<&SetI<&D::BillboardType>>("SetBillboardType"),
      Script::Action<&SetF<&D::ScaleX>>("SetScaleX"),
      Script::Method<&GetF<&D::ScaleX>>("GetScaleX"),
      Script::Method<&E::GetChildEmitterSetNames>("GetChildEmitterSetNames"),
      Script::Action<&SetChildSetName>("SetChildEmitterSetNames"),
      Script::Method<&E::GetChildEmitterSets>("GetChildEmitterSets"),
      Script::Method<&E::GetParticleAnimationNames>("GetParticleAnimationNames"),
      Script::Action<&SetAnimationName>("SetParticleAnimationNames"),
      Script::Method<&E::GetParticleAnimations>("GetParticleAnimations"),
      Script::Action<&SetParticleCountValue>("SetParticleCount"),
      Script::Action<&E::UpdateAllShared>("UpdateAllShared"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ParticleEmitter", .rows = kRows, .listChain = kChainEnd};
};
PNODE_DEFINE(PParticleEmitter);

// The counts a file gives are held by the readers to what an emitter holds.
static_assert(ContentCountLimit("TextureCount") == PParticleEmitterCore::kMaxTextures);
// Changing a limit on one side only stops the build.
static_assert(ContentCountLimit("ParticleCount") == PParticleEmitterCore::kMaxParticles);

PParticleEmitter* CreatePParticleEmitter(const char* name) {
  return PParticleEmitter::CreateNamed(name);
}

PParticleEmitter::PParticleEmitter() = default;

PParticleEmitter::~PParticleEmitter() {
  // The workers must let go of the emitter before its textures and module are released, since an
  // update they still hold could use them.
  PParticleWorkers::Forget(this);
  // A node deleted without its clean-up leaves the master too.
  if (PParticleMaster* master = m_master.Get()) {
    master->RemoveEmitter(this);
  }
  // Each non-null entry holds one reference, taken by Read or by AddRef in PostInitOnce. Entries
  // can be null because PostInitOnce adds what it gets unchecked.
  for (RwTexture* texture : m_textures) {
    if (texture != nullptr) {
      RwTexture::Release(texture);
    }
  }
  m_textures.Clear();
  m_module.reset();
}

// ---------------------------------------------------------------------------------------
// Life cycle

void PParticleEmitter::PostInitOnce(PDNode* group) {
  // The named nodes are looked up in the group given here; with no group, or a node that is not a
  // PGroup, the emitter has no child sets or animations but still gets its textures.
  PShape::PostInitOnce(group);
  PGroup* owner =
      group != nullptr && group->IsOfType(PGroup::s_typeId) ? static_cast<PGroup*>(group) : nullptr;
  if (owner != nullptr) {
    // A set is kept twice: in the array that attributes and scripts see, and as a handle that
    // turns null when the set is deleted, which the frame code uses. Attach makes the set's clones
    // at once from this emitter's ParticleCount, so the count has to be loaded by now.
    for (int i = 0; i < m_childSetNames.GetCount(); ++i) {
      PDNode* node = owner->GetDependencyNodeByName(m_childSetNames[i].c_str());
      if (node != nullptr && node->IsOfType(PChildEmitterSet::s_typeId)) {
        m_childSets.Add(node);
        m_childSetsAlive.emplace_back(node);
        static_cast<PChildEmitterSet*>(node)->Attach(this);
      }
    }
    // Names without a matching node leave no gap. With the names A, Missing, B, animation B gets
    // index 1, and that is the index ApplyAnimation expects.
    for (int i = 0; i < m_animationNames.GetCount(); ++i) {
      PDNode* node = owner->GetDependencyNodeByName(m_animationNames[i].c_str());
      if (node != nullptr && node->IsOfType(PParticleAnimation::s_typeId)) {
        m_animations.Add(node);
      }
    }
  }
  PMaterial* main = GetMainMaterial();
  // No numbered textures are wanted: the emitter borrows the texture of the main material's first
  // entry. It takes a reference of its own because the destructor releases one. A material without
  // a texture still gives one null entry and a count of 1.
  if (m_textureCount < 1) {
    if (main != nullptr && main->GetRpMaterialCount() > 0 && main->GetRpMaterial(0) != nullptr) {
      RwTexture* texture = RpMaterial::GetTexture(main->GetRpMaterial(0));
      if (texture != nullptr) {
        texture->AddRef();
      }
      m_textures.Add(texture);
      m_textureCount = 1;
    }
  } else {
    // The number at the end of the material's texture name is cut off and replaced by the index:
    // smoke0 with a count of 3 reads smoke0, smoke1 and smoke2.
    const PString base =
        PString(main != nullptr && main->GetTextureName() != nullptr ? main->GetTextureName() : "")
            .WithoutTrailingNumber();
    PString path;
    // The search path has to be set before the reads below, which pass bare names.
    SetTextureSearchPath(PRessourceMaster::GetCharacterTexturePath(path).c_str());
    if (m_textureCount > kMaxTextures) {
      PENGINE_ERROR("particle emitter '%s' of '%s': TextureCount %d is more than %d (clamped)",
                    GetName(), group != nullptr ? group->GetName() : "", m_textureCount,
                    kMaxTextures);
      // The member itself is lowered, so the count still agrees with the number of entries in
      // m_textures.
      m_textureCount = kMaxTextures;
    }
    for (int i = 0; i < m_textureCount; ++i) {
      PString name = base;
      name.AppendFormat("%d", i);
      // The result is added even if it is null, so texture i stays at index i.
      m_textures.Add(RwTexture::Read(name.c_str()));
    }
  }
  ReserveParticles(GetEmitData().ParticleCount);
}

// Brings the emitter to life on its object. The initialised mark is set last, and IsRenderable
// stays false until then, so nothing is drawn from a half-built emitter. What is registered here,
// with the character reference, the emit data and the master, is taken back in FinalCleanup.
void PParticleEmitter::InitForObject(PObject* object) {
  PShape::InitForObject(object);
  UpdateBoundingBox();
  if (PObject* charRef = GetCharRefObject()) {
    charRef->RegisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
    // The object is remembered so that FinalCleanup deregisters from this same one, even if
    // GetCharRefObject would give another by then.
    m_charRefListened = charRef;
  }
  // This also sets m_active, which IsRenderable asks for.
  SetVisible(1);
  // The particle type picks the module here, once. Create may give null; drawing and updating then
  // do nothing, as each of them checks for it.
  m_module = PParticleEmitterModule::Create(m_particleType);
  if (m_module != nullptr) {
    m_module->Init(this);
  }
  PParticleEmitData& data = GetEmitData();
  // Lets NotifyEmitters on the record reach this emitter. A shared record lists several emitters,
  // so FinalCleanup removes only this one.
  data.AddEmitter(this);
  PDNode* group = object != nullptr ? object->GetParentGroup() : nullptr;
  if (group != nullptr && group->IsOfType(PGroup::s_typeId)) {
    PGroup* owner = static_cast<PGroup*>(group);
    if (!m_emitterObjectName.IsEmpty()) {
      // A missing name or a node of another type leaves the handle null, and HasEmitterCurve then
      // answers false.
      m_emitterObject = dynamic_cast<PObject*>(owner->GetObjectByName(m_emitterObjectName.c_str()));
    }
    if (!m_particleFieldName.IsEmpty()) {
      // Only a particle field acts as one.
      PBehaviour* field = owner->GetBehaviourByName(m_particleFieldName.c_str());
      m_particleField = field != nullptr && field->IsOfType(PParticleField::s_typeId)
                            ? static_cast<PDNode*>(field)
                            : nullptr;
    }
  }
  if (PParticleMaster* master = GetLevelParticleMaster()) {
    JoinMaster(master);
  }
  // The emitter's own random stream, seeded once from the engine's generator (main thread).
  m_random.Seed(std::uint32_t(NextRandom()) << 16 ^ std::uint32_t(NextRandom()));
  // The ready mark is down while the record is written and goes up again afterwards; further
  // writes to the record belong between the two calls.
  data.ClearReady();
  data.KeepPosition = 0;
  data.SetReady();
  SetInitialised(1);
}

// Undoes InitForObject. The emitter leaves the master and the workers first, so no further update
// is handed out while the module and the particles are given up.
void PParticleEmitter::FinalCleanup() {
  PShape::FinalCleanup();
  if (PParticleMaster* master = m_master.Get()) {
    master->RemoveEmitter(this);
  }
  // With the handle empty, the destructor does not remove the emitter a second time.
  m_master.Reset();
  // The handle is null if the character reference was deleted earlier; there is nothing to
  // deregister from then.
  if (PObject* charRef = m_charRefListened.Get()) {
    charRef->DeregisterEventIdListener(eOCharRefEvent::eVisibilityChanged, this);
  }
  m_charRefListened.Reset();
  // This has to come before the module is released, because an update still held by the workers
  // could call into it.
  PParticleWorkers::Forget(this);
  if (m_module != nullptr) {
    m_module->Release();
    m_module.reset();
  }
  ReleaseParticles();
  GetEmitData().RemoveEmitter(this);
  SetInitialised(0);
}

int PParticleEmitter::OnEvent(int groupId, int eventId, PDNode* sender,
                              PEventParameter* parameter) {
  if (groupId == eOCharRefEvent::kGroupId && eventId == eOCharRefEvent::eVisibilityChanged) {
    auto* charRef = dynamic_cast<PObject*>(sender);
    // Hiding the character not only kills the particles but gives them up, so that a hidden
    // character does not hold on to pool entries. AcquireParticles fetches new ones when it is
    // next called with the list empty. Becoming visible needs no work here. The event counts as
    // handled in both cases and does not go on to PShape.
    if (charRef != nullptr && charRef->GetVisible() == 0) {
      KillParticles();
      ReleaseParticles();
    }
    return 1;
  }
  return PShape::OnEvent(groupId, eventId, sender, parameter);
}

void PParticleEmitter::PrepareForCollision() {
  // Without an atomic nothing is changed, and the particles live on. With one, the emitter is
  // hidden, which kills its particles, and clearing the flags takes the atomic out of both
  // rendering and collision tests.
  if (GetAtomic() != nullptr) {
    SetVisible(0);
    RpAtomic::SetFlags(GetAtomic(), 0);
  }
}

void PParticleEmitter::SetVisible(int visible) {
  // m_active follows visibility, not Play. Hiding kills the particles but keeps them acquired,
  // unlike the character's visibility event, which also releases them.
  m_active = visible;
  PShape::SetVisible(visible);
  if (visible == 0) {
    KillParticles();
  }
}

// With no target a new emitter of the same name is made; a target of another type gives null and
// is left untouched. The module, the textures and the resolved nodes are not copied here: the copy
// builds them in its own PostInitOnce and InitForObject.
PNode* PParticleEmitter::Clone(PNode* target, PDNode* group) {
  PParticleEmitter* copy = nullptr;
  if (target == nullptr) {
    copy = CreateNamed(GetName());
  } else if (target->IsOfType(s_typeId)) {
    copy = static_cast<PParticleEmitter*>(target);
  }
  if (copy == nullptr) {
    return nullptr;
  }
  PShape::Clone(copy, group);
  PParticleEmitData& data = GetEmitData();
  // When sharing, both emitters use one record from now on and a change through either is seen by
  // both. Otherwise the values go into the copy's own record. PChildEmitterSet turns sharing on
  // for its clones.
  if (m_shareOnClone != 0) {
    copy->SetEmitData(&data);
  } else {
    data.CopyTo(copy->GetEmitData());
  }
  copy->m_emitterObjectName = m_emitterObjectName;
  copy->m_objectGroupName = m_objectGroupName;
  copy->m_emitterType = m_emitterType;
  // Type and play state go through their setters, not straight into the members, so that what the
  // setters do also happens for the copy.
  copy->SetParticleType(m_particleType);
  copy->m_stripeType = m_stripeType;
  copy->SetPlay(m_play);
  // With a shared record these two lines assign the values to themselves; they matter only for a
  // copy that has its own record.
  copy->GetEmitData().ScaleX = data.ScaleX;
  copy->GetEmitData().BillboardType = data.BillboardType;
  copy->m_colorAnimation = m_colorAnimation;
  copy->m_diffuseIsAlpha = m_diffuseIsAlpha;
  copy->m_particleFieldName = m_particleFieldName;
  // Cleared first, so that cloning onto an existing emitter replaces its names instead of adding
  // to them.
  copy->m_childSetNames.Clear();
  for (int i = 0; i < m_childSetNames.GetCount(); ++i) {
    copy->m_childSetNames.Add(m_childSetNames[i].c_str());
  }
  copy->m_animationNames.Clear();
  for (int i = 0; i < m_animationNames.GetCount(); ++i) {
    copy->m_animationNames.Add(m_animationNames[i].c_str());
  }
  // A plain emitter ends PostInitOnce with a count of 1 for the material's texture. Copied as it
  // is, that 1 would send the copy into the numbered branch, looking for smoke0 instead of smoke;
  // 0 makes it take the material's texture again.
  copy->m_textureCount = data.AnimatedTextures != 0 ? m_textureCount : 0;
  return copy;
}

// ---------------------------------------------------------------------------------------
// Frame

void PParticleEmitter::FrameMove(float dt) { ScheduleUpdate(dt); }

bool PParticleEmitter::IsRenderable() {
  // Render uses m_module without a check of its own and depends on the last condition.
  return m_initialised != 0 && m_active != 0 && m_module != nullptr;
}

void PParticleEmitter::AcquireParticles() {
  // Particles already held are kept, so repeated calls are cheap and do not disturb living
  // particles.
  if (!m_particles.empty()) {
    return;
  }
  PParticleMaster* master = m_master.Get();
  // An emitter that never joined a master, or whose master is gone, borrows from the level's
  // master without joining it. With neither, it stays without particles and the next call tries
  // again.
  if (master == nullptr) {
    master = GetLevelParticleMaster();
  }
  if (master == nullptr) {
    return;
  }
  // Init comes before the pool is used.
  master->Init();
  AcquireFrom(master->GetPool());
  // Child emitter k follows particle k.
  for (const PNodeHandle<PDNode>& handle : m_childSetsAlive) {
    auto* set = static_cast<PChildEmitterSet*>(handle.Get());
    if (set == nullptr) {
      continue;
    }
    // Clones and particles can differ in number: 20 clones and 12 particles link the first 12. The
    // links are made anew at each acquisition because the particle pointers are new.
    const int n = std::min(set->GetEmitterCount(), int(m_particles.size()));
    for (int k = 0; k < n; ++k) {
      if (PParticleEmitter* child = set->GetEmitter(k)) {
        child->SetSourceParticle(m_particles[std::size_t(k)]);
      }
    }
  }
}

// The index is that of the particle in this emitter. A set that is gone, or has no clone for the
// index, is passed over.
void PParticleEmitter::StopChildEmitters(int index) {
  for (const PNodeHandle<PDNode>& handle : m_childSetsAlive) {
    auto* set = static_cast<PChildEmitterSet*>(handle.Get());
    if (PParticleEmitter* child = set != nullptr ? set->GetEmitter(index) : nullptr) {
      child->KillParticles();
    }
  }
}

void PParticleEmitter::UpdateChildEmitterSets() {
  // Sets deleted since PostInitOnce give a null handle and are skipped.
  for (const PNodeHandle<PDNode>& handle : m_childSetsAlive) {
    if (auto* set = static_cast<PChildEmitterSet*>(handle.Get())) {
      set->Update();
    }
  }
}

PParticleField* PParticleEmitter::GetParticleField() const {
  // The cast holds because InitForObject checks the type and SetParticleField accepts nothing
  // else.
  return static_cast<PParticleField*>(m_particleField.Get());
}

void PParticleEmitter::SetParticleField(PParticleField* field) { m_particleField = field; }

void PParticleEmitter::PrepareStep(float dt) {
  // The handle is resolved once per step and the plain pointer kept for ApplyField, which runs per
  // particle. ApplyField therefore needs a PrepareStep before it in the same step; an older
  // pointer could outlive its field.
  m_stepField = GetParticleField();
  // The field moves on for an emitter that is shown or playing, and not at display level 0. That
  // level comes from m_view, so CaptureFrameView has to run first for this frame's setting to
  // count. The frame serial lets a field used by several emitters tell that it was already updated
  // in this frame.
  if (m_stepField != nullptr && IsInitialised() && (m_active != 0 || m_play != 0) &&
      m_view.displayLevel != 0) {
    m_stepField->UpdateFieldForFrame(dt, PParticleMaster::GetFrameSerial());
  }
}

void PParticleEmitter::ApplyField(PParticle& particle, float dt) {
  if (m_stepField != nullptr) {
    m_stepField->ApplyToParticle(particle, dt);
  }
}

bool PParticleEmitter::ApplyAnimation(int index, PParticle& particle,
                                      PParticleAnimationValues& out) {
  // On false, out keeps what the caller put there, so defaults set beforehand remain in force.
  if (index < 0 || index >= m_animations.GetCount()) {
    return false;
  }
  auto* animation = static_cast<PParticleAnimation*>(m_animations[index]);
  // The order matters: this call moves the shared controllers to this particle's phase, and the
  // values are read afterwards. They are copied into out because the next particle moves the same
  // controllers again.
  animation->ApplyToParticle(particle);
  out.size = animation->GetSize();
  out.textureIndex = animation->GetTextureIndex();
  const PVec4& colour = animation->GetColor();
  out.colour[0] = colour.x;
  out.colour[1] = colour.y;
  out.colour[2] = colour.z;
  out.colour[3] = colour.w;
  return true;
}

bool PParticleEmitter::GetCameraPosition(PVec3& out, PMatrix* matrix) {
  // The position is that of the object carrying the current camera. With no camera master, camera
  // or object the result is false and neither output is written.
  PCamera* camera = GetCameraMaster() != nullptr ? GetCameraMaster()->GetCurrentCamera() : nullptr;
  PObject* object = camera != nullptr ? camera->GetOwnerObject() : nullptr;
  if (object == nullptr) {
    return false;
  }
  const PMatrix& world = object->GetWorldMatrix();
  out = world.GetPos();
  if (matrix != nullptr) {
    *matrix = world;
  }
  return true;
}

// Copies the scene values a step needs into m_view, so that the simulation can read them there
// without touching scene nodes. Values behind a false flag are left over from an earlier frame, so
// readers must test hasOwner, hasOwnerBox and hasCamera first.
void PParticleEmitter::CaptureFrameView() {
  PParticleFrameView& view = m_view;
  PObject* owner = GetOwnerObject();
  view.hasOwner = owner != nullptr;
  // Cleared on each capture because an owner may have no box; only a box found below sets it
  // again.
  view.hasOwnerBox = false;
  if (owner != nullptr) {
    view.ownerMatrix = owner->GetWorldMatrix();
    view.ownerScaleX = owner->GetScale().x;
    view.ownerVisible = owner->GetVisible() != 0;
    if (PBoundingBox* box = owner->GetLocalBoundingBox()) {
      view.hasOwnerBox = true;
      view.ownerBoxMin = box->GetMin();
      view.ownerBoxMax = box->GetMax();
    }
  }
  view.hasCamera = GetCameraPosition(view.cameraPosition, &view.cameraMatrix);
  view.displayLevel = g_DeviceState.particles;
}

void PParticleEmitter::UpdateModule(float dt) {
  if (m_module != nullptr) {
    m_module->Update(dt);
  }
}

void PParticleEmitter::OnParticlesChanged() {
  if (m_module != nullptr) {
    m_module->ParticlesChanged();
  }
}

// Tells whether SampleEmitterCurve may be called: the emitter object must still exist, and its
// shape must be a curve with at least one point.
bool PParticleEmitter::HasEmitterCurve() {
  PObject* object = m_emitterObject.Get();
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  return shape != nullptr && shape->IsOfType(PCurve::s_typeId) &&
         static_cast<PCurve*>(shape)->GetPointCount() > 0;
}

PVec3 PParticleEmitter::SampleEmitterCurve(float t) {
  // Neither the object nor its shape is checked here, so HasEmitterCurve must have answered true
  // just before. The curve point is local to the object and is returned in world space.
  PObject* object = m_emitterObject.Get();
  auto* curve = static_cast<PCurve*>(object->GetShape());
  PVec3 local{0.0f, 0.0f, 0.0f};
  curve->GetPointAtParameter(local, t);
  PVec3 world;
  return Vec3TransformPoint(world, local, object->GetWorldMatrix());
}

// Any living emitter object forces the main thread, not only one with a curve, since finding out
// means following its handle to the shape.
bool PParticleEmitter::MustUpdateOnMainThread() {
  // Curves and their objects are read where they live.
  return PParticleEmitterCore::MustUpdateOnMainThread() || m_emitterObject.Get() != nullptr;
}

void PParticleEmitter::DataHasChanged() {
  PParticleEmitData& data = GetEmitData();
  // Object particles are limited to the objects the module holds. If a script sets ParticleCount
  // to 20 while the module has 5 objects and 5 particles exist, the count goes back to 5 before
  // the core acts on it. Without an object module the count is left alone.
  if (m_particleType == kTypeObject && data.ParticleCount != int(m_particles.size())) {
    if (auto* objects = dynamic_cast<PParticleEmitterModuleObject*>(m_module.get())) {
      data.ParticleCount = objects->GetObjectCount();
    }
  }
  PParticleEmitterCore::DataHasChanged();
}

void PParticleEmitter::JoinMaster(PParticleMaster* master) {
  master->AddEmitter(this);
  // Kept as a handle, so a master deleted first reads as null and the clean-up skips
  // RemoveEmitter.
  m_master = master;
}

void PParticleEmitter::UpdateAllShared() { GetEmitData().NotifyEmitters(); }

// Goes from the parent group to its character and on to that character's reference object; a
// missing link on the way gives null.
PObject* PParticleEmitter::GetCharRefObject() {
  PDNode* group = GetParentGroup();
  if (group == nullptr || !group->IsOfType(PGroup::s_typeId)) {
    return nullptr;
  }
  PGroup* character = static_cast<PGroup*>(group)->GetCharacter();
  return character != nullptr ? character->GetCharacterCharRef() : nullptr;
}

bool PParticleEmitter::IsShownByCharRef() {
  PObject* charRef = GetCharRefObject();
  // With a character reference its visibility alone decides and the emitter's own flag is not
  // asked; without one the own flag counts.
  return charRef != nullptr ? charRef->GetVisible() != 0 : GetVisible() != 0;
}

// ---------------------------------------------------------------------------------------
// Drawing

void PParticleEmitter::Render(void* pass) {
  // Display level 0 draws no particles.
  if (!IsRenderable() || g_DeviceState.particles == 0) {
    return;
  }
  SetFaceCulling(1);
  PMaterial* main = GetMainMaterial();
  // The material decides on the depth test; without a main material it is on.
  SetDepthTestCached(main != nullptr ? (main->GetZTest() != 0 ? 1 : 0) : 1);
  // Particles do not write depth, so overlapping ones do not cut each other out.
  SetDepthWriteCached(0);
  // A threshold of 0 keeps faint pixels that the usual 10, set again below, could drop.
  SetAlphaTestThreshold(0);
  SetSrcBlendCode(5);
  // Of the two blend codes only this one depends on the emitter, through m_diffuseIsAlpha; 6 is
  // also the value put back after drawing.
  SetDestBlendCode(m_diffuseIsAlpha != 0 ? 2 : 6);
  PMatrix identity;
  MatrixIdentity(identity);
  // With an identity matrix the owner's transform is not applied while drawing, so the module has
  // to supply its geometry in world space.
  SetWorldMatrix(identity.m);
  m_module->Render();
  // Alpha threshold, destination blend, depth test and depth write were changed above for
  // particles only; they get their usual values back for whatever is drawn next.
  SetAlphaTestThreshold(10);
  SetDestBlendCode(6);
  SetDepthTestCached(1);
  SetDepthWriteCached(1);
}
