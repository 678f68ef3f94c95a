/*
 * Ties the engine's C++ node classes and import maps to their entries in the engine's name lists,
 * and hooks up the creators that make input maps. Two constant tables hold one function pointer
 * per class, each yielding that class's PNodeClassInfo. The Get functions wrap a table together
 * with its name list and length, and the Register functions pass that bundle to BindModuleClasses.
 * Classes and maps are registered by separate calls, which leaves room for the other modules'
 * classes in between. Input-map creators take another path: they go to the shared
 * PInputMapperMaster, which this code updates in a way that can be repeated.
 */
#include <array>

#include "anim/PATrack.h"
#include "audio/PAudioMaster.h"
#include "audio/PAudioStream.h"
#include "audio/PVoiceInfo.h"
#include "audio/nodes/PMovieBehaviour.h"
#include "audio/nodes/PMusicLocationBehaviour.h"
#include "audio/nodes/PSound3DNode.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "anim/control/PAniChannel.h"
#include "anim/control/PAniClipBlender.h"
#include "anim/control/PAniController.h"
#include "anim/PAniControllerBase.h"
#include "anim/PIMap.h"
#include "anim/PAniClip.h"
#include "anim/PAnim.h"
#include "anim/PValuePtr.h"
#include "anim/play/PAniMixer.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PBlendShapeDNode.h"
#include "anim/play/PDynamic.h"
#include "anim/play/PFullInstanceAni.h"
#include "anim/play/PIMapObject.h"
#include "anim/maps/PIMapEngine.h"
#include "physics/level/PIMapTorvaPhysics.h"
#include "anim/play/PTransformBehaviours.h"
#include "engine/PBehaviour.h"
#include "engine/PBehaviourTriggerState.h"
#include "engine/PDNode.h"
#include "engine/PNode.h"
#include "engine/PNodePtrArray.h"
#include "engine/input/PInput.h"
#include "engine/input/PMicrophoneController.h"
#include "engine/PState.h"
#include "engine/PRouteEvent.h"
#include "engine/PStateMachine.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/debug/PDebugGraph.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PProfile.h"
#include "engine/debug/PTestMaster.h"
#include "engine/script/PBehaviourPython.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PScriptBehaviour.h"
#include "engine/game/PAchievement.h"
#include "engine/game/PAlarmTimer.h"
#include "engine/game/PGameMode.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PGameModeManager.h"
#include "engine/game/PGameTimer.h"
#include "engine/game/PInitAction.h"
#include "engine/game/PInitActionPython.h"
#include "engine/game/PLevelInfo.h"
#include "engine/game/PMPGameStateBase.h"
#include "engine/game/PPlayer.h"
#include "engine/game/PPlayerMaster.h"
#include "engine/game/PSMPGameStateBase.h"
#include "engine/game/PTimeSchedule.h"
#include "engine/game/PTimeScheduleManager.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PCollisionMesh.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PJoint.h"
#include "ui/PFont.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PWidescreenLayoutOffset.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemAttrEditor.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "ui/menu/PMenuItemRadio.h"
#include "ui/menu/PMenuItemSlider.h"
#include "ui/menu/PMenuItemStyle.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PProxymitySensor.h"
#include "scene/setters/PAttributeSetterFloat.h"
#include "scene/setters/PAttributeSetterInt.h"
#include "scene/setters/PAttributeSetterRandomFloat.h"
#include "scene/setters/PAttributeSetterRandomString.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PSuperMaterial.h"
#include "gfx/PTexture.h"
#include "gfx/queues/PDecalProjector.h"
#include "gfx/camera/PCamera.h"
#include "scene/render/PGlow.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/PImageLayer.h"
#include "gfx/combine/PMeshCombine.h"
#include "gfx/shapes/PBillBoard.h"
#include "gfx/shapes/PEffectShape.h"
#include "gfx/shapes/PLine.h"
#include "gfx/shapes/PIMapShapes.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "gfx/text/P3DText.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/effects/PObjectEmitter.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/particles/PChildEmitterSet.h"
#include "gfx/particles/PParticleAnimation.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleField.h"
#include "gfx/particles/PParticleMaster.h"
#include "gfx/queues/PRenderSettings.h"
#include "gfx/queues/PShaderParam.h"
#include "gfx/targets/PImageShadow.h"
#include "gfx/targets/PRenderTarget.h"
#include "gfx/targets/PShadowBehaviour.h"
#include "gfx/targets/PShadowMapRenderTarget.h"
#include "engine/replay/PReplayPlayer.h"
#include "engine/replay/PReplayRecorder.h"
#include "engine/typenames/PTypeLists.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/chars/PProxyGroup.h"
#include "scene/chars/PSharedCharacter.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/entities/PCementAttribute.h"
#include "scene/entities/PEntity.h"
#include "scene/entities/PEntityDefinition.h"
#include "scene/entities/PLevelEntities.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/world/PWorld.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/curves/PCurve.h"
#include "scene/curves/PMPathConstrain.h"
#include "scene/curves/PMotionPath.h"
#include "scene/curves/PTraffic.h"
#include "scene/curves/PWaypoints.h"
#include "scene/query/PCollGroup.h"
#include "registry/RegisterTypes.h"

