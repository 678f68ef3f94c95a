/*
 * Registers a fluid, its emitter and a per-level node with the engine, so that levels and scripts
 * can name them although no fluid is simulated. A class's description holds its type name and,
 * where it has parameters, a table of rows for attributes and script calls. The fluid's rows lead
 * to stub functions that hold no state, while the emitter's rows lead straight to its member
 * fields, which therefore keep what is set. The emitter's clone goes through that same table.
 */
#include "physics/level/PPxFluid.h"

#include "engine/PNodeDescription.h"

namespace {
// The fluid parameters: every get answers 0, every set is ignored.
template <class C>
int ZeroInt(C&) {
  // Also serves the Bool row of EnableGravity, so gravity reads as off even after a script has set
  // it to 1. A script that sets a value and reads it back gets 0.
  return 0;
}
template <class C>
float ZeroFloat(C&) {
  return 0.0f;
}
// The zero vector is returned by value, so a caller that changes its result does not alter what
// the next get answers.
template <class C>
PVec3 ZeroVec(C&) {
  return PVec3{0.0f, 0.0f, 0.0f};
}
// The stub setters take the object first and the value second, the form the rows accept as a
// template argument. The value is dropped, so the order in which attributes are loaded has no
// effect on a fluid.
template <class C>
void IgnoreInt(C&, int) {}
template <class C>
void IgnoreFloat(C&, float) {}
template <class C>
void IgnoreVec(C&, PVec3) {}
}  // namespace

