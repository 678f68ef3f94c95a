/*
 * Holds two ordered tables of class names as string literals, one for the engine's node classes
 * and one for its import maps. Position is the data here: a name's index decides the id of its
 * class, so editing an array changes type identity and not just text. The header includes nothing,
 * so the names can be read without pulling in the classes. The C++ types are tied to the names
 * separately, in registry/EngineTypes.cpp, whose tables may use another order because binding goes
 * by name. Since the arrays are inline constexpr, files that include this header share one copy of
 * each.
 */
#pragma once

// The engine's node classes in registration order: the order fixes their type ids (PNode
// gets 1). Registered first of all modules (PTypeLists.h).
inline constexpr const char* kEngineTypeNames[] = {
    "PNode", "PFont", "PIMap", "PObject", "PJoint", "PCurve", "PAniVec3", "PAniQuat", "PAnim",
    "PAniFloat", "PMesh", "PGroup", "PEntity", "PLevelEntities", "PEntityDefinition",
    "PTrackValuePtr", "PShape", "PLight", "PAmbientLight", "PDirectionalLight", "PPointLight",
    "PSpotLight", "PObjSwitch", "PObjLOD", "PAniClip", "PAniClipEvent", "PVec3Ptr",
    "PAniControllerBase", "PAniController", "PAClipMapper", "PAniClipBlender", "PAniChannel",
    "PQuatPtr", "PFloatPtr", "PCamera", "PCameraBlender", "PCharacter", "POCharRef",
    "PNodePtrArray", "PGlow", "PParticleEmitter", "PChildEmitterSet", "PParticleAnimation",
    "PAniPlayer", "PBehaviourPython", "PBehaviour", "PRouteEvent", "PDynamic", "POATrafficLine",
    "PTrafficWay", "PMotionPath", "PNurbsCurve", "PSettings", "PProfile", "PProfileCounter",
    "PProfileMaster", "PScreenGroup", "PScreenGroupRef", "PDNode", "PWPCurves", "PMainGroup",
    "PProxymitySensor", "PMaterial", "PSuperMaterial", "P3DText", "PTexture",
    "PRessourceMaster", "PFollowParentBehaviour", "PBoolPtr", "PWayPointBox", "PAniBool",
    "PImageShadow", "PATracksHandler", "PATrackAni", "PATrackClip", "PBillBoard", "PAniInt",
    "PAMapAniControl", "PValuePtr", "PIntPtr", "PCollisionMesh", "PMPathConstrain",
    "PMusicLocationBehaviour", "PSound3DNode", "PLayer", "PLayerRef", "PLevel", "PWorld",
    "PParticleField", "PRadialField", "PParticleForceField", "PCylinderField",
    "PParticleObjectForceField", "PGameStateBase", "PSharedCharacterBehaviour",
    "PSharedCharacter", "PBlendShapeDNode", "PCharInfoDNode", "PInitAction",
    "PInitActionPython", "PEffectBehaviour", "PWarpEffectBehaviour", "PEffectShape",
    "PLevelInfo", "PTransformCharRef", "PPlayerMaster", "PPlayer", "PObjectEmitter",
    "PSharedCharacterServer", "PTransformObject", "PScriptBehaviour", "PMenu",
    "PMenuItemSlider", "PMenuItem", "PMenuItemButton", "PMenuItemArrowButton", "PMenuHelper",
    "PMenuItemGridScroller", "PMenuItemRadio", "PMenuItemImage", "PMenuItemStyle",
    "PMenuItemSliderStyle", "PMenuItemIconStyle", "PMenuItemCharrefStyle", "PMenuItemSGStyle",
    "PMenuItemAttrEditor", "PMenuItemAttrEditorStyle", "PCursor", "PMenuCursor",
    "PAniRefPlayer", "PTrafficCharServer", "PDebugMaster", "PDebugGraph", "PWiiMoteGraph",
    "PReplayRecorder", "PReplayEditor", "PReplayPlayer", "PEventReplayRecorder", "PCollGroup",
    "PSpecialFXCharServer", "PSpecialFXTrigger", "PSpecialFXBehaviour", "PSound3DBehaviour",
    "PLevelScreens", "PLine", "PSound3DBehaviourData", "PProxyFullInstanceData", "PProxyGroup",
    "PRenderCharRefBehaviour", "PFullInstanceAniBehaviour", "PFullInstanceAniData",
    "PAudioMaster", "PVoiceInfo", "PRenderSettings", "PShadowBehaviour", "PSound2DBehaviour",
    "PLevelTraffic", "PSound2DBehaviourData", "PLevelCharacters", "PLevelLight",
    "PCameraMaster", "PTestMaster", "PAimConstraintBehaviour", "PInput", "PParticleMaster",
    "PStateMachine", "PState", "PBehaviourTriggerState", "PMusicPool", "PAudioStream",
    "PMPGameStateBase", "PSMPGameStateBase", "PShapePlane", "PEditorMaster", "PDebugCamera",
    "PAlarmTimer", "PGameTimer", "PGameModeManager", "PGameMode", "PMovieBehaviour",
    "PImageLayer", "PTimeSchedule", "PTimeScheduleManager", "PAttributeSetterRandomFloat",
    "PAttributeSetterRandomString", "PAttributeSetterFloat", "PAttributeSetterInt",
    "PMicrophoneController", "PAniMixer", "PRenderTarget", "PMirrorRenderTarget",
    "PCanvasRenderTarget", "PShadowMapRenderTarget", "PWidescreenLayoutOffset", "PShaderParam",
    "PBloom", "PShadow", "PFog", "IPxObject", "IPxShape", "IPxStateMachine", "IPxJoint",
    "PDecalProjector", "PLightAniHelper", "PAchievement", "PMeshCombine", "PCharInfoCategory",
    "PCementAttribute", "PCementEntityAttributes",
};
// Catches a name added or dropped by accident: a new entry after PFont would move PIMap from id 3
// to 4 and shift each later class by one. It also catches a lost comma, since C++ joins adjacent
// literals: "PNode" "PFont" would become the single name "PNodePFont" and the count would fall to
// 208. Two swapped names or a repeated one replacing another keep the count at 209 and pass
// unnoticed, so order has to be checked by eye. Append new names at the end and raise the number
// with them.
static_assert(sizeof(kEngineTypeNames) / sizeof(kEngineTypeNames[0]) == 209);