// The engine classes and import maps that exist, in any order: each is bound to the id of
// its name in the engine's lists. A class joins by one line here.
namespace {

using ClassInfoFn = const PNodeClassInfo& (*)();

// Fixes the list argument of PModuleClass, so a table line names just the class and cannot pick
// the wrong list by mistake. The declared return type matters too: std::array deduces its element
// type from its initialisers and demands that they all agree, and ClassInfoFn gives each entry
// that one type.
template <class C>
constexpr ClassInfoFn Engine() {
  // Yields a function pointer, not the class info itself: the PNodeClassInfo is reached when a
  // reader of the table calls through the entry.
  return PModuleClass<kEngineTypeList, C>();
}

// Order here carries no meaning, because an entry finds its id through its name: PDNode stands
// third in this table, yet its name is the 59th in kEngineTypeNames, so its id is 59 and not 3.
// The array length is deduced from the lines, so adding or removing one needs no count changed
// here. A wholly new class takes more than its line: its header must be included above, and its
// name must be added to kEngineTypeNames, where the asserted count changes with it.
const std::array kEngineClasses = {
    Engine<PNode>(),
    Engine<PFont>(),
    Engine<PDNode>(),
    Engine<PNodePtrArray>(),
    Engine<PTestMaster>(),
    Engine<PDebugMaster>(),
    Engine<PDebugGraph>(),
    Engine<PWiiMoteGraph>(),
    Engine<PProfile>(),
    Engine<PProfileCounter>(),
    Engine<PProfileMaster>(),
    Engine<PDebugCamera>(),
    Engine<PRouteEvent>(),
    Engine<PBehaviourPython>(),
    Engine<PScriptBehaviour>(),
    Engine<PInput>(),
    Engine<PMicrophoneController>(),
    Engine<PBehaviour>(),
    Engine<PStateMachine>(),
    Engine<PState>(),
    Engine<PBehaviourTriggerState>(),
    Engine<PAniControllerBase>(),
    Engine<PAnim>(),
    Engine<PAniFloat>(),
    Engine<PAniInt>(),
    Engine<PAniBool>(),
    Engine<PAniVec3>(),
    Engine<PAniQuat>(),
    Engine<PValuePtr>(),
    Engine<PFloatPtr>(),
    Engine<PIntPtr>(),
    Engine<PBoolPtr>(),
    Engine<PVec3Ptr>(),
    Engine<PQuatPtr>(),
    Engine<PTrackValuePtr>(),
    Engine<PAniClip>(),
    Engine<PAniClipEvent>(),
    Engine<PAniController>(),
    Engine<PAClipMapper>(),
    Engine<PAniClipBlender>(),
    Engine<PAniChannel>(),
    Engine<PATracksHandler>(),
    Engine<PATrackAni>(),
    Engine<PATrackClip>(),
    Engine<PIMap>(),
    Engine<PAMapAniControl>(),
    Engine<PAniPlayer>(),
    Engine<PAniRefPlayer>(),
    Engine<PAniMixer>(),
    Engine<PTransformObject>(),
    Engine<PAimConstraintBehaviour>(),
    Engine<PTransformCharRef>(),
    Engine<PFollowParentBehaviour>(),
    Engine<PDynamic>(),
    Engine<PBlendShapeDNode>(),
    Engine<PFullInstanceAniData>(),
    Engine<PFullInstanceAniBehaviour>(),
    Engine<PRenderCharRefBehaviour>(),
    Engine<PInitAction>(),
    Engine<PInitActionPython>(),
    Engine<PPlayerMaster>(),
    Engine<PPlayer>(),
    Engine<PAlarmTimer>(),
    Engine<PGameTimer>(),
    Engine<PGameModeManager>(),
    Engine<PGameMode>(),
    Engine<PTimeSchedule>(),
    Engine<PTimeScheduleManager>(),
    Engine<PAttributeSetterRandomFloat>(),
    Engine<PAttributeSetterRandomString>(),
    Engine<PAttributeSetterFloat>(),
    Engine<PAttributeSetterInt>(),
    Engine<PAchievement>(),
    Engine<PSettings>(),
    Engine<PGameStateBase>(),
    Engine<PLevelInfo>(),
    Engine<PMPGameStateBase>(),
    Engine<PSMPGameStateBase>(),
    Engine<PMainGroup>(),
    Engine<PLevel>(),
    Engine<PWorld>(),
    Engine<PLayer>(),
    Engine<PLayerRef>(),
    Engine<PScreenGroup>(),
    Engine<PScreenGroupRef>(),
    Engine<PLevelScreens>(),
    Engine<PGroup>(),
    Engine<PJoint>(),
    Engine<PObjSwitch>(),
    Engine<PObjLOD>(),
    Engine<PBillBoard>(),
    Engine<PCharacter>(),
    Engine<POCharRef>(),
    Engine<PCharInfoDNode>(),
    Engine<PCharInfoCategory>(),
    Engine<PLevelCharacters>(),
    Engine<PSharedCharacterBehaviour>(),
    Engine<PSharedCharacter>(),
    Engine<PSharedCharacterServer>(),
    Engine<PTrafficCharServer>(),
    Engine<PObjectEmitter>(),
    Engine<PSpecialFXCharServer>(),
    Engine<PSpecialFXTrigger>(),
    Engine<PSpecialFXBehaviour>(),
    Engine<PProxyGroup>(),
    Engine<IPxObject>(),
    Engine<IPxShape>(),
    Engine<IPxStateMachine>(),
    Engine<IPxJoint>(),
    Engine<PEditorMaster>(),
    Engine<PReplayRecorder>(),
    Engine<PReplayEditor>(),
    Engine<PReplayPlayer>(),
    Engine<PEventReplayRecorder>(),
    Engine<PRessourceMaster>(),
    Engine<PAudioMaster>(),
    Engine<PVoiceInfo>(),
    Engine<PMusicPool>(),
    Engine<PAudioStream>(),
    Engine<PSound2DBehaviour>(),
    Engine<PSound2DBehaviourData>(),
    Engine<PSound3DBehaviour>(),
    Engine<PSound3DBehaviourData>(),
    Engine<PMusicLocationBehaviour>(),
    Engine<PMovieBehaviour>(),
    Engine<PSound3DNode>(),
    Engine<PObject>(),
    Engine<PShape>(),
    Engine<PMesh>(),
    Engine<PCollisionMesh>(),
    Engine<PGlow>(),
    Engine<PMaterial>(),
    Engine<PSuperMaterial>(),
    Engine<P3DText>(),
    Engine<PShapePlane>(),
    Engine<PEffectShape>(),
    Engine<PEffectBehaviour>(),
    Engine<PWarpEffectBehaviour>(),
    Engine<PLine>(),
    Engine<PMenu>(),
    Engine<PMenuItem>(),
    Engine<PMenuItemSlider>(),
    Engine<PMenuItemButton>(),
    Engine<PMenuItemArrowButton>(),
    Engine<PMenuItemGridScroller>(),
    Engine<PMenuItemRadio>(),
    Engine<PMenuItemImage>(),
    Engine<PMenuHelper>(),
    Engine<PWidescreenLayoutOffset>(),
    Engine<PMenuItemStyle>(),
    Engine<PMenuItemSliderStyle>(),
    Engine<PMenuItemIconStyle>(),
    Engine<PMenuItemCharrefStyle>(),
    Engine<PMenuItemSGStyle>(),
    Engine<PMenuItemAttrEditor>(),
    Engine<PMenuItemAttrEditorStyle>(),
    Engine<PCursor>(),
    Engine<PMenuCursor>(),
    Engine<PTexture>(),
    Engine<PImageLayer>(),
    Engine<PDecalProjector>(),
    Engine<PCurve>(),
    Engine<PNurbsCurve>(),
    Engine<PMotionPath>(),
    Engine<PMPathConstrain>(),
    Engine<PCamera>(),
    Engine<PCameraBlender>(),
    Engine<PCameraMaster>(),
    Engine<PLight>(),
    Engine<PAmbientLight>(),
    Engine<PDirectionalLight>(),
    Engine<PPointLight>(),
    Engine<PSpotLight>(),
    Engine<PLevelLight>(),
    Engine<PLightAniHelper>(),
    Engine<PParticleEmitter>(),
    Engine<PChildEmitterSet>(),
    Engine<PParticleAnimation>(),
    Engine<PParticleField>(),
    Engine<PRadialField>(),
    Engine<PParticleForceField>(),
    Engine<PCylinderField>(),
    Engine<PParticleObjectForceField>(),
    Engine<PParticleMaster>(),
    Engine<PRenderSettings>(),
    Engine<PRenderTarget>(),
    Engine<PMirrorRenderTarget>(),
    Engine<PCanvasRenderTarget>(),
    Engine<PShadowMapRenderTarget>(),
    Engine<PShadowBehaviour>(),
    Engine<PImageShadow>(),
    Engine<PShaderParam>(),
    Engine<PBloom>(),
    Engine<PShadow>(),
    Engine<PFog>(),
    Engine<PProxymitySensor>(),
    Engine<PProxyFullInstanceData>(),
    Engine<PWPCurves>(),
    Engine<PWayPointBox>(),
    Engine<PTrafficWay>(),
    Engine<PLevelTraffic>(),
    Engine<POATrafficLine>(),
    Engine<PCollGroup>(),
    Engine<PEntity>(),
    Engine<PLevelEntities>(),
    Engine<PEntityDefinition>(),
    Engine<PMeshCombine>(),
    Engine<PCementAttribute>(),
    Engine<PCementEntityAttributes>(),
};

// The counterpart of Engine for import maps. It differs in the list it passes,
// kEngineImportMapTypeList, because the maps' names are kept apart from those of the node classes.
// An import map therefore belongs in an EngineMap line and a node class in an Engine line. PIMap
// itself, the base name, is listed among the node classes above.
template <class C>
constexpr ClassInfoFn EngineMap() {
  return PModuleClass<kEngineImportMapTypeList, C>();
}

// As with the classes, position is free: PIMapObject comes first here but is the 17th name in
// kEngineImportMapTypeNames, after PIMapShape, and it is the place in that list that counts.
// Registering a map here gives its type an entry; handing out map objects is the work of the
// creators passed to PInputMapperMaster below, so a new map may need attention in both places.
const std::array kEngineImportMaps = {
    EngineMap<PIMapObject>(),
    EngineMap<PIMapShape>(),
    EngineMap<PIMapShapePlane>(),
    EngineMap<PIMapEffectBehaviour>(),
    EngineMap<PIMapWarpEffectBehaviour>(),
    EngineMap<PIMapShaderParam>(),
    EngineMap<PIMapBloom>(),
    EngineMap<PIMapShadow>(),
    EngineMap<PIMapFog>(),
    EngineMap<PIMapStateMachine>(),
    EngineMap<PIMapBehaviour>(),
    EngineMap<PIMapEntity>(),
    EngineMap<PIMapScriptBehaviour>(),
    EngineMap<PIMapSound3DNode>(),
    EngineMap<PIMapSound2DBehaviour>(),
    EngineMap<PIMapSharedCharacterServer>(),
    EngineMap<PIMapObjectEmitter>(),
    EngineMap<PIMapSpecialFXTrigger>(),
    EngineMap<PIMapParticleEmitter>(),
    EngineMap<PIMapParticleAnimation>(),
    EngineMap<PIMapDecalProjector>(),
    EngineMap<PIMapOCharRef>(),
    EngineMap<PIMapTexture>(),
    EngineMap<PIMapMaterial>(),
    EngineMap<PIMapSuperMaterial>(),
    EngineMap<PIMapObjLOD>(),
    EngineMap<PIMapAniPlayer>(),
    EngineMap<PIMapAttributeSetterRandomFloat>(),
    EngineMap<PIMapAttributeSetterRandomString>(),
    EngineMap<PIMapAttributeSetterFloat>(),
    EngineMap<PIMapAttributeSetterInt>(),
    EngineMap<PIMapReplayPlayer>(),
    EngineMap<PIMapRadialField>(),
    EngineMap<PIMapCylinderField>(),
    EngineMap<PIMapMotionPath>(),
    EngineMap<PIMapBlendShapeDNode>(),
    EngineMap<PIMapDynamic>(),
    EngineMap<PIMapCamera>(),
    EngineMap<PIMapCameraBlender>(),
    EngineMap<PIMapLight>(),
    EngineMap<PIMapAmbientLight>(),
    EngineMap<PIMapDirectionalLight>(),
    EngineMap<PIMapPointLight>(),
    EngineMap<PIMapLightAniHelper>(),
    EngineMap<PIMapSpotLight>(),
    EngineMap<PIMapGlow>(),
    EngineMap<PIMapObjSwitch>(),
};

}  // namespace

