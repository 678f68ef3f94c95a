// The engine's input maps: which map each node type gets along its type chain, the order in
// which a map writes its own and its base map's attributes, and where each value lands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/PIMap.h"
#include "anim/PValuePtr.h"
#include "anim/maps/PIMapEngine.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PBlendShapeDNode.h"
#include "anim/play/PDynamic.h"
#include "anim/play/PIMapObject.h"
#include "engine/PNodeFactory.h"
#include "engine/typenames/PTypeLists.h"
#include "gfx/PMaterial.h"
#include "gfx/PTexture.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/effects/PObjectEmitter.h"
#include "gfx/particles/PParticleEmitter.h"
#include "gfx/particles/PParticleField.h"
#include "gfx/particles/sim/PParticleEmitData.h"
#include "gfx/queues/PShaderParam.h"
#include "registry/RegisterTypes.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/setters/PAttributeSetterInt.h"

namespace {

// Each test starts from a reset node factory with the full type registration run again. The mapper
// master comes from GetInputMapperMaster() and is not reset here, so registering the creators has
// to be repeatable.
class PIMapEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first so that the registration below fills an emptied factory and no test
    // depends on what an earlier one created.
    GetNodeFactory()->Reset();
    RegisterAllTypes();
  }

  // The factory hands back a raw node, which the returned pointer owns from then on. The cast is
  // unchecked, so T must be the class behind the type name or one of its bases: "PObjLOD" is made
  // as a PObjSwitch further down. EXPECT_NE does not stop the test, so an unknown type comes back
  // as an empty pointer and the caller has to check before using it.
  template <class T = PNode>
  static std::unique_ptr<T> Make(const char* type) {
    PNode* node = GetNodeFactory()->CreateNodeByTypeName(type);
    EXPECT_NE(node, nullptr) << type;
    return std::unique_ptr<T>(static_cast<T*>(node));
  }
};

// Value pointers that note, in one shared list, each time a map reads them.
struct ReadLog {
  // Tags in the order the pointers were read. All pointers of one test share this vector, so the
  // order between different attributes shows, and a second read of the same pointer would show up
  // as an extra entry.
  std::vector<std::string> reads;
};
// Logs in GetFloat, the accessor through which a map is expected to fetch a float, and then
// forwards to the base so that the real value still reaches the target.
struct LoggedFloat : PFloatPtr {
  LoggedFloat(ReadLog& log, const char* tag, float v) : log(log), tag(tag) { SetValue(v); }
  float GetFloat() override {
    log.reads.push_back(tag);
    return PFloatPtr::GetFloat();
  }
  // Held by reference, so the log must be declared before the pointers that write to it and
  // outlive them.
  ReadLog& log;
  const char* tag;
};
// Booleans are logged in GetValueAddress instead, because a map takes them through the address of
// the stored int. The expected lists hold each tag once, so an extra address lookup during Apply
// would fail the test.
struct LoggedBool : PBoolPtr {
  LoggedBool(ReadLog& log, const char* tag, int v) : log(log), tag(tag) { SetValue(v); }
  void* GetValueAddress() override {
    log.reads.push_back(tag);
    return PBoolPtr::GetValueAddress();
  }
  ReadLog& log;
  const char* tag;
};

