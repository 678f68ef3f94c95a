/*
 * Checks light nodes at three places: the raw float record of the Rw light, the light list of a
 * level, and two fakes installed as the world and shadow-map services. Both fakes write to one
 * recorder, which the fixture makes anew for each test along with fresh type registrations. A test
 * uses setters or builds a small scene, runs the lifecycle calls, then reads the results at those
 * places. The record can be read only once the Rw light exists, and nodes that use a level are
 * cleaned up before the level is deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/PNodeFactory.h"
#include "fakes/ScopedInstall.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RpLight.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/NodeRecord.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// Radians per degree, pi / 180, because std::cos takes radians: 30 degrees becomes about 0.5236.
constexpr float kDegrees = 0.017453292f;

// Records what joins and leaves worlds, the shadow-map target made and its light list.
class RecordingLightNeighbours : public ILightWorlds {
 public:
  void AddLight(PNode*, PLight* light) override { worldLights.push_back(light); }
  // std::erase drops every entry equal to the light, so one call undoes any number of adds. The
  // shadow side below removes a single entry instead.
  void RemoveLight(PNode*, PLight* light) override { std::erase(worldLights, light); }
  PNode* GetTarget() { return target; }
  // Every call hands out the same node and only the name is kept, so tests count targets by the
  // size of created.
  PNode* CreateTarget(const char* name) {
    created.push_back(name);
    target = &targetNode;
    return target;
  }
  bool FindLight(PLight* light) {
    return std::find(shadowLights.begin(), shadowLights.end(), light) != shadowLights.end();
  }

  std::vector<PLight*> worldLights;
  std::vector<PLight*> shadowLights;
  std::vector<std::string> created;
  PNode targetNode;
  // Null until CreateTarget runs, which is how GetTarget reports that no target exists yet. It
  // then points at targetNode in this same object.
  PNode* target = nullptr;
};

// The shadow side under its own names (the two interfaces share AddLight / RemoveLight).
class ShadowSide : public IShadowMapTargets {
 public:
  explicit ShadowSide(RecordingLightNeighbours& r) : m_r(r) {}
  PNode* GetTarget() override { return m_r.GetTarget(); }
  PNode* CreateTarget(const char* name, PDNode*) override { return m_r.CreateTarget(name); }
  bool FindLight(PNode*, PLight* light) override { return m_r.FindLight(light); }
  // Appends without looking for the light first, so a double add by the code under test shows up
  // as a size of 2.
  void AddLight(PNode*, PLight* light) override { m_r.shadowLights.push_back(light); }
  void RemoveLight(PNode*, PLight* light) override {
    auto it = std::find(m_r.shadowLights.begin(), m_r.shadowLights.end(), light);
    if (it != m_r.shadowLights.end()) {
      m_r.shadowLights.erase(it);
    }
  }

 private:
  RecordingLightNeighbours& m_r;
};

class PLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory is shared by all tests, so it is reset before the names and types are registered
    // again.
    GetNodeFactory()->Reset();
    RegisterTypeNames();
    RegisterEngineTypes();
  }

  // The order of these members matters: shadows holds a reference to neighbours, and the two
  // installs point at both. Members are destroyed in reverse, so the installs go before the fakes
  // they refer to.
  RecordingLightNeighbours neighbours;
  ShadowSide shadows{neighbours};
  ScopedInstall<ILightWorlds> worldsInstalled{&neighbours};
  ScopedInstall<IShadowMapTargets> shadowsInstalled{&shadows};
};

// Returns a pointer into the live record rather than a copy, so it shows later changes. The light
// needs its Rw light before this is called.
const float* Diffuse(const PLight& light) {
  return RpLight::GetRecord(light.GetRwLight()) + RpLight::kDiffuse;
}
const float* Specular(const PLight& light) {
  return RpLight::GetRecord(light.GetRwLight()) + RpLight::kSpecular;
}

TEST_F(PLightTest, ColourTimesIntensityReachesBothRwColours) {
  PPointLight light;
  // The w of 0.3 is not kept: the colour reads back with w at 1.
  light.SetColor(PVec4{1.0f, 0.5f, 0.0f, 0.3f});
  light.SetIntensity(2.0f);
  EXPECT_FLOAT_EQ(light.GetColor().w, 1.0f);
  light.CreateRwLight();  // changes made before it exist are applied now
  ASSERT_NE(light.GetRwLight(), nullptr);
  // Each channel is colour times intensity: 1.0 x 2 = 2, 0.5 x 2 = 1 and 0 x 2 = 0. The fourth
  // float is 2 + 1 + 0 = 3 and has nothing to do with alpha.
  EXPECT_FLOAT_EQ(Diffuse(light)[0], 2.0f);
  EXPECT_FLOAT_EQ(Diffuse(light)[1], 1.0f);
  EXPECT_FLOAT_EQ(Diffuse(light)[2], 0.0f);
  EXPECT_FLOAT_EQ(Diffuse(light)[3], 3.0f);  // the sum
  // Switching diffuse off zeroes that colour alone; specular still holds the scaled values.
  light.SetEmitDiffuse(0);
  EXPECT_FLOAT_EQ(Diffuse(light)[0], 0.0f);
  EXPECT_FLOAT_EQ(Specular(light)[0], 2.0f);
  EXPECT_FLOAT_EQ(Specular(light)[1], 1.0f);
  light.DisableRwLight();
  EXPECT_EQ(RpLight::GetFlags(light.GetRwLight()), 0);
  // Set while the Rw light is disabled, the change must still be in the record once the light is
  // enabled again.
  light.SetEmitDiffuse(1);
  light.EnableRwLight();
  EXPECT_EQ(RpLight::GetFlags(light.GetRwLight()), 3);
  EXPECT_FLOAT_EQ(Diffuse(light)[0], 2.0f);
}

TEST_F(PLightTest, SpotConesAndPointDecay) {
  PSpotLight spot;
  spot.CreateRwLight();
  // The pointer is fetched once and read again after the setters, so this also relies on the
  // record staying where it is.
  const float* record = RpLight::GetRecord(spot.GetRwLight());
  // 0.9238795 is the cosine of 22.5 degrees, half of a 45 degree cone. Both cones agree because a
  // new spot has no penumbra.
  EXPECT_NEAR(record[RpLight::kInnerCone], 0.9238795f, 1e-6f);
  EXPECT_NEAR(record[RpLight::kOuterCone], 0.9238795f, 1e-6f);
  spot.SetConeAngle(60.0f);
  spot.SetPenumbraAngle(10.0f);
  // The record holds cosines of half angles: 60 / 2 = 30 degrees inside, and the penumbra of 10 is
  // added whole to give 40 outside.
  EXPECT_NEAR(record[RpLight::kInnerCone], std::cos(30.0f * kDegrees), 1e-6f);
  EXPECT_NEAR(record[RpLight::kOuterCone], std::cos(40.0f * kDegrees), 1e-6f);

  PPointLight point;
  point.CreateRwLight();
  const float* factors = RpLight::GetRecord(point.GetRwLight()) + RpLight::kFactors;
  point.SetDecayRate(2);
  EXPECT_FLOAT_EQ(factors[1], 200.0f);
  point.SetDecayRate(7);  // stored; the Rw light keeps its attenuation
  EXPECT_EQ(point.GetDecayRate(), 7);
  EXPECT_FLOAT_EQ(factors[1], 200.0f);
}

TEST_F(PLightTest, RecordsRoundTripThroughTheSetters) {
  PSpotLight spot;
  spot.SetIntensity(3.0f);
  spot.SetColor(PVec4{0.25f, 0.5f, 0.75f, 1.0f});
  spot.SetEmitSpecular(0);
  spot.SetConeAngle(70.0f);
  spot.SetDecayRate(4);
  // The spot being written never had an Rw light, so its values must come from the node itself and
  // not from a record.
  PNode* node = ReadRecord(WriteRecord(spot));
  ASSERT_NE(node, nullptr);
  // The type is checked first because the static_cast below does no check of its own.
  ASSERT_TRUE(node->IsOfType(PSpotLight::s_typeId));
  auto* read = static_cast<PSpotLight*>(node);
  ASSERT_NE(read->GetRwLight(), nullptr);  // made before the block was applied
  // Blue is 0.75 x 3 = 2.25. Specular is zero since its emission was switched off before writing.
  EXPECT_FLOAT_EQ(Diffuse(*read)[2], 2.25f);
  EXPECT_FLOAT_EQ(Specular(*read)[2], 0.0f);
  EXPECT_FLOAT_EQ(read->GetConeAngle(), 70.0f);
  EXPECT_EQ(read->GetDecayRate(), 4);
  delete node;
}

TEST_F(PLightTest, VisibilityKeepsTheLevelListAndTheShadowList) {
  PLevel* level = PLevel::Create("lights");
  PGroup group;
  PObject* object = PObject::CreateNamed("lamp");
  group.AddChild(object);
  PPointLight* light = CreatePPointLight("lampShape");
  object->SetShape(light);
  // The whole scene is built before these two calls, which run in this order and leave the light
  // listed and its shadow-map target made.
  group.InitOnce(&group);
  group.PostInitOnce(&group);
  PLevelLight* levelLight = GetLevelLight(level);
  ASSERT_NE(levelLight, nullptr);
  EXPECT_TRUE(levelLight->HasLight(light));
  ASSERT_EQ(neighbours.created.size(), 1u);
  EXPECT_EQ(neighbours.created[0], "lampShape_ShadowMap");

  // Casting shadows while listed puts it in the shadow list once.
  light->SetCastsShadows(1);
  light->SetCastsShadows(1);
  EXPECT_EQ(neighbours.shadowLights.size(), 1u);

  // The object and its light are hidden both, and shown again both further down.
  object->SetVisible(0);
  light->SetVisible(0);
  EXPECT_FALSE(levelLight->HasLight(light));
  EXPECT_TRUE(neighbours.shadowLights.empty());
  light->SetCastsShadows(1);  // not listed: not in the shadow list either
  EXPECT_TRUE(neighbours.shadowLights.empty());
  object->SetVisible(1);
  light->SetVisible(1);
  // Showing a light that is already shown must not list it a second time, hence the count of 1
  // below.
  light->SetVisible(1);
  EXPECT_EQ(levelLight->GetLights().GetCount(), 1);

  // An ambient light never gets a shadow-map target.
  PObject* ambientObject = PObject::CreateNamed("sky");
  group.AddChild(ambientObject);
  PAmbientLight* ambient = CreatePAmbientLight("skyShape");
  ambientObject->SetShape(ambient);
  // Only the new object is initialised, as the rest of the group has already been through it.
  ambientObject->InitOnce(&group);
  EXPECT_EQ(ambient->GetShadowMapTarget(), nullptr);
  // The point light still has its target, so the null above is particular to the ambient light.
  EXPECT_NE(light->GetShadowMapTarget(), nullptr);

  // Cleaning up the group must take its light off the list. This is checked while the level light
  // still exists, before it is released and the level deleted.
  group.FinalCleanup();
  EXPECT_FALSE(levelLight->HasLight(light));
  ReleaseLevelLight(level);
  level->FinalCleanup();
  delete level;
}

TEST_F(PLightTest, LevelWithoutLightsGetsOneListedDefaultLight) {
  PLevelLight levelLight;
  levelLight.CreateDefaultLights();
  // Two lights are made but one is listed: the ambient light is held apart and reached through its
  // own getter.
  ASSERT_EQ(levelLight.GetLights().GetCount(), 1);
  PLight* listed = levelLight.GetLights()[0];
  EXPECT_STREQ(listed->GetName(), "defaultDirLight");
  EXPECT_FLOAT_EQ(listed->GetIntensity(), 1.0f);
  EXPECT_FLOAT_EQ(levelLight.GetDefaultAmbientLight()->GetIntensity(), 0.5f);
  EXPECT_FALSE(levelLight.HasLight(levelLight.GetDefaultAmbientLight()));
  // The ambient light joins the world once, the directional light twice.
  EXPECT_EQ(std::count(neighbours.worldLights.begin(), neighbours.worldLights.end(),
                       levelLight.GetDefaultAmbientLight()),
            1);

  PString dump;
  levelLight.DumpInto(dump);
  // A dump line is the index in the list, a colon, the name and a line break.
  EXPECT_NE(std::string(dump.c_str()).find("0: defaultDirLight\n"), std::string::npos);
  levelLight.FinalCleanup();
  EXPECT_EQ(levelLight.GetLights().GetCount(), 0);

  // A level light with a light of its own gets no defaults.
  PLevelLight lit;
  PPointLight own;
  lit.AddLight(&own);
  lit.CreateDefaultLights();
  EXPECT_EQ(lit.GetDefaultsCreated(), 0);
  // The light lives on the stack, so it is taken off the list before the test ends.
  lit.RemoveLight(&own);
  lit.RemoveLight(&own);  // not listed: nothing changes
  EXPECT_EQ(lit.GetLights().GetCount(), 0);
}

// A character as the light helper sees it: the group is its own character, with that root.
class HelperCharacter : public PGroup {
 public:
  PGroup* GetCharacter() override { return this; }
  PObject* GetCharacterRootObject() override { return root; }
  // Set by the test after the root has been added as a child; null means the character has no root
  // yet.
  PObject* root = nullptr;
};

// The helper finds the level's light named by its light name and the trailing number of the
// character's root, drives it x 3000 and carries it to the root plus its own start position.
TEST_F(PLightTest, AniHelperDrivesAndCarriesTheLightNamedAfterItsCharacter) {
  struct SCase {
    const char* root;
    const char* light;
  };
  // A root without trailing digits counts as -1, so "flash" looks for "bolt-1", while "flash12"
  // looks for "bolt12".
  for (const SCase& c : {SCase{"flash", "bolt-1"}, SCase{"flash12", "bolt12"}}) {
    SCOPED_TRACE(c.root);
    PLevel* level = PLevel::Create("lights");
    PLayer* layer = PLayer::Create("effects");
    level->AddLayerRef("effects")->SetLayer(layer);
    // The plain "bolt" is a decoy: it matches the light name alone and must not be picked in
    // either case.
    for (const char* name : {"bolt", "bolt-1", "bolt12"}) {
      PObject* object = PObject::CreateNamed(name);
      object->CreateFrame();
      object->SetPosition(PVec3{1.0f, 2.0f, 3.0f});
      object->SetShape(CreatePPointLight(name));
      layer->AddChild(object);
    }
    HelperCharacter character;
    PObject* root = PObject::CreateNamed(c.root);
    root->CreateFrame();
    root->SetPosition(PVec3{10.0f, 20.0f, 30.0f});
    character.AddChild(root);
    character.root = root;
    PLightAniHelper* helper = CreatePLightAniHelper("flashLight");
    helper->SetLightName("bolt");
    helper->SetIntensity(0.25f);
    character.AddChild(helper);
    // The search happens here, so the light name, the intensity, the root and the lights of the
    // level must all be in place before this call.
    helper->PreInitOnce(&character);

    EXPECT_STREQ(helper->GetSearchedName(), c.light);
    PLight* light = helper->GetLight();
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->GetName(), c.light);
    EXPECT_FLOAT_EQ(light->GetIntensity(), 0.25f) << "found: the helper's intensity as it is";
    helper->SetIntensity(0.5f);
    // The factor applies from the first change after the light was found: 0.5 x 3000 = 1500.
    EXPECT_FLOAT_EQ(light->GetIntensity(), 1500.0f);
    const PVec3 at = light->GetOwnerObject()->GetPosition();
    // The light started at (1, 2, 3) and the root stands at (10, 20, 30), so the sum is (11, 22,
    // 33).
    EXPECT_FLOAT_EQ(at.x, 11.0f);
    EXPECT_FLOAT_EQ(at.y, 22.0f);
    EXPECT_FLOAT_EQ(at.z, 33.0f);
    // The helper holds a light that belongs to the level, so the character is cleaned up first.
    character.FinalCleanup();
    level->FinalCleanup();
    delete level;
  }

  // No light of that name: the helper keeps its intensity and touches nothing.
  PLevel* level = PLevel::Create("dark");
  HelperCharacter character;
  PObject* root = PObject::CreateNamed("flash3");
  character.AddChild(root);
  character.root = root;
  PLightAniHelper* helper = CreatePLightAniHelper("flashLight");
  helper->SetLightName("bolt");
  character.AddChild(helper);
  helper->PreInitOnce(&character);
  EXPECT_EQ(helper->GetLight(), nullptr);
  // With no light to drive, the value stays on the helper unscaled.
  helper->SetIntensity(0.75f);
  EXPECT_FLOAT_EQ(helper->GetIntensity(), 0.75f);
  character.FinalCleanup();
  level->FinalCleanup();
  delete level;
}

}  // namespace
