// The input maps of materials and textures, particles and effects, sounds and shader
// parameters.
#include "anim/PIMapRows.h"
#include "anim/maps/PIMapEngine.h"
#include "audio/nodes/PSound3DNode.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "gfx/PMaterial.h"
#include "gfx/PSuperMaterial.h"
#include "gfx/PTexture.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/effects/PObjectEmitter.h"
#include "gfx/particles/PParticleAnimation.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/sim/PParticleEmitData.h"
#include "gfx/queues/PShaderParam.h"
#include "scene/chars/PSharedCharacter.h"

using namespace pimap;

// Each map is described under its class name without the leading P, so PIMapMaterial becomes
// IMapMaterial. Keep to this pattern when adding a map.
PIMAP_DESCRIBE(PIMapMaterial, "IMapMaterial");
PIMAP_DESCRIBE(PIMapSuperMaterial, "IMapSuperMaterial");
PIMAP_DESCRIBE(PIMapTexture, "IMapTexture");
// This map has a description but no row table below, because its attributes all come from
// PIMapShape.
PIMAP_DESCRIBE(PIMapDecalProjector, "IMapDecalProjector");
PIMAP_DESCRIBE(PIMapParticleEmitter, "IMapParticleEmitter");
PIMAP_DESCRIBE(PIMapParticleAnimation, "IMapParticleAnimation");
PIMAP_DESCRIBE(PIMapSpecialFXTrigger, "IMapSpecialFXTrigger");
PIMAP_DESCRIBE(PIMapSharedCharacterServer, "IMapSharedCharacterServer");
PIMAP_DESCRIBE(PIMapObjectEmitter, "IMapObjectEmitter");
PIMAP_DESCRIBE(PIMapSound2DBehaviour, "IMapSound2DBehaviour");
PIMAP_DESCRIBE(PIMapSound3DNode, "IMapSound3DNode");
PIMAP_DESCRIBE(PIMapShaderParam, "IMapShaderParam");
PIMAP_DESCRIBE(PIMapBloom, "IMapBloom");
PIMAP_DESCRIBE(PIMapFog, "IMapFog");
PIMAP_DESCRIBE(PIMapShadow, "IMapShadow");

// ---- materials and textures ----

// The material's stored setters flag it as changed (once until the renderer takes it).
const PIMapRow PIMapMaterial::kRows[] = {
    Colour<PMaterial, &PMaterial::SetDiffuse>("Diffuse"),
    Colour<PMaterial, &PMaterial::SetAmbient>("Ambient"),
    Colour<PMaterial, &PMaterial::SetEmissive>("Emissive"),
    Colour<PMaterial, &PMaterial::SetSpecular>("Specular"),
    Float<PMaterial, &PMaterial::SetTransparency>("Transparency"),
    Float<PMaterial, &PMaterial::SetShininess>("Shininess"),
    Ignored("UseLightMap"),
    Bool<PMaterial, &PMaterial::SetZWrite>("ZWrite"),
    Bool<PMaterial, &PMaterial::SetZTest>("ZTest"),
    Bool<PMaterial, &PMaterial::SetProjection>("Projection"),
    Float<PMaterial, &PMaterial::SetProjectionScale>("ProjectionScale"),
    Float<PMaterial, &PMaterial::SetProjectionRotation>("ProjectionRotation"),
    Int<PMaterial, &PMaterial::SetAlphaThreshold>("AlphaThreshold"),
    Bool<PMaterial, &PMaterial::SetMirror>("Mirror"),
    Bool<PMaterial, &PMaterial::SetWater>("Water"),
    Float<PMaterial, &PMaterial::SetFogDensity>("FogDensity"),
    Bool<PMaterial, &PMaterial::SetUsePhong>("UsePhong"),
    Bool<PMaterial, &PMaterial::SetForceAlphaThreshold>("ForceAlphaThreshold"),
    Bool<PMaterial, &PMaterial::SetTriggerColorByTransparency>("TriggerColorByTransparency"),
    Bool<PMaterial, &PMaterial::SetSubtractiveBlending>("SubtractiveBlending"),
};
// The class named second is the one whose setters the rows call. The header gives this map 20
// rows, and the table has 20 with the ignored one included; change both together.
// PIMapSuperMaterial derives from this map, so the rows serve super materials too.
PIMAP_ROWS_DEFINE(PIMapMaterial, PMaterial)