// Every engine node type with a map gets exactly its own; a class without one gets its
// nearest ancestor's; the physics creator's debris switch wins over the engine's switch.
TEST_F(PIMapEngineTest, EachNodeTypeGetsTheMapOfItsNearestMappedType) {
  struct Case {
    const char* node;
    // nullptr means that neither the type nor an ancestor has a map, and CreateMapFor must then
    // return null.
    const char* map;
  };
  const Case cases[] = {
      {"PShaderParam", "PIMapShaderParam"},
      {"PBloom", "PIMapBloom"},
      {"PShadow", "PIMapShadow"},
      {"PFog", "PIMapFog"},
      {"PStateMachine", "PIMapStateMachine"},
      {"PBehaviour", "PIMapBehaviour"},
      {"PEntity", "PIMapEntity"},
      {"PScriptBehaviour", "PIMapScriptBehaviour"},
      {"PSound3DNode", "PIMapSound3DNode"},
      {"PSound2DBehaviour", "PIMapSound2DBehaviour"},
      {"PSharedCharacterServer", "PIMapSharedCharacterServer"},
      {"PObjectEmitter", "PIMapObjectEmitter"},
      {"PSpecialFXTrigger", "PIMapSpecialFXTrigger"},
      {"PParticleEmitter", "PIMapParticleEmitter"},
      {"PParticleAnimation", "PIMapParticleAnimation"},
      {"PShape", "PIMapShape"},
      {"PObject", "PIMapObject"},
      {"PShapePlane", "PIMapShapePlane"},
      {"PDecalProjector", "PIMapDecalProjector"},
      {"POCharRef", "PIMapOCharRef"},
      {"PTexture", "PIMapTexture"},
      {"PMaterial", "PIMapMaterial"},
      {"PSuperMaterial", "PIMapSuperMaterial"},
      {"PObjLOD", "PIMapObjLOD"},
      {"PAniPlayer", "PIMapAniPlayer"},
      {"PAttributeSetterRandomFloat", "PIMapAttributeSetterRandomFloat"},
      {"PAttributeSetterRandomString", "PIMapAttributeSetterRandomString"},
      {"PAttributeSetterFloat", "PIMapAttributeSetterFloat"},
      {"PAttributeSetterInt", "PIMapAttributeSetterInt"},
      {"PReplayPlayer", "PIMapReplayPlayer"},
      {"PRadialField", "PIMapRadialField"},
      {"PCylinderField", "PIMapCylinderField"},
      {"PMotionPath", "PIMapMotionPath"},
      {"PBlendShapeDNode", "PIMapBlendShapeDNode"},
      {"PDynamic", "PIMapDynamic"},
      {"PEffectBehaviour", "PIMapEffectBehaviour"},
      {"PWarpEffectBehaviour", "PIMapWarpEffectBehaviour"},
      {"PCamera", "PIMapCamera"},
      {"PCameraBlender", "PIMapCameraBlender"},
      {"PLight", "PIMapLight"},
      {"PAmbientLight", "PIMapAmbientLight"},
      {"PDirectionalLight", "PIMapDirectionalLight"},
      {"PPointLight", "PIMapPointLight"},
      {"PLightAniHelper", "PIMapLightAniHelper"},
      {"PSpotLight", "PIMapSpotLight"},
      {"PGlow", "PIMapGlow"},
      {"PObjSwitch", "PIMapObjSwitch"},
      // No map of their own: the nearest ancestor's.
      {"PTransformObject", "PIMapBehaviour"},
      {"PSpecialFXCharServer", "PIMapSharedCharacterServer"},
      {"PMesh", "PIMapShape"},
      {"PReplayEditor", "PIMapReplayPlayer"},
      {"PDebrisSwitch", "PIMapDebrisSwitch"},
      {"PPxFixedJoint", "PIMapPxFixedJoint"},
      // Nothing in the chain has a map.
      {"PGroup", nullptr},
      {"PLevelLight", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    std::unique_ptr<PNode> node = Make(c.node);
    // An ASSERT inside the loop ends the whole test at the first type that cannot be created,
    // since the calls below would dereference a null node.
    ASSERT_NE(node, nullptr);
    // The caller owns the map that CreateMapFor returns.
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(node.get()));
    // The null case has to leave the loop body here, because every check below calls into the map.
    if (c.map == nullptr) {
      EXPECT_EQ(map, nullptr);
      continue;
    }
    ASSERT_NE(map, nullptr);
    // Compares type ids for equality. IsOfType would be too weak here, as it also accepts a map
    // derived from the expected one.
    EXPECT_EQ(map->GetUpperType(), PTypeIdOf(c.map)) << map->GetTypeName();
    EXPECT_EQ(map->GetTarget(), node.get());
    // A fresh map has an empty name and not a null one; EXPECT_STREQ would fail on null.
    EXPECT_STREQ(map->GetName(), "");
  }
  // The physics maps take their bases' names: "Which" of the switch, "Active" of behaviours.
  for (const char* type : {"PDebrisSwitch", "PPxD6Joint"}) {
    std::unique_ptr<PNode> node = Make(type);
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(node.get()));
    ASSERT_NE(map, nullptr);
    // The second letter selects the expected base: 'D' in "PDebrisSwitch" gives PIMapObjSwitch,
    // while 'P' in "PPxD6Joint" gives PIMapBehaviour. A type added to this list has to fit that
    // test.
    EXPECT_TRUE(map->IsOfType(PTypeIdOf(type[1] == 'D' ? "PIMapObjSwitch" : "PIMapBehaviour")));
  }
  // Each creator is registered once, however often registration runs: the engine's, the
  // physics module's and the game module's (the editor's comes with its entry).
  RegisterInputMapCreators();
  // The maps created above show that SetUp already registered the creators, so a registration that
  // merely appended would push the count past 3 here.
  EXPECT_EQ(GetInputMapperMaster()->GetCreatorCount(), 3);
  // PSpotLight has a map in the table above, so a null result from this separate master can only
  // come from its lack of creators.
  PInputMapperMaster empty;
  std::unique_ptr<PNode> light = Make("PSpotLight");
  EXPECT_EQ(empty.CreateMapFor(light.get()), nullptr);
}