PNODE_DESCRIPTION(PPxFluid) {
  using C = PPxFluid;
  // Builds one float attribute row from a name and a list index; the float parameters share the
  // same two stubs, so nothing else differs between their rows. It has to stay usable in a
  // constant expression because kRows is constexpr.
  static constexpr auto kFloat = [](const char* name, int index) {
    return Attr::Float<&ZeroFloat<C>, &IgnoreFloat<C>>(name).Listed(index);
  };
  // A parameter appears once as a listed attribute and once as a Get and Set pair for scripts. The
  // list indices run from 43 to 64 without gaps or repeats, so a new attribute needs a number
  // outside that range. The names are matched by hand: nothing ties a script pair to its
  // attribute.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&ZeroInt<C>, &IgnoreInt<C>>("MaxParticles").Listed(43),
      kFloat("RestParticlesPerMeter", 44),
      kFloat("RestDensity", 45),
      kFloat("KernelRadiusMultiplier", 46),
      kFloat("MotionLimitMultiplier", 47),
      kFloat("CollisionDistanceMultiplier", 48),
      Attr::Int<&ZeroInt<C>, &IgnoreInt<C>>("PacketSizeMultiplier").Listed(49),
      kFloat("Stiffness", 50),
      kFloat("Viscosity", 51),
      kFloat("SurfaceTension", 52),
      kFloat("Damping", 53),
      Attr::Vec3<&ZeroVec<C>, &IgnoreVec<C>>("ExternalAcceleration").Listed(54),
      kFloat("RestitutionForStaticShapes", 55),
      kFloat("DynamicFrictionForStaticShapes", 56),
      kFloat("StaticFrictionForStaticShapes", 57),
      kFloat("AttractionForStaticShapes", 58),
      kFloat("RestitutionForDynamicShapes", 59),
      kFloat("DynamicFrictionForDynamicShapes", 60),
      kFloat("StaticFrictionForDynamicShapes", 61),
      kFloat("AttractionForDynamicShapes", 62),
      Attr::Bool<&ZeroInt<C>, &IgnoreInt<C>>("EnableGravity").Listed(63),
      Attr::Int<&ZeroInt<C>, &IgnoreInt<C>>("CollisionGroup").Listed(64),
      Script::Method<&ZeroInt<C>>("GetMaxParticles"),
      Script::Action<&IgnoreInt<C>>("SetMaxParticles"),
      Script::Method<&ZeroFloat<C>>("GetRestParticlesPerMeter"),
      Script::Action<&IgnoreFloat<C>>("SetRestParticlesPerMeter"),
      Script::Method<&ZeroFloat<C>>("GetRestDensity"),
      Script::Action<&IgnoreFloat<C>>("SetRestDensity"),
      Script::Method<&ZeroFloat<C>>("GetKernelRadiusMultiplier"),
      Script::Action<&IgnoreFloat<C>>("SetKernelRadiusMultiplier"),
      Script::Method<&ZeroFloat<C>>("GetMotionLimitMultiplier"),
      Script::Action<&IgnoreFloat<C>>("SetMotionLimitMultiplier"),
      Script::Method<&ZeroFloat<C>>("GetCollisionDistanceMultiplier"),
      Script::Action<&IgnoreFloat<C>>("SetCollisionDistanceMultiplier"),
      Script::Method<&ZeroInt<C>>("GetPacketSizeMultiplier"),
      Script::Action<&IgnoreInt<C>>("SetPacketSizeMultiplier"),
      Script::Method<&ZeroFloat<C>>("GetStiffness"),
      Script::Action<&IgnoreFloat<C>>("SetStiffness"),
      Script::Method<&ZeroFloat<C>>("GetViscosity"),
      Script::Action<&IgnoreFloat<C>>("SetViscosity"),
      Script::Method<&ZeroFloat<C>>("GetSurfaceTension"),
      Script::Action<&IgnoreFloat<C>>("SetSurfaceTension"),
      Script::Method<&ZeroFloat<C>>("GetDamping"),
      Script::Action<&IgnoreFloat<C>>("SetDamping"),
      Script::Method<&ZeroVec<C>>("GetExternalAcceleration"),
      Script::Action<&IgnoreVec<C>>("SetExternalAcceleration"),
      Script::Method<&ZeroFloat<C>>("GetRestitutionForStaticShapes"),
      Script::Action<&IgnoreFloat<C>>("SetRestitutionForStaticShapes"),
      Script::Method<&ZeroFloat<C>>("GetDynamicFrictionForStaticShapes"),
      Script::Action<&IgnoreFloat<C>>("SetDynamicFrictionForStaticShapes"),
      Script::Method<&ZeroFloat<C>>("GetStaticFrictionForStaticShapes"),
      Script::Action<&IgnoreFloat<C>>("SetStaticFrictionForStaticShapes"),
      Script::Method<&ZeroFloat<C>>("GetAttractionForStaticShapes"),
      Script::Action<&IgnoreFloat<C>>("SetAttractionForStaticShapes"),
      Script::Method<&ZeroFloat<C>>("GetRestitutionForDynamicShapes"),
      Script::Action<&IgnoreFloat<C>>("SetRestitutionForDynamicShapes"),
      Script::Method<&ZeroFloat<C>>("GetDynamicFrictionForDynamicShapes"),
      Script::Action<&IgnoreFloat<C>>("SetDynamicFrictionForDynamicShapes"),
      Script::Method<&ZeroFloat<C>>("GetStaticFrictionForDynamicShapes"),
      Script::Action<&IgnoreFloat<C>>("SetStaticFrictionForDynamicShapes"),
      Script::Method<&ZeroFloat<C>>("GetAttractionForDynamicShapes"),
      Script::Action<&IgnoreFloat<C>>("SetAttractionForDynamicShapes"),
      Script::Method<&ZeroInt<C>>("GetEnableGravity"),
      Script::Action<&IgnoreInt<C>>("SetEnableGravity"),
      Script::Method<&ZeroInt<C>>("GetCollisionGroup"),
      Script::Action<&IgnoreInt<C>>("SetCollisionGroup"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxFluid", .rows = kRows};
};
PNODE_DEFINE(PPxFluid);

PNODE_DESCRIPTION(PPxFluidEmitter) {
  using C = PPxFluidEmitter;
  // A row names its field twice, once to read and once to write, so a change is a plain store and
  // no method of the emitter runs. Until a level or script sets them, the fields keep the class
  // defaults, such as 1 for the velocity magnitude and 100 for the flow rate.
  static constexpr PClassRow kRows[] = {
      Attr::String<&C::m_fluidName, &C::m_fluidName>("FluidName").Listed(0),
      Attr::Int<&C::m_type, &C::m_type>("Type").Listed(1),
      Attr::Int<&C::m_shape, &C::m_shape>("Shape").Listed(2),
      Attr::Float<&C::m_particleLifetime, &C::m_particleLifetime>("ParticleLifetime").Listed(3),
      Attr::Int<&C::m_maxParticles, &C::m_maxParticles>("MaxParticles").Listed(4),
      Attr::Float<&C::m_fluidVelocityMagnitude, &C::m_fluidVelocityMagnitude>(
          "FluidVelocityMagnitude")
          .Listed(5),
      Attr::Vec3<&C::m_randomPosition, &C::m_randomPosition>("RandomPosition").Listed(6),
      Attr::Float<&C::m_randomAngle, &C::m_randomAngle>("RandomAngle").Listed(7),
      Attr::Float<&C::m_constantFlowRate, &C::m_constantFlowRate>("ConstantFlowRate").Listed(8),
      Script::Method<&C::m_fluidName>("GetFluidName"),
      Script::Action<&C::m_fluidName>("SetFluidName"),
      Script::Method<&C::m_type>("GetType"),
      Script::Action<&C::m_type>("SetType"),
      Script::Method<&C::m_shape>("GetShape"),
      Script::Action<&C::m_shape>("SetShape"),
      Script::Method<&C::m_particleLifetime>("GetParticleLifetime"),
      Script::Action<&C::m_particleLifetime>("SetParticleLifetime"),
      Script::Method<&C::m_maxParticles>("GetMaxParticles"),
      Script::Action<&C::m_maxParticles>("SetMaxParticles"),
      Script::Method<&C::m_fluidVelocityMagnitude>("GetFluidVelocityMagnitude"),
      Script::Action<&C::m_fluidVelocityMagnitude>("SetFluidVelocityMagnitude"),
      Script::Method<&C::m_randomPosition>("GetRandomPosition"),
      Script::Action<&C::m_randomPosition>("SetRandomPosition"),
      Script::Method<&C::m_randomAngle>("GetRandomAngle"),
      Script::Action<&C::m_randomAngle>("SetRandomAngle"),
      Script::Method<&C::m_constantFlowRate>("GetConstantFlowRate"),
      Script::Action<&C::m_constantFlowRate>("SetConstantFlowRate"),
  };
  static constexpr PClassDescription kDescription{.typeName = "PxFluidEmitter", .rows = kRows};
};
PNODE_DEFINE(PPxFluidEmitter);

PNODE_DESCRIPTION(PLevelApex) {
  static constexpr PClassDescription kDescription{.typeName = "LevelApex"};
};
PNODE_DEFINE(PLevelApex);

// The row table decides what is copied, so a parameter added to the emitter also needs a row to
// reach the clone.
PNode* PPxFluidEmitter::Clone(PNode* target) { return PCloneFromRows<PObject>(*this, target); }
