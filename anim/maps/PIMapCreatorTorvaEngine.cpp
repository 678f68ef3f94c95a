/*
 * Makes the input map that fits a node's type id. A constant table pairs each node class's id with
 * a function that creates its map; CreateMap walks the table and calls the first row whose id is
 * equal. The match is exact, so a derived class gets no map through its base's row: PLight,
 * PPointLight and PSpotLight each have their own. One shared creator, made on first use, serves
 * all callers of GetEngineMapCreator.
 */
#include <cstdint>

#include "anim/maps/PIMapEngine.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PBlendShapeDNode.h"
#include "anim/play/PDynamic.h"
#include "anim/play/PIMapObject.h"
#include "audio/nodes/PSound3DNode.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "engine/PBehaviour.h"
#include "engine/PStateMachine.h"
#include "engine/replay/PReplayPlayer.h"
#include "engine/script/PScriptBehaviour.h"
#include "gfx/PMaterial.h"
#include "gfx/PSuperMaterial.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/effects/PObjectEmitter.h"
#include "gfx/particles/PParticleAnimation.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleField.h"
#include "gfx/queues/PDecalProjector.h"
#include "gfx/queues/PShaderParam.h"
#include "gfx/shapes/PEffectShape.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PSharedCharacter.h"
#include "scene/curves/PMotionPath.h"
#include "scene/entities/PEntity.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/render/PGlow.h"
#include "scene/setters/PAttributeSetterFloat.h"
#include "scene/setters/PAttributeSetterInt.h"
#include "scene/setters/PAttributeSetterRandomFloat.h"
#include "scene/setters/PAttributeSetterRandomString.h"

namespace {

// Holds the address of the type id, not its value, so the table can be a compile-time constant
// while the id is read at each lookup. A class that gets its id after the table is built is
// therefore still found.
struct MapOfType {
  const std::uint16_t* type;
  PIMap* (*create)();
};

// Builds one row from a node class and its map class. The lambda captures nothing, so it converts
// to a plain function pointer and the row stays constexpr. The cast to PIMap makes the compiler
// reject a map class that does not derive from it.
template <class Node, class Map>
constexpr MapOfType Row() {
  return {&Node::s_typeId, [] { return static_cast<PIMap*>(Map::CreateNamed("")); }};
}

// In test order; one type id matches at most one row.
constexpr MapOfType kEngineMaps[] = {
    Row<PShaderParam, PIMapShaderParam>(),
    Row<PBloom, PIMapBloom>(),
    Row<PShadow, PIMapShadow>(),
    Row<PFog, PIMapFog>(),
    Row<PStateMachine, PIMapStateMachine>(),
    Row<PBehaviour, PIMapBehaviour>(),
    Row<PEntity, PIMapEntity>(),
    Row<PScriptBehaviour, PIMapScriptBehaviour>(),
    Row<PSound3DNode, PIMapSound3DNode>(),
    Row<PSound2DBehaviour, PIMapSound2DBehaviour>(),
    Row<PSharedCharacterServer, PIMapSharedCharacterServer>(),
    Row<PObjectEmitter, PIMapObjectEmitter>(),
    Row<PSpecialFXTrigger, PIMapSpecialFXTrigger>(),
    Row<PParticleEmitter, PIMapParticleEmitter>(),
    Row<PParticleAnimation, PIMapParticleAnimation>(),
    Row<PShape, PIMapShape>(),
    Row<PObject, PIMapObject>(),
    Row<PShapePlane, PIMapShapePlane>(),
    Row<PDecalProjector, PIMapDecalProjector>(),
    Row<POCharRef, PIMapOCharRef>(),
    Row<PTexture, PIMapTexture>(),
    Row<PMaterial, PIMapMaterial>(),
    Row<PSuperMaterial, PIMapSuperMaterial>(),
    Row<PObjLOD, PIMapObjLOD>(),
    Row<PAniPlayer, PIMapAniPlayer>(),
    Row<PAttributeSetterRandomFloat, PIMapAttributeSetterRandomFloat>(),
    Row<PAttributeSetterRandomString, PIMapAttributeSetterRandomString>(),
    Row<PAttributeSetterFloat, PIMapAttributeSetterFloat>(),
    Row<PAttributeSetterInt, PIMapAttributeSetterInt>(),
    Row<PReplayPlayer, PIMapReplayPlayer>(),
    Row<PRadialField, PIMapRadialField>(),
    Row<PCylinderField, PIMapCylinderField>(),
    Row<PMotionPath, PIMapMotionPath>(),
    Row<PBlendShapeDNode, PIMapBlendShapeDNode>(),
    Row<PDynamic, PIMapDynamic>(),
    Row<PEffectBehaviour, PIMapEffectBehaviour>(),
    Row<PWarpEffectBehaviour, PIMapWarpEffectBehaviour>(),
    Row<PCamera, PIMapCamera>(),
    Row<PCameraBlender, PIMapCameraBlender>(),
    Row<PLight, PIMapLight>(),
    Row<PAmbientLight, PIMapAmbientLight>(),
    Row<PDirectionalLight, PIMapDirectionalLight>(),
    Row<PPointLight, PIMapPointLight>(),
    Row<PLightAniHelper, PIMapLightAniHelper>(),
    Row<PSpotLight, PIMapSpotLight>(),
    Row<PGlow, PIMapGlow>(),
    Row<PObjSwitch, PIMapObjSwitch>(),
};

}  // namespace

// The 16-bit id is widened to int for the comparison, so a negative typeId or one above 65535
// matches no row and ends in null.
PIMap* PIMapCreatorTorvaEngine::CreateMap(int typeId) {
  for (const MapOfType& row : kEngineMaps) {
    // A class that is not bound has id 0, which no node has.
    if (*row.type != 0 && *row.type == typeId) {
      // Each call creates a new map; the table keeps no reference to it.
      return row.create();
    }
  }
  return nullptr;
}

// The function-local static is constructed on the first call, so code that runs during static
// initialisation in another source can use it whatever the initialisation order.
PIMapCreatorTorvaEngine& GetEngineMapCreator() {
  static PIMapCreatorTorvaEngine creator;
  return creator;
}