// A map writes its own attributes in table order, then its base map's.
TEST_F(PIMapEngineTest, OwnAttributesAreWrittenBeforeTheBaseMapsInTableOrder) {
  {
    ReadLog log;
    std::unique_ptr<PSpotLight> spot = Make<PSpotLight>("PSpotLight");
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(spot.get()));
    LoggedFloat intensity(log, "Intensity", 0.25f), cone(log, "ConeAngle", 30.0f);
    // Bound in the opposite order to the one expected, so the log cannot match by following the
    // order of binding. The pointers are stack objects: the map may use them but must not delete
    // them, and they have to live until Apply has run.
    map->BindAttribute("intensity", &intensity);
    map->BindAttribute("CONEANGLE", &cone);
    map->Apply(0.0f);
    EXPECT_EQ(log.reads, (std::vector<std::string>{"ConeAngle", "Intensity"}));
    EXPECT_FLOAT_EQ(spot->GetConeAngle(), 30.0f);
    EXPECT_FLOAT_EQ(spot->GetIntensity(), 0.25f);
  }
  {
    // "Play" switches the player on, then "Active" has the last word.
    ReadLog log;
    std::unique_ptr<PAniPlayer> player = Make<PAniPlayer>("PAniPlayer");
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(player.get()));
    // The two values contradict each other on purpose. Play = 1 turns the player on and Active = 0
    // turns it off, so the final state tells which was written last; the reverse order would leave
    // the player active.
    LoggedBool play(log, "Play", 1), active(log, "Active", 0);
    map->BindAttribute("Active", &active);
    map->BindAttribute("Play", &play);
    map->Apply(0.0f);
    EXPECT_EQ(log.reads, (std::vector<std::string>{"Play", "Active"}));
    EXPECT_FALSE(player->GetActive());
  }
  {
    // The bloom's stored value first, then UseParams, then Active.
    ReadLog log;
    std::unique_ptr<PBloom> bloom = Make<PBloom>("PBloom");
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(bloom.get()));
    LoggedBool useParams(log, "UseParams", 1), active(log, "Active", 1);
    LoggedFloat intensity(log, "Intensity", 3.5f);
    // Intensity is bound last yet expected first, so here too the log has to follow the map's
    // table.
    map->BindAttribute("UseParams", &useParams);
    map->BindAttribute("Active", &active);
    map->BindAttribute("Intensity", &intensity);
    map->Apply(0.0f);
    EXPECT_EQ(log.reads, (std::vector<std::string>{"Intensity", "UseParams", "Active"}));
    EXPECT_FLOAT_EQ(bloom->m_intensity, 3.5f);
  }
  {
    // Every particle attribute before the shape's.
    ReadLog log;
    std::unique_ptr<PParticleEmitter> emitter = Make<PParticleEmitter>("PParticleEmitter");
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(emitter.get()));
    LoggedBool shadows(log, "CastsShadows", 1);
    LoggedFloat scale(log, "ScaleX", 2.0f), size(log, "Size", 0.5f);
    // Bound in exactly the reverse of the expected order: the shape's two attributes first, the
    // emitter's own Size last.
    map->BindAttribute("CastsShadows", &shadows);
    map->BindAttribute("ScaleX", &scale);
    map->BindAttribute("Size", &size);
    map->Apply(0.0f);
    EXPECT_EQ(log.reads, (std::vector<std::string>{"Size", "ScaleX", "CastsShadows"}));
    // CastsShadows is the last entry expected in the log, so this also shows that the base map's
    // part ran through to its end.
    EXPECT_NE(emitter->GetCastsShadows(), 0);
  }
}