// Bundles the name list, the first table entry and the table length for BindModuleClasses. The
// bundle points at the table instead of copying it, which works after the return because the table
// has static storage and lasts as long as the program. The list and the table must belong
// together: the entries were made by Engine against this same kEngineTypeList.
PModuleClasses GetEngineClasses() {
  // The length is cast explicitly because size() returns a size_t, which braces would not narrow
  // to int on their own.
  return {&kEngineTypeList, kEngineClasses.data(), int(kEngineClasses.size())};
}

// Same bundle for the import maps, pairing kEngineImportMapTypeList with the table built by
// EngineMap. Mixing this list with kEngineClasses would still compile if the two lists share a
// type, so keep both halves in step when editing.
PModuleClasses GetEngineImportMaps() {
  return {&kEngineImportMapTypeList, kEngineImportMaps.data(), int(kEngineImportMaps.size())};
}

// Covers the node classes alone. The import maps are left to RegisterEngineImportMapTypes, so a
// caller must make both calls to have the whole engine set bound.
void RegisterEngineTypes() { BindModuleClasses(GetEngineClasses()); }

// Kept apart from RegisterEngineTypes so that the caller can run the physics and game-module class
// registrations first. Folding the two into one function would put the engine's maps ahead of
// those modules' classes and break the order stated beside the name list.
void RegisterEngineImportMapTypes() { BindModuleClasses(GetEngineImportMaps()); }

