#pragma once
#include <cstdint>

#include "render/rw/RwCore.h"
#include "render/rw/RwObject.h"

class RpGeometry;
class RpUserDataArray;
struct RpTriangle;

// A piece of a world's static geometry: its own geometry, an optional chain of user-data arrays
// and the box around its vertices, by which the world octree sorts it.
//
// Record after the object header: the geometry record, has-user-data (0 or 1), [the user-data
// chain], lower corner, upper corner (3 floats each).
class RpWorldSector : public RwObject {
 public:
  using RwObject::Release;

  RpWorldSector() = default;
  ~RpWorldSector() override;

  // A new sector with one reference; null without memory.
  static RpWorldSector* Create();
  static int Release(RpWorldSector* sector);

  // A new geometry of those counts and flags replaces the sector's (counted) and the counts are
  // stored. False (the old geometry kept) when the geometry cannot be made.
  static bool CreateGeometry(RpWorldSector* sector, int32_t numVertices, int32_t numTriangles,
                             uint32_t flags);
  // A new array appended at the end of the chain; its index, -1 when it cannot be made.
  static int AddUserDataArray(RpWorldSector* sector, const char* name, int32_t format,
                              int32_t count);
  // Null beyond the end of the chain.
  static RpUserDataArray* GetUserDataArray(const RpWorldSector* sector, int index);
  static int GetUserDataArrayCount(const RpWorldSector* sector);

  static RpGeometry* GetGeometry(const RpWorldSector* sector) { return sector->m_geometry; }
  // Starts loading the sector's geometry link into the cache, for a query that reads it soon.
  static void PrefetchGeometry(const RpWorldSector* sector) {
    __builtin_prefetch(&sector->m_geometry);
  }
  // Morph target 0's positions, the triangles and their count through the geometry; null and 0
  // without one.
  static float* GetVertices(const RpWorldSector* sector);
  static RpTriangle* GetTriangles(const RpWorldSector* sector);
  static int32_t GetNumTriangles(const RpWorldSector* sector);
  static int32_t GetNumVertices(const RpWorldSector* sector) { return sector->m_numVertices; }
  static RwBBox* GetBoundingBox(RpWorldSector* sector) { return &sector->m_box; }
  static const RwBBox& GetBoundingBox(const RpWorldSector* sector) { return sector->m_box; }

  // The box around morph target 0's positions; a sector without vertices gets the zero box.
  static RwBBox CalcBoundingBox(const RpWorldSector* sector);

  // The box is recomputed from the vertices before it is written.
  bool StreamWrite(RwStream* stream) const override;
  // A refused record (geometry, chain, or a short box) sets the stream's error and returns
  // false; what was read so far stays.
  bool StreamRead(RwStream* stream) override;
  int32_t StreamSize() const override;

 private:
  void SetGeometry(RpGeometry* geometry);

  int32_t m_numVertices = 0;
  int32_t m_numTriangles = 0;
  [[maybe_unused]] int32_t m_reserved = 0;
  RpUserDataArray* m_userData = nullptr;
  RpGeometry* m_geometry = nullptr;
  mutable RwBBox m_box{};
};