// One bound value per case, by its name in a different letter case, lands where the table
// says: through setters (with their clamps) or stored, colours with alpha 1.
TEST_F(PIMapEngineTest, BoundValuesLandInTheirTargets) {
  struct Case {
    const char* node;
    const char* attribute;
    float value;
    // A std::function and not a plain function pointer, because the particle rows capture
    // emitData.
    std::function<float(PNode&)> read;
    float expected;
  };
  // Three different channels, so that a swapped pair shows: the camera's z must come back as 0.75.
  const PVec3 colour{0.25f, 0.5f, 0.75f};
  // The return type is spelled out as a reference; a deduced one would drop it and return a copy
  // of the emit data. The readers capture this lambda by reference, so it must stay in scope as
  // long as the table.
  auto emitData = [](PNode& n) -> PParticleEmitData& {
    return static_cast<PParticleEmitter&>(n).GetEmitData();
  };
  // Expected differs from value where the target converts it. Start time -0.5 is raised to 0 and
  // end time 1.5 cut to 1. The camera range 3 is read back squared, as 9. "weight3" counts from
  // one and so lands at index 2. For ColorStart the reader adds green and alpha, 0.5 + 1 = 1.5,
  // which checks both in one number.
  const Case cases[] = {
      {"PLight", "range", 12.0f, [](PNode& n) { return static_cast<PLight&>(n).GetRange(); },
       12.0f},
      {"PPointLight", "COLOR", 0.0f, [](PNode& n) { return static_cast<PLight&>(n).GetColor().w; },
       1.0f},
      {"PCamera", "FocalLength", 35.0f,
       [](PNode& n) { return static_cast<PCamera&>(n).GetFocalLength(); }, 35.0f},
      {"PCamera", "backgroundcolor", 0.0f,
       [](PNode& n) { return static_cast<PCamera&>(n).GetBackgroundColor().z; }, 0.75f},
      {"PAniPlayer", "starttime", -0.5f,
       [](PNode& n) { return static_cast<PAniPlayer&>(n).GetStartTime(); }, 0.0f},
      {"PAniPlayer", "EndTime", 1.5f,
       [](PNode& n) { return static_cast<PAniPlayer&>(n).GetEndTime(); }, 1.0f},
      {"PBlendShapeDNode", "weight3", 0.7f,
       [](PNode& n) { return static_cast<PBlendShapeDNode&>(n).GetWeight(2); }, 0.7f},
      {"PDynamic", "anglelimit", 0.3f,
       [](PNode& n) { return static_cast<PDynamic&>(n).GetAngleLimit(); }, 0.3f},
      {"PCylinderField", "AxialForce", 4.0f,
       [](PNode& n) { return static_cast<PCylinderField&>(n).GetAxialForce(); }, 4.0f},
      {"PSpecialFXTrigger", "TriggerByCameraRange", 3.0f,
       [](PNode& n) { return static_cast<PSpecialFXTrigger&>(n).GetTriggerByCameraRangeSquared(); },
       9.0f},
      {"PTexture", "offsetu", 0.125f,
       [](PNode& n) { return static_cast<PTexture&>(n).GetOffsetU(); }, 0.125f},
      {"PParticleEmitter", "size", 2.5f, [&](PNode& n) { return emitData(n).Size; }, 2.5f},
      {"PParticleEmitter", "ColorStart", 0.0f,
       [&](PNode& n) { return emitData(n).ColorStart[1] + emitData(n).ColorStart[3]; }, 1.5f},
      {"PParticleEmitter", "LifeSpan", 4.0f, [&](PNode& n) { return emitData(n).LifeSpan; }, 4.0f},
      {"PFog", "FogColor", 0.0f, [](PNode& n) { return static_cast<PFog&>(n).m_fogColor.w; }, 1.0f},
      {"PShadow", "intensity", 0.8f, [](PNode& n) { return static_cast<PShadow&>(n).m_intensity; },
       0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + "." + c.attribute);
    std::unique_ptr<PNode> node = Make(c.node);
    ASSERT_NE(node, nullptr);
    std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(node.get()));
    ASSERT_NE(map, nullptr);
    PFloatPtr number;
    number.SetValue(c.value);
    PVec3Ptr vector;
    vector.SetValue(colour);
    const bool isColour = std::string(c.attribute).find("olor") != std::string::npos;
    // The cast gives both branches the common type PValuePtr*; without it the two unrelated
    // pointer types would not compile in one conditional.
    map->BindAttribute(c.attribute, isColour ? static_cast<PValuePtr*>(&vector) : &number);
    map->Apply(0.0f);
    // Within one step of an 8-bit colour channel.
    EXPECT_NEAR(c.read(*node), c.expected, 0.004f);
  }
}

