#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PPArray.h"
#include "render/rw/RpQueryShape.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwObject.h"

class RpClump;
class RpLight;
class RpMaterial;
class RwCamera;
class RwShape;
class RpWorldSector;
class TxLevelOctreeSceneManager;
class TxOctreeItem;

// The static level geometry of the Rw layer: world sectors sharing one material list, sorted in
// a loose octree for culling and the collision queries, with the clumps, lights and cameras
// placed in it.
//
// Record after the object header: flags, collision word, sector count and sector records,
// material count and material records.
class RpWorld : public RwObject {
 public:
  using RwObject::Release;
  static constexpr int kObjectType = 7;
  // Flag: the lights keep their state while the world draws.
  static constexpr uint32_t kFlagKeepLights = 0x20;

  using SectorRenderCallback = RpWorldSector* (*)(RpWorldSector* sector);
  using SectorCallback = RpWorldSector* (*)(RpWorldSector* sector, void* data);
  using MaterialCallback = RpMaterial* (*)(RpMaterial* material, void* data);
  using ClumpCallback = RpClump* (*)(RpClump* clump, void* data);
  using LightCallback = RpLight* (*)(RpLight* light, void* data);
  // Lights from this number on are not switched by EnableLights.
  static constexpr int kLightSlots = 8;

  ~RpWorld() override;

  // A new world with that box (the zero box without one), no octree, one reference.
  static RpWorld* Create(const RwBBox* box = nullptr);
  // A new world read from the stream; null (and nothing kept) when the record is refused.
  static RpWorld* StreamReadNew(RwStream* stream);
  // Drops a reference, deleting the world at 0; 1.
  static int Release(RpWorld* world);

  // Appends with a reference; the sector is not entered in the octree.
  static void AddWorldSector(RpWorld* world, RpWorldSector* sector);
  // Appends with a reference; the material joins the world's shared list.
  static void AddMaterial(RpWorld* world, RpMaterial* material);
  static void AddClump(RpWorld* world, RpClump* clump);
  // Removes and releases the first entry equal to clump; nothing when absent.
  static void RemoveClump(RpWorld* world, RpClump* clump);
  static void AddLight(RpWorld* world, RpLight* light);
  static void RemoveLight(RpWorld* world, RpLight* light);
  // The same for cameras; the camera's world becomes this world, or none once removed.
  static void AddCamera(RpWorld* world, RwCamera* camera);
  static void RemoveCamera(RpWorld* world, RwCamera* camera);

  // Each element in list order; the walk stops when the callback returns anything other than
  // the element it was given.
  static void ForAllMaterials(RpWorld* world, MaterialCallback callback, void* data);
  static void ForAllClumps(RpWorld* world, ClumpCallback callback, void* data);
  static void ForAllWorldSectors(RpWorld* world, SectorCallback callback, void* data);
  static void ForAllLights(RpWorld* world, LightCallback callback, void* data);

  // Stores the flag and switches light i into hardware slot i (or out of it), for the first
  // eight lights.
  static void EnableLights(RpWorld* world, int on);
  static int GetLightsOn(const RpWorld* world) { return world->m_lightsOn; }
  static int GetNumLights(const RpWorld* world) { return world->m_lights.GetCount(); }
  static RpLight* GetLight(const RpWorld* world, int index);
  static int GetNumCameras(const RpWorld* world) { return world->m_cameras.GetCount(); }

  // The identity as world matrix, the lights off (unless kFlagKeepLights), the sectors the
  // current camera may see handed to the sector render callback in the order culling found
  // them, the lights on again. Nothing for a world without sectors or octree.
  static void Render(RpWorld* world);

