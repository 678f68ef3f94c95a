#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNode.h"

class PAmbientLight;
class PDirectionalLight;
class PLevel;
class PLight;
class PObject;

// The list of the lights that currently light a level, kept in step with the level's render
// world, and the two default lights that stand in when a level brings no lights: an
// ambient light of intensity 0.5 in the world only, and a listed directional light on an
// object of its own turned 0.4 radians about X. Named "LevelLights". Main thread only.
class PLevelLight : public PNode {
  PNODE_CLASS(PLevelLight, PNode)

 public:
  PLevelLight();
  // The default lights and their object go with it.
  ~PLevelLight() override;
  // The defaults' clean-up, then every listed light leaves the world and the list, last first.
  void FinalCleanup() override;
  // The node's line, then "%d: %s\n" per listed light.
  const char* DumpInto(PString& text) override;

  void SetLevel(PLevel* level) { m_level = level; }
  PLevel* GetLevel() const { return m_level; }
  // Appends (no duplicate test) and adds the light to the current level's world.
  void AddLight(PLight* light);
  // The first equal entry leaves; with a level current, the light leaves this level's world.
  void RemoveLight(PLight* light);
  bool HasLight(const PLight* light) const { return m_lights.IndexOf(light) >= 0; }
  // Only while the list is empty.
  void CreateDefaultLights();
  int GetDefaultsCreated() const { return m_defaultsCreated; }
  PAmbientLight* GetDefaultAmbientLight() const { return m_defaultAmbient; }
  PDirectionalLight* GetDefaultDirectionalLight() const { return m_defaultDirectional; }
  void EnableAll();
  void DisableAll();
  void PrintDump();
  PBaseArray<PLight>& GetLights() { return m_lights; }

 private:
  PBaseArray<PLight> m_lights;
  std::int32_t m_defaultsCreated = 0;
  PAmbientLight* m_defaultAmbient = nullptr;
  PDirectionalLight* m_defaultDirectional = nullptr;
  PObject* m_defaultObject = nullptr;
  PLevel* m_level = nullptr;
};

PLevelLight* CreatePLevelLight(const char* name);

// The level light of a level, made on first use; released with ReleaseLevelLight when the
// level cleans up. Null for a null level.
PLevelLight* GetLevelLight(PLevel* level);
// The level light of a level when one was made, else null.
PLevelLight* FindLevelLight(PLevel* level);
void ReleaseLevelLight(PLevel* level);

// A behaviour on a character that finds the light object named by its light name and the
// trailing number of the character object's name, drives that light's intensity (x 3000) and
// carries the light object along with the character's object.
class PLightAniHelper : public PBehaviour {
  PNODE_CLASS(PLightAniHelper, PBehaviour)

 public:
  PLightAniHelper() = default;
  ~PLightAniHelper() override = default;
  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode* group) override;

  void SetIntensity(float intensity);
  float GetIntensity() const { return m_intensity; }
  void SetLightName(const char* name) { m_lightName = name != nullptr ? name : ""; }
  const char* GetLightName() const { return m_lightName.c_str(); }
  PLight* GetLight() const { return m_light; }
  // The name looked up at the last PreInitOnce.
  const char* GetSearchedName() const { return m_searched.c_str(); }

 private:
  PObject* CharacterObject();

  float m_intensity = 1.0f;
  PString m_lightName;
  PLight* m_light = nullptr;
  PVec3 m_basePosition{0.0f, 0.0f, 0.0f};
  PString m_searched;
};

PLightAniHelper* CreatePLightAniHelper(const char* name);
