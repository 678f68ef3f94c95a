#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNode.h"

class PAmbientLight;
class PBoundingBox;
class PCamera;
class PLight;
class RpClump;
class RpWorld;

// The scene node over one RpWorld: the static level geometry read from a world file, with the
// lights, clumps and cameras placed in it. A level has a render world and a collision world
// ("<scene>_C", render mode 2); both are empty worlds of +-1000 until a scene loads. The
// lights, clumps and cameras belong to others; the node holds one reference on its RpWorld.
class PWorld : public PNode {
  PNODE_CLASS(PWorld, PNode)

 public:
  // Half the edge of the empty world's box.
  static constexpr float kEmptyWorldExtent = 1000.0f;

  static PWorld* Create(const char* name) { return CreateNamed(name); }
  // A level's world, initialised: a collision world is flagged so, with render mode 2.
  static PWorld* CreateForLevel(const char* name, bool collision);

  PWorld();
  // The ambient light goes; the RpWorld is released if the clean-up never ran.
  ~PWorld() override;

  // Reads folder + name + ".bwi" (render worlds while binaries are loaded or made) or
  // ".bsx"; true when a world was read, false when the empty world took its place.
  bool Load(const char* folder, const char* name);
  // Gives the node an RpWorld when it has none and sets up the world ambient light (once).
  void Init();
  // Node state 2; the lights leave the RpWorld last first, the ambient light is cleaned up
  // and the RpWorld released.
  void FinalCleanup() override;

  RpWorld* GetRpWorld() const { return m_rpWorld; }
  int GetWorldSectorCount() const;
  // The RpWorld's box (the zero box without one).
  void GetBoundingBox(PBoundingBox& box) const;

  // Appends a light not listed yet; its Rw light joins the RpWorld.
  void AddLight(PLight* light);
  // The first occurrence leaves, order kept.
  void RemoveLight(PLight* light);
  void AddClump(RpClump* clump);
  void RemoveClump(RpClump* clump);
  // The camera's Rw camera joins the RpWorld and the camera learns its world.
  void AddCamera(PCamera* camera);
  void RemoveCamera(PCamera* camera);
  // Listed lights on, the world ambient light off, the RpWorld's lights on; Disable the reverse.
  void EnableLights();
  void DisableLights();
  // Draws nothing; the level's scene pass calls it.
  void Render(PNode* camera) {}

  int GetRenderMode() const { return m_renderMode; }
  void SetRenderMode(int mode) { m_renderMode = mode; }
  int GetLoaded() const { return m_loaded; }
  const char* GetFileName() const { return m_fileName.c_str(); }
  int GetWorldBinary() const { return m_worldBinary; }
  int GetCollision() const { return m_collision; }
  void SetCollision(int flag) { m_collision = flag; }
  PAmbientLight* GetWorldAmbientLight() const { return m_ambient; }
  PBaseArray<PLight>& GetLights() { return m_lights; }
  PBaseArray<RpClump>& GetClumps() { return m_clumps; }
  PBaseArray<PCamera>& GetCameras() { return m_cameras; }

  // The file name Load opens for that folder and name with the current settings.
  PString GetLoadPath(const char* folder, const char* name, bool* binary) const;

 private:
  // Takes over the new RpWorld (one reference), moving the listed lights, clumps and
  // cameras into it.
  void ReplaceRpWorld(RpWorld* world);
  // The listed lights on or off, the world ambient light the other way, the RpWorld's too.
  void SwitchLights(bool on);

  std::int32_t m_renderMode = 0;
  PBaseArray<PLight> m_lights;
  PBaseArray<RpClump> m_clumps;
  PBaseArray<PCamera> m_cameras;
  RpWorld* m_rpWorld = nullptr;
  std::int32_t m_loaded = 0;
  PString m_fileName;
  std::int32_t m_worldBinary = 0;
  std::int32_t m_collision = 0;
  PAmbientLight* m_ambient = nullptr;
};

// An empty RpWorld with the box -1000 to 1000 on every axis; one reference.
RpWorld* CreateEmptyRpWorld();