  static uint32_t GetFlags(const RpWorld* world) { return world->m_flags; }
  static void SetFlags(RpWorld* world, uint32_t flags) { world->m_flags = flags; }
  // Sets the collision word to 1.
  static void SetCollision(RpWorld* world) { world->m_collision = 1; }
  static int32_t GetCollision(const RpWorld* world) { return world->m_collision; }
  static int GetNumWorldSectors(const RpWorld* world) { return world->m_sectors.GetCount(); }
  static RpWorldSector* GetWorldSector(const RpWorld* world, int index);
  static int GetNumMaterials(const RpWorld* world) { return world->m_materials.GetCount(); }
  static RpMaterial* GetMaterial(const RpWorld* world, int index);
  static int GetNumClumps(const RpWorld* world) { return world->m_clumps.GetCount(); }
  static const RwBBox& GetBoundingBox(const RpWorld* world) { return world->m_box; }
  static void SetBoundingBox(RpWorld* world, const RwBBox& box) { world->m_box = box; }
  static void SetSectorRenderCallback(RpWorld* world, SectorRenderCallback callback);
  static SectorRenderCallback GetSectorRenderCallback(const RpWorld* world) {
    return world->m_sectorRender;
  }
  // The default sector render callback: returns the sector.
  static RpWorldSector* DefaultSectorRender(RpWorldSector* sector) { return sector; }
  static TxLevelOctreeSceneManager* GetOctree(const RpWorld* world) { return world->m_octree; }

  // Lines, spheres and boxes against the triangles of the sectors the octree finds near the
  // shape; nothing for a world without an octree. Returns the world.
  static RpWorld* ForAllSectorIntersections(RpWorld* world, RpQueryShape* shape,
                                            RpSectorIntersectionCallback callback, void* data);
  // Inside a call back of a sector or atomic query: the index of the triangle it is about in its
  // geometry.
  static int32_t GetQueryTriangle();
  // Inside such a call back: the triangle's corners in the query's space (world space for
  // sectors, the atomic's own space for atomics), in the order its normal follows; false
  // outside every query.
  static bool GetQueryTriangleCorners(PVec3 corners[3]);
  // Boxes only: every atomic of every clump whose bounding sphere reaches the box's bounding
  // sphere, clumps and atomics in list order.
  static void ForAllAtomicsInBox(RpWorld* world, RpQueryShape* shape,
                                 RpAtomicInBoxCallback callback, void* data);

  // Completes every sector geometry's material list from the world materials.
  void CompleteSectorMaterials() const;

  bool StreamWrite(RwStream* stream) const override;
  // Sectors, materials, material indices and collision trees, then the octree over the sectors.
  // A refused record sets the stream's error and returns false.
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

 private:
  RpWorld();
  void BuildOctree();
  void DestroyOctree();

  int32_t m_lightsOn = 0;
  int32_t m_collision = 0;
  uint32_t m_flags = 0;
  // Lights and cameras as shapes: both are counted through their object base.
  PPArray<RwShape, 16> m_cameras;
  PPArray<RpMaterial, 16> m_materials;
  PPArray<RwShape, 16> m_lights;
  PPArray<RpWorldSector, 16> m_sectors;
  PPArray<RpClump, 16> m_clumps;
  SectorRenderCallback m_sectorRender = DefaultSectorRender;
  RwBBox m_box{};
  TxLevelOctreeSceneManager* m_octree = nullptr;
  // One octree item per sector, made when the octree is built.
  PBaseArray<TxOctreeItem, 16> m_items;
};

// Overlay quads through immediate mode (four strip vertices, flags 25) in the colour R, G, B, A
// (opaque white without one). The square -1 to 1 in x and y at z 0, scaled and then moved by
// the optional vectors, in the current space; 1.
int RwDrawQuad(const std::uint8_t* colour, const PVec2* offset = nullptr,
               const PVec3* scale = nullptr);
// In window pixels at depth 0.999995 under a 2D projection with the identity view: the whole
// window (scaled and moved as above), the whole window, the rectangle between two corners.
// The current camera gets its view and projection back; each returns it, null without one.
RwCamera* RwDrawScreenQuad(const std::uint8_t* colour, const PVec2* offset = nullptr,
                           const PVec3* scale = nullptr);
RwCamera* RwDrawScreenColor(const std::uint8_t* colour);
RwCamera* RwDrawScreenRect(const std::uint8_t* colour, const PVec2& corner0, const PVec2& corner1);
