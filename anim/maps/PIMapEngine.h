#pragma once
#include "anim/PIMap.h"
#include "gfx/shapes/PIMapShapes.h"

// The engine's input maps of lights, cameras, glows, behaviours, players, materials and
// textures, particles, effects, sounds and shader parameters. Each map's own attribute names
// bind first (ignoring case), then its base map's; Apply writes its own bound attributes in
// table order into a target of its class, then runs the base map's Apply. The tables are in
// the sources.

// ---- lights, cameras, glows ----

// "Intensity", "Color", "Range", "CastsShadows", "EmitDiffuse", "EmitSpecular".
class PIMapLight : public PIMap {
  PNODE_CLASS(PIMapLight, PIMap)
  PIMAP_ROWS(6)
};
class PIMapAmbientLight : public PIMapLight {
  PNODE_CLASS(PIMapAmbientLight, PIMapLight)
};
class PIMapDirectionalLight : public PIMapLight {
  PNODE_CLASS(PIMapDirectionalLight, PIMapLight)
};
class PIMapPointLight : public PIMapLight {
  PNODE_CLASS(PIMapPointLight, PIMapLight)
};
// "ConeAngle", "PenumbraAngle"; then the light's.
class PIMapSpotLight : public PIMapLight {
  PNODE_CLASS(PIMapSpotLight, PIMapLight)
  PIMAP_ROWS(2)
};
// "Intensity"; then the behaviour's.
class PIMapLightAniHelper : public PIMapBehaviour {
  PNODE_CLASS(PIMapLightAniHelper, PIMapBehaviour)
  PIMAP_ROWS(1)
};
// The glow's screen and flare settings.
class PIMapGlow : public PIMap {
  PNODE_CLASS(PIMapGlow, PIMap)
  PIMAP_ROWS(8)
};
// The camera's lens, current flag, blur, depth of field and background colour.
class PIMapCamera : public PIMap {
  PNODE_CLASS(PIMapCamera, PIMap)
  PIMAP_ROWS(10)
};
// "Speed" (stored); then the behaviour's.
class PIMapCameraBlender : public PIMapBehaviour {
  PNODE_CLASS(PIMapCameraBlender, PIMapBehaviour)
  PIMAP_ROWS(1)
};

// ---- behaviours ----

// "StateIndex".
class PIMapStateMachine : public PIMapBehaviour {
  PNODE_CLASS(PIMapStateMachine, PIMapBehaviour)
  PIMAP_ROWS(1)
};
// "IntValue1" (the script hears of a change).
class PIMapScriptBehaviour : public PIMapBehaviour {
  PNODE_CLASS(PIMapScriptBehaviour, PIMapBehaviour)
  PIMAP_ROWS(1)
};
// The player's play flags, times, speed and clips.
class PIMapAniPlayer : public PIMapBehaviour {
  PNODE_CLASS(PIMapAniPlayer, PIMapBehaviour)
  PIMAP_ROWS(15)
};
// "Play", "Pause", "Loop", "Time", "StartTime", "EndTime".
class PIMapReplayPlayer : public PIMap {
  PNODE_CLASS(PIMapReplayPlayer, PIMap)
  PIMAP_ROWS(6)
};
// "Weight", "GoalWeight", "Gravity", "AngleLimit".
class PIMapDynamic : public PIMap {
  PNODE_CLASS(PIMapDynamic, PIMap)
  PIMAP_ROWS(4)
};
// "Weight1" to "Weight6".
class PIMapBlendShapeDNode : public PIMap {
  PNODE_CLASS(PIMapBlendShapeDNode, PIMap)
  PIMAP_ROWS(6)
};
// "uValue": the path's targets placed at that parameter.
class PIMapMotionPath : public PIMap {
  PNODE_CLASS(PIMapMotionPath, PIMap)
  PIMAP_ROWS(1)
};
// "RadialForce", "AxialForce", "CircumferenceForce", stored.
class PIMapCylinderField : public PIMap {
  PNODE_CLASS(PIMapCylinderField, PIMap)
  PIMAP_ROWS(3)
};
// "Gravity".
class PIMapRadialField : public PIMap {
  PNODE_CLASS(PIMapRadialField, PIMap)
  PIMAP_ROWS(1)
};
// The attribute setters' ranges, stored.
class PIMapAttributeSetterInt : public PIMap {
  PNODE_CLASS(PIMapAttributeSetterInt, PIMap)
  PIMAP_ROWS(2)
};
class PIMapAttributeSetterFloat : public PIMap {
  PNODE_CLASS(PIMapAttributeSetterFloat, PIMap)
  PIMAP_ROWS(2)
};
class PIMapAttributeSetterRandomFloat : public PIMap {
  PNODE_CLASS(PIMapAttributeSetterRandomFloat, PIMap)
  PIMAP_ROWS(2)
};
// Binds and applies nothing.
class PIMapAttributeSetterRandomString : public PIMap {
  PNODE_CLASS(PIMapAttributeSetterRandomString, PIMap)
};