// The engine's import maps (create and is-of-type only), registered after every module's
// classes.
inline constexpr const char* kEngineImportMapTypeNames[] = {
    "PIMapShaderParam", "PIMapBloom", "PIMapShadow", "PIMapFog", "PIMapStateMachine",
    "PIMapBehaviour", "PIMapEntity", "PIMapScriptBehaviour", "PIMapSound3DNode",
    "PIMapSound2DBehaviour", "PIMapSharedCharacterServer", "PIMapObjectEmitter",
    "PIMapSpecialFXTrigger", "PIMapParticleEmitter", "PIMapParticleAnimation", "PIMapShape",
    "PIMapObject", "PIMapShapePlane", "PIMapDecalProjector", "PIMapOCharRef", "PIMapTexture",
    "PIMapMaterial", "PIMapSuperMaterial", "PIMapObjLOD", "PIMapAniPlayer",
    "PIMapAttributeSetterRandomFloat", "PIMapAttributeSetterRandomString",
    "PIMapAttributeSetterFloat", "PIMapAttributeSetterInt", "PIMapReplayPlayer",
    "PIMapRadialField", "PIMapCylinderField", "PIMapMotionPath", "PIMapBlendShapeDNode",
    "PIMapDynamic", "PIMapEffectBehaviour", "PIMapWarpEffectBehaviour", "PIMapCamera",
    "PIMapCameraBlender", "PIMapLight", "PIMapAmbientLight", "PIMapDirectionalLight",
    "PIMapPointLight", "PIMapLightAniHelper", "PIMapSpotLight", "PIMapGlow", "PIMapObjSwitch",
};
// The byte size of the array divided by that of one pointer gives the count, for example 376 / 8 =
// 47 with 8-byte pointers. The maps have their own number because they form a separate list:
// adding one changes this 47 and leaves the 209 above alone. As above, the check sees a changed
// length but not a changed order.
static_assert(sizeof(kEngineImportMapTypeNames) / sizeof(kEngineImportMapTypeNames[0]) == 47);