const PIMapRow PIMapSuperMaterial::kRows[] = {
    Float<PSuperMaterial, &PSuperMaterial::SetCosinePower>("CosinePower"),
    Float<PSuperMaterial, &PSuperMaterial::SetEnvAlpha>("EnvAlpha"),
    Float<PSuperMaterial, &PSuperMaterial::SetBumpHeight>("BumpHeight"),
    Colour<PSuperMaterial, &PSuperMaterial::SetFresnel>("Fresnel"),
    Float<PSuperMaterial, &PSuperMaterial::SetFresnelFuriness>("FresnelFuriness"),
    Float<PSuperMaterial, &PSuperMaterial::SetFresnelIntensity>("FresnelIntensity"),
    Float<PSuperMaterial, &PSuperMaterial::SetFresnelSheen>("FresnelSheen"),
    Bool<PSuperMaterial, &PSuperMaterial::SetRefraction>("Refraction"),
    Float<PSuperMaterial, &PSuperMaterial::SetRefractionR>("RefractionR"),
    Float<PSuperMaterial, &PSuperMaterial::SetRefractionG>("RefractionG"),
    Float<PSuperMaterial, &PSuperMaterial::SetRefractionB>("RefractionB"),
    Float<PSuperMaterial, &PSuperMaterial::SetRefractionA>("RefractionA"),
    Bool<PSuperMaterial, &PSuperMaterial::SetUseMotionBlur>("UseMotionBlur"),
};
// A super material's 13 rows are written first and the 20 material rows after them. Fresnel is
// bound as one colour value, while the refraction components are four separate floats that can be
// animated one by one.
PIMAP_ROWS_DEFINE(PIMapSuperMaterial, PSuperMaterial)

const PIMapRow PIMapTexture::kRows[] = {
    Float<PTexture, &PTexture::SetOffsetU>("OffsetU"),
    Float<PTexture, &PTexture::SetOffsetV>("OffsetV"),
    Float<PTexture, &PTexture::SetRepeatU>("RepeatU"),
    Float<PTexture, &PTexture::SetRepeatV>("RepeatV"),
    Bool<PTexture, &PTexture::SetMirrorU>("MirrorU"),
    Bool<PTexture, &PTexture::SetMirrorV>("MirrorV"),
};
// U and V are separate attributes, so a clip can scroll or mirror one axis and leave the other as
// it is.
PIMAP_ROWS_DEFINE(PIMapTexture, PTexture)

// ---- particles ----

namespace {

// A value stored in the emitter's emit data (the parameters its particles spawn with).
template <auto Field, class V, bool (*Read)(PValuePtr&, V&)>
void WriteEmitData(PNode& target, PValuePtr& value) {
  V v{};
  // A value that cannot be read leaves the emit data as it was; the zero in v is never stored in
  // that case.
  if (Read(value, v)) {
    // The cast is unchecked, so these writers belong solely in the table of a map whose target is
    // a PParticleEmitter.
    static_cast<PParticleEmitter&>(target).GetEmitData().*Field = v;
  }
}

// Colours need their own writer because the emit data field is reached as a run of floats, not as
// a PVec4. The components go in x, y, z, w order: (1, 0.5, 0, 1) is stored as 1, 0.5, 0, 1 at
// indices 0 to 3. A failed read changes none of the four.
template <auto Field>
void WriteEmitColour(PNode& target, PValuePtr& value) {
  PVec4 c{};
  if (ReadColour(value, c)) {
    float* out = static_cast<PParticleEmitter&>(target).GetEmitData().*Field;
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
    out[3] = c.w;
  }
}

// Field and reader are template arguments, so each use yields its own writer function and the row
// needs nothing beyond a name and a function pointer.
template <auto Field>
constexpr PIMapRow DataFloat(const char* name) {
  return {name, &WriteEmitData<Field, float, &ReadFloat>};
}
// The flag is read into an int and assigned to the field from there, which is why V is int and not
// bool.
template <auto Field>
constexpr PIMapRow DataBool(const char* name) {
  return {name, &WriteEmitData<Field, int, &ReadBool>};
}
// Takes no reader argument, since WriteEmitColour calls ReadColour itself.
template <auto Field>
constexpr PIMapRow DataColour(const char* name) {
  return {name, &WriteEmitColour<Field>};
}

// Goes through the emitter's setter because the emission rate has to follow the life span; a
// DataFloat row would change the stored value and leave the rate behind. There is no read check
// here, so the setter runs on every write.
void WriteLifeSpan(PNode& target, PValuePtr& value) {
  // Stored, then the emission rate.
  static_cast<PParticleEmitter&>(target).SetLifeSpan(value.GetFloat());
}

using E = PParticleEmitter;
using D = PParticleEmitData;

}  // namespace