// ---- materials and textures ----

// The material's colours, transparency, depth and blending switches; "UseLightMap" is
// accepted and ignored. Stored values flag the material as changed, once per Apply.
class PIMapMaterial : public PIMap {
  PNODE_CLASS(PIMapMaterial, PIMap)
  PIMAP_ROWS(20)
};
// The super material's shading values; then the material's.
class PIMapSuperMaterial : public PIMapMaterial {
  PNODE_CLASS(PIMapSuperMaterial, PIMapMaterial)
  PIMAP_ROWS(13)
};
// "OffsetU", "OffsetV", "RepeatU", "RepeatV", "MirrorU", "MirrorV".
class PIMapTexture : public PIMap {
  PNODE_CLASS(PIMapTexture, PIMap)
  PIMAP_ROWS(6)
};
// The decal projector's map: the shape's, with no attribute of its own.
class PIMapDecalProjector : public PIMapShape {
  PNODE_CLASS(PIMapDecalProjector, PIMapShape)
};

// ---- particles and effects ----

// The emitter's spawn parameters (its emit data), its play and explosion switches and render
// settings; then the shape's.
class PIMapParticleEmitter : public PIMapShape {
  PNODE_CLASS(PIMapParticleEmitter, PIMapShape)
  PIMAP_ROWS(33)
};
// "Position", "Size", "Color", "TextureIndex", "AnimLoopCount", stored; then the behaviour's.
class PIMapParticleAnimation : public PIMapBehaviour {
  PNODE_CLASS(PIMapParticleAnimation, PIMapBehaviour)
  PIMAP_ROWS(5)
};
// "Trigger", "TriggerByCameraRange" (with its square), "TransformAlways",
// "UseInactiveClipWhenNotPlaying"; then the behaviour's.
class PIMapSpecialFXTrigger : public PIMapBehaviour {
  PNODE_CLASS(PIMapSpecialFXTrigger, PIMapBehaviour)
  PIMAP_ROWS(4)
};
// "CharCount", "FixedBehaviourPlacements"; then the behaviour's.
class PIMapSharedCharacterServer : public PIMapBehaviour {
  PNODE_CLASS(PIMapSharedCharacterServer, PIMapBehaviour)
  PIMAP_ROWS(2)
};
// "Trigger", "Play", "ObjectsPerSecond", "ObjectLimit"; then the server's.
class PIMapObjectEmitter : public PIMapSharedCharacterServer {
  PNODE_CLASS(PIMapObjectEmitter, PIMapSharedCharacterServer)
  PIMAP_ROWS(4)
};

// ---- sounds ----

// "Loop", "Play", "Volume"; then the behaviour's.
class PIMapSound2DBehaviour : public PIMapBehaviour {
  PNODE_CLASS(PIMapSound2DBehaviour, PIMapBehaviour)
  PIMAP_ROWS(3)
};
// "Play", "Loop", "Volume", "MaxDistance", "MinDistance", "Frequency", "IsMovingSound",
// "IsAnimated".
class PIMapSound3DNode : public PIMap {
  PNODE_CLASS(PIMapSound3DNode, PIMap)
  PIMAP_ROWS(8)
};

// ---- shader parameters ----

// "UseParams": the behaviour switched on or off; then the behaviour's ("Active").
class PIMapShaderParam : public PIMapBehaviour {
  PNODE_CLASS(PIMapShaderParam, PIMapBehaviour)
  PIMAP_ROWS(1)
};
// The bloom's stored values; then the shader parameter's.
class PIMapBloom : public PIMapShaderParam {
  PNODE_CLASS(PIMapBloom, PIMapShaderParam)
  PIMAP_ROWS(6)
};
// "FogColor", "FogDensity", stored; then the shader parameter's.
class PIMapFog : public PIMapShaderParam {
  PNODE_CLASS(PIMapFog, PIMapShaderParam)
  PIMAP_ROWS(2)
};
// "Intensity", stored; then the shader parameter's.
class PIMapShadow : public PIMapShaderParam {
  PNODE_CLASS(PIMapShadow, PIMapShaderParam)
  PIMAP_ROWS(1)
};

// ---- the creator ----

// The engine's map creator: for each engine node type with a map, in its test order, the map
// of exactly that type id; null for any other.
class PIMapCreatorTorvaEngine : public PIMapCreato {
 public:
  PIMap* CreateMap(int typeId) override;
};

// The creator registered first with the input-mapper master at start-up.
PIMapCreatorTorvaEngine& GetEngineMapCreator();