// Registers the three built-in creators with the input mapper master. The master's pointer is
// dereferenced at once, so the master has to exist before this is called.
void RegisterInputMapCreators() {
  // Once, however often the registration runs.
  PInputMapperMaster& master = *GetInputMapperMaster();
  // The creators are handled in this order: engine, physics, game module. Their addresses are what
  // identifies them to the master, so repeating the registration relies on each getter returning
  // the same object every time, as GetGameModuleMapCreator does with its static local.
  PIMapCreato* const creators[] = {&GetEngineMapCreator(), &GetPhysicsMapCreator(),
                                   &GetGameModuleMapCreator()};
  // Each creator is removed and added again before the next one is touched, so a repeated run
  // issues the Add calls in the same order as the first.
  for (PIMapCreato* creator : creators) {
    // On the first run the creator is not there yet, so this relies on Remove accepting an unknown
    // pointer. On a second run it takes out the earlier registration, which Add would otherwise
    // follow with another for the same creator.
    master.Remove(creator);
    master.Add(creator);
  }
}

// Lets other code register a creator of its own with the same remove-then-add pair. Adding one
// creator twice runs Remove, Add, Remove, Add and so leaves a single registration, not two. The
// parameter is a reference, so there is no null case, but the master receives its address: pass an
// object that outlives its registration, not a temporary or a short-lived local.
void AddInputMapCreator(PIMapCreato& creator) {
  PInputMapperMaster& master = *GetInputMapperMaster();
  master.Remove(&creator);
  master.Add(&creator);
}