// Two kinds of row are mixed here. 26 rows store straight into the emit data (18 floats, 4 flags,
// 4 colours), while the other seven call an emitter setter. Use a setter row when the emitter has
// to react to the value. Table order is write order, so when all are bound ParticleCount is set
// before LifeSpan, and Play before Explode and TriggerExplosion.
const PIMapRow PIMapParticleEmitter::kRows[] = {
    Int<E, &E::SetParticleCount>("ParticleCount"),
    DataFloat<&D::SpreadFactor>("SpreadFactor"),
    DataFloat<&D::Size>("Size"),
    DataFloat<&D::SizeRandom>("SizeRandom"),
    DataFloat<&D::EndSizeFactor>("EndSizeFactor"),
    {"LifeSpan", &WriteLifeSpan},
    DataFloat<&D::LifeSpanRandom>("LifeSpanRandom"),
    DataFloat<&D::Speed>("Speed"),
    DataFloat<&D::SpeedRandom>("SpeedRandom"),
    DataFloat<&D::Friction>("Friction"),
    DataFloat<&D::FrictionRandom>("FrictionRandom"),
    DataFloat<&D::Inertia>("Inertia"),
    DataBool<&D::ViewAlign>("ViewAlign"),
    DataBool<&D::AnimatedTextures>("AnimatedTextures"),
    Int<E, &E::SetTextureCount>("TextureCount"),
    Bool<E, &E::SetColorAnimation>("ColorAnimation"),
    DataColour<&D::ColorStart>("ColorStart"),
    DataColour<&D::ColorMidA>("ColorMidA"),
    DataFloat<&D::ColorMidATime>("ColorMidATime"),
    DataColour<&D::ColorMidB>("ColorMidB"),
    DataFloat<&D::ColorMidBTime>("ColorMidBTime"),
    DataColour<&D::ColorEnd>("ColorEnd"),
    DataFloat<&D::Gravity>("Gravity"),
    Bool<E, &E::SetPlay>("Play"),
    DataBool<&D::Explode>("Explode"),
    Bool<E, &E::SetTriggerExplosion>("TriggerExplosion"),
    Bool<E, &E::SetDiffuseIsAlpha>("DiffuseIsAlpha"),
    DataBool<&D::Billboard>("Billboard"),
    DataFloat<&D::RotateInitial>("RotateInitial"),
    DataFloat<&D::RotateInitialRandom>("RotateInitialRandom"),
    DataFloat<&D::RotateSpritesSpeed>("RotateSpritesSpeed"),
    DataFloat<&D::RotateSpeedRandom>("RotateSpeedRandom"),
    DataFloat<&D::ScaleX>("ScaleX"),
};
// The table has 33 rows, the number the header gives. The shape's attributes are written after all
// of these.
PIMAP_ROWS_DEFINE(PIMapParticleEmitter, PParticleEmitter)

const PIMapRow PIMapParticleAnimation::kRows[] = {
    Vec3<PParticleAnimation, &PParticleAnimation::SetPosition>("Position"),
    Float<PParticleAnimation, &PParticleAnimation::SetSize>("Size"),
    Colour<PParticleAnimation, &PParticleAnimation::SetColor>("Color"),
    Int<PParticleAnimation, &PParticleAnimation::SetTextureIndex>("TextureIndex"),
    Float<PParticleAnimation, &PParticleAnimation::SetAnimLoopCount>("AnimLoopCount"),
};
// Position is read as a three-component vector and Color as a colour, so the two rows are not
// interchangeable.
PIMAP_ROWS_DEFINE(PIMapParticleAnimation, PParticleAnimation)

// ---- effects and shared characters ----

const PIMapRow PIMapSpecialFXTrigger::kRows[] = {
    Bool<PSpecialFXTrigger, &PSpecialFXTrigger::SetTrigger>("Trigger"),
    Float<PSpecialFXTrigger, &PSpecialFXTrigger::SetTriggerByCameraRange>("TriggerByCameraRange"),
    Bool<PSpecialFXTrigger, &PSpecialFXTrigger::SetTransformAlways>("TransformAlways"),
    Bool<PSpecialFXTrigger, &PSpecialFXTrigger::SetUseInactiveClipWhenNotPlaying>(
        "UseInactiveClipWhenNotPlaying"),
};
// The camera range has to go through its setter, which keeps the stored square in step with the
// range; writing the range alone would leave the square stale.
PIMAP_ROWS_DEFINE(PIMapSpecialFXTrigger, PSpecialFXTrigger)