// Integer and boolean attributes; names no map of the chain knows, and unbound attributes,
// leave the target alone.
TEST_F(PIMapEngineTest, IntegersAndFlagsAndUnknownNames) {
  std::unique_ptr<PObjSwitch> lod = Make<PObjSwitch>("PObjLOD");
  std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(lod.get()));
  PIntPtr which;
  which.SetValue(1);
  PFloatPtr intensity;
  intensity.SetValue(5.0f);
  PBoolPtr visible;
  visible.SetValue(1);
  map->BindAttribute("Intensity", &intensity);
  map->BindAttribute("which", &which);
  map->BindAttribute("Visible", &visible);
  // Taken before Apply, so the check compares with the node's own starting position and assumes no
  // default.
  const PVec3 before = lod->GetPosition();
  map->Apply(0.0f);
  EXPECT_EQ(lod->GetWhich(), 1);
  EXPECT_EQ(lod->GetPosition().x, before.x) << "the unbound position is left alone";

  std::unique_ptr<PAttributeSetterInt> setter = Make<PAttributeSetterInt>("PAttributeSetterInt");
  std::unique_ptr<PIMap> setterMap(GetInputMapperMaster()->CreateMapFor(setter.get()));
  PIntPtr end;
  end.SetValue(7);
  setterMap->BindAttribute("ENDVALUE", &end);
  setterMap->Apply(0.0f);
  EXPECT_EQ(setter->GetEndValue(), 7);

  std::unique_ptr<PObjectEmitter> emitter = Make<PObjectEmitter>("PObjectEmitter");
  std::unique_ptr<PIMap> emitterMap(GetInputMapperMaster()->CreateMapFor(emitter.get()));
  PIntPtr limit, count;
  limit.SetValue(3);
  // Limit and count get different numbers, so that writing either one to the other's field would
  // show.
  count.SetValue(5);
  emitterMap->BindAttribute("ObjectLimit", &limit);
  emitterMap->BindAttribute("CharCount", &count);
  emitterMap->Apply(0.0f);
  EXPECT_EQ(emitter->GetObjectLimit(), 3);
  EXPECT_EQ(emitter->GetCharCount(), 5);

  // A map whose target is gone writes nothing.
  emitter.reset();
  // Both pointers are still bound, so there are values to write and only the missing target can
  // stop the map. Nothing is asserted: a map that kept using the deleted emitter would touch freed
  // memory.
  emitterMap->Apply(0.0f);
}

// "UseLightMap" is accepted and changes nothing; three stored attributes in one Apply queue
// the material once.
TEST_F(PIMapEngineTest, MaterialChangesQueueTheMaterialOnce) {
  std::unique_ptr<PMaterial> material = Make<PMaterial>("PMaterial");
  std::unique_ptr<PIMap> map(GetInputMapperMaster()->CreateMapFor(material.get()));
  // The list is shared by all materials, and creating this one may already have queued or marked
  // it. Clearing both the list and the material's mark makes the zero checks after the first Apply
  // exact.
  ChangedMaterialList().Clear();
  material->ClearChanged();
  PBoolPtr lightMap;
  lightMap.SetValue(1);
  map->BindAttribute("UseLightMap", &lightMap);
  map->Apply(0.0f);
  EXPECT_EQ(ChangedMaterialList().GetCount(), 0);
  EXPECT_EQ(material->GetChanged(), 0);

  PFloatPtr shininess, fog;
  shininess.SetValue(20.0f);
  fog.SetValue(0.01f);
  PVec3Ptr ambient;
  ambient.SetValue(PVec3{0.1f, 0.2f, 0.3f});
  // UseLightMap stays bound, so the second Apply handles four attributes, of which three are
  // stored.
  map->BindAttribute("Shininess", &shininess);
  map->BindAttribute("FogDensity", &fog);
  map->BindAttribute("Ambient", &ambient);
  map->Apply(0.0f);
  // Counts the entries for this material and not the length of the list, so a duplicate fails
  // while entries of other materials do not matter.
  int listed = 0;
  for (int i = 0; i < ChangedMaterialList().GetCount(); ++i) {
    listed += ChangedMaterialList()[i] == material.get() ? 1 : 0;
  }
  EXPECT_EQ(listed, 1);
  EXPECT_NE(material->GetChanged(), 0);
}

}  // namespace