const PIMapRow PIMapSharedCharacterServer::kRows[] = {
    Int<PSharedCharacterServer, &PSharedCharacterServer::SetCharCount>("CharCount"),
    Bool<PSharedCharacterServer, &PSharedCharacterServer::SetFixedBehaviourPlacements>(
        "FixedBehaviourPlacements"),
};
// PIMapObjectEmitter derives from this map, so a row added here also becomes bindable on object
// emitters.
PIMAP_ROWS_DEFINE(PIMapSharedCharacterServer, PSharedCharacterServer)

const PIMapRow PIMapObjectEmitter::kRows[] = {
    Bool<PObjectEmitter, &PObjectEmitter::SetTrigger>("Trigger"),
    Bool<PObjectEmitter, &PObjectEmitter::SetPlay>("Play"),
    Float<PObjectEmitter, &PObjectEmitter::SetObjectsPerSecond>("ObjectsPerSecond"),
    Int<PObjectEmitter, &PObjectEmitter::SetObjectLimit>("ObjectLimit"),
};
// Three levels are written in one Apply: these four rows, then CharCount and
// FixedBehaviourPlacements from the server's map, then the behaviour's.
PIMAP_ROWS_DEFINE(PIMapObjectEmitter, PObjectEmitter)

// ---- sounds ----

const PIMapRow PIMapSound2DBehaviour::kRows[] = {
    Bool<PSound2DBehaviour, &PSound2DBehaviour::SetLoop>("Loop"),
    Bool<PSound2DBehaviour, &PSound2DBehaviour::SetPlay>("Play"),
    Float<PSound2DBehaviour, &PSound2DBehaviour::SetVolume>("Volume"),
};
// Loop stands before Play, so when both are bound the loop flag is already set by the time SetPlay
// runs.
PIMAP_ROWS_DEFINE(PIMapSound2DBehaviour, PSound2DBehaviour)

const PIMapRow PIMapSound3DNode::kRows[] = {
    Bool<PSound3DNode, &PSound3DNode::SetPlay>("Play"),
    Bool<PSound3DNode, &PSound3DNode::SetLoop>("Loop"),
    Float<PSound3DNode, &PSound3DNode::SetVolume>("Volume"),
    Float<PSound3DNode, &PSound3DNode::SetMaxDistance>("MaxDistance"),
    Float<PSound3DNode, &PSound3DNode::SetMinDistance>("MinDistance"),
    Float<PSound3DNode, &PSound3DNode::SetFrequency>("Frequency"),
    Bool<PSound3DNode, &PSound3DNode::SetIsMovingSound>("IsMovingSound"),
    Bool<PSound3DNode, &PSound3DNode::SetIsAnimated>("IsAnimated"),
};
// Here Play is written first, before the loop flag, volume and distances of the same Apply. This
// map derives from PIMap directly, so no behaviour attributes follow.
PIMAP_ROWS_DEFINE(PIMapSound3DNode, PSound3DNode)

// ---- shader parameters ----

const PIMapRow PIMapShaderParam::kRows[] = {
    Bool<PShaderParam, &PShaderParam::SetActive>("UseParams"),
};
// UseParams calls SetActive, and the behaviour's own Active row is written afterwards. If a clip
// binds both, Active has the last word.
PIMAP_ROWS_DEFINE(PIMapShaderParam, PShaderParam)

const PIMapRow PIMapBloom::kRows[] = {
    Bool<PBloom, &PBloom::m_initialActive>("InitialActive"),
    Float<PBloom, &PBloom::m_baseIntensity>("BaseIntensity"),
    Float<PBloom, &PBloom::m_baseSaturation>("BaseSaturation"),
    Float<PBloom, &PBloom::m_intensity>("Intensity"),
    Float<PBloom, &PBloom::m_saturation>("Saturation"),
    Float<PBloom, &PBloom::m_threshold>("Threshold"),
};
// These rows name data members, not setters, so a write is a plain store and triggers nothing in
// the bloom. InitialActive changes just its own member; switching the bloom on or off goes through
// the inherited UseParams.
PIMAP_ROWS_DEFINE(PIMapBloom, PBloom)

const PIMapRow PIMapFog::kRows[] = {
    Colour<PFog, &PFog::m_fogColor>("FogColor"),
    Float<PFog, &PFog::m_fogDensity>("FogDensity"),
};
// Both values are plain stores into the fog's members, with the inherited UseParams row written
// after them.
PIMAP_ROWS_DEFINE(PIMapFog, PFog)

const PIMapRow PIMapShadow::kRows[] = {
    Float<PShadow, &PShadow::m_intensity>("Intensity"),
};
// Bloom has an Intensity row as well, but the two cannot collide: the map is chosen by the node's
// exact type, and each table writes to its own class's member.
PIMAP_ROWS_DEFINE(PIMapShadow, PShadow)
