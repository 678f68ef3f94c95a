/*
 * Holds the sectors, materials, clumps, lights and cameras of a world, streams the sectors and
 * materials, and draws the sectors the current camera sees. Reading loads the sectors first and
 * the materials after them, then matches each sector's triangles to the world materials, joins the
 * sector boxes into the world box and builds an octree from the result. Rendering needs that
 * octree: it culls against the camera and passes each visible sector to a replaceable callback.
 * The octree items point at sectors, so the octree is taken down before the sectors are released.
 */
#include "render/rw/RpWorld.h"

#include <new>

#include "core/PMatrix.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpLight.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RwStream.h"
#include "render/rw/TxLevelOctreeSceneManager.h"

namespace {

RwBBox Union(const RwBBox& a, const RwBBox& b) {
  RwBBox out;
  out.upper = PVec3{a.upper.x > b.upper.x ? a.upper.x : b.upper.x,
                    a.upper.y > b.upper.y ? a.upper.y : b.upper.y,
                    a.upper.z > b.upper.z ? a.upper.z : b.upper.z};
  out.lower = PVec3{a.lower.x < b.lower.x ? a.lower.x : b.lower.x,
                    a.lower.y < b.lower.y ? a.lower.y : b.lower.y,
                    a.lower.z < b.lower.z ? a.lower.z : b.lower.z};
  return out;
}

// The material word of a triangle in a world-sector geometry (never skinned: the whole word).
int MaterialOf(const RpGeometry* geometry, int triangle) {
  const uint16_t word = geometry->GetTriangles()[triangle].matIndex;
  // In a skinned geometry the high byte is the skin subset, so 0x0203 means material 3; otherwise
  // the same word means material 515.
  return (geometry->GetFlags() & kGeometrySkinned) != 0 ? (word & 0xFF) : word;
}

// Appends world material m to the geometry for every triangle whose m is not listed yet. A
// triangle naming a material the world does not have gives its index through bad (and is
// skipped); -1 when all are known.
void CompleteMaterials(RpGeometry* geometry, const PPArray<RpMaterial, 16>& materials, int& bad) {
  bad = -1;
  if (geometry == nullptr || geometry->GetTriangles() == nullptr) {
    return;
  }
  for (int t = 0; t < geometry->GetNumTriangles(); ++t) {
    const int m = MaterialOf(geometry, t);
    // The word is unsigned, so only the upper bound needs a check.
    if (m >= materials.GetCount()) {
      if (bad < 0) {
        bad = t;
      }
      continue;
    }
    // The lookup keeps a material from being added once per triangle, and lets the function run
    // again on a completed geometry without adding anything.
    if (geometry->FindMaterialByWorldIndex(m) == nullptr) {
      geometry->AddMaterial(materials[m], m);
    }
  }
}

// Reads count records of new objects into list, each appended with its reference.
template <typename T>
bool ReadCounted(RwStream* stream, PPArray<T, 16>& list, int32_t count, const char* what) {
  for (int32_t i = 0; i < count; ++i) {
    T* object = T::Create();
    const int before = list.GetCount();
    if (object != nullptr) {
      list.Add(object);
      // Drops the reference from Create; the one held by the list remains.
      T::Release(object);
    }
    // An unchanged count covers both failures, no object and no room in the list. The object must
    // not be touched after this, since the release above may have deleted it.
    if (list.GetCount() == before) {
      PString reason;
      reason.Format("no memory for a %s", what);
      stream->SetError(reason.c_str());
      return false;
    }
    // Already listed at this point, so an object whose read fails is released along with the list.
    if (!object->StreamRead(stream)) {
      return false;
    }
  }
  return true;
}

}  // namespace

RpWorld::RpWorld() { SetObjectTypeWord(kObjectType); }

RpWorld::~RpWorld() {
  m_cameras.ReleaseAll();
  m_lights.ReleaseAll();
  m_clumps.ReleaseAll();
  m_materials.ReleaseAll();
  DestroyOctree();
  m_sectors.ReleaseAll();
}

// The caller receives the world with one reference. Without a box, m_box keeps its initial value
// until a read sets it.
RpWorld* RpWorld::Create(const RwBBox* box) {
  auto* world = new (std::nothrow) RpWorld();
  if (world == nullptr) {
    return nullptr;
  }
  world->AddRef();
  if (box != nullptr) {
    world->m_box = *box;
  }
  return world;
}

RpWorld* RpWorld::StreamReadNew(RwStream* stream) {
  RpWorld* world = Create(nullptr);
  if (world == nullptr) {
    stream->SetError("no memory for a world");
    return nullptr;
  }
  if (!world->StreamRead(stream)) {
    // Drops the only reference, and with it the sectors and materials read so far.
    Release(world);
    return nullptr;
  }
  return world;
}

int RpWorld::Release(RpWorld* world) {
  if (world != nullptr) {
    world->RwObject::Release();
  }
  // A fixed result, not the number of references left.
  return 1;
}

void RpWorld::AddWorldSector(RpWorld* world, RpWorldSector* sector) {
  world->m_sectors.Add(sector);
}

void RpWorld::AddMaterial(RpWorld* world, RpMaterial* material) {
  world->m_materials.Add(material);
}

void RpWorld::AddClump(RpWorld* world, RpClump* clump) { world->m_clumps.Add(clump); }

void RpWorld::RemoveClump(RpWorld* world, RpClump* clump) { world->m_clumps.Remove(clump); }

void RpWorld::AddLight(RpWorld* world, RpLight* light) { world->m_lights.Add(light); }

void RpWorld::RemoveLight(RpWorld* world, RpLight* light) { world->m_lights.Remove(light); }

// Links both ways: the camera enters the list and is told its world. RemoveCamera undoes both.
void RpWorld::AddCamera(RpWorld* world, RwCamera* camera) {
  world->m_cameras.Add(camera);
  RwCamera::SetWorld(camera, world);
}

void RpWorld::RemoveCamera(RpWorld* world, RwCamera* camera) {
  const int index = world->m_cameras.IndexOf(camera);
  // A camera that is not in this world's list keeps its own world link.
  if (index < 0) {
    return;
  }
  // The camera's reference on this world may be the last one: the world goes last.
  world->AddRef();
  RwCamera::ClearWorld(camera);
  world->m_cameras.RemoveAt(index);
  Release(world);
}

RpLight* RpWorld::GetLight(const RpWorld* world, int index) {
  return index >= 0 && index < world->m_lights.GetCount()
             ? static_cast<RpLight*>(world->m_lights[index])
             : nullptr;
}

void RpWorld::ForAllLights(RpWorld* world, LightCallback callback, void* data) {
  for (int i = 0; i < world->m_lights.GetCount(); ++i) {
    auto* light = static_cast<RpLight*>(world->m_lights[i]);
    // The callback returns the light it was given to continue; any other value, null included,
    // ends the walk. The material, clump and sector walks follow the same rule.
    if (callback(light, data) != light) {
      return;
    }
  }
}

void RpWorld::EnableLights(RpWorld* world, int on) {
  world->m_lightsOn = on;
  // The list index is the hardware slot, so lights from index kLightSlots on are not switched
  // here.
  for (int i = 0; i < world->m_lights.GetCount() && i < kLightSlots; ++i) {
    RpLight::SetHardwareSlot(static_cast<RpLight*>(world->m_lights[i]), i, on);
  }
}

void RpWorld::Render(RpWorld* world) {
  // Without an octree there is no visible list to draw from, even when sectors are present.
  if (world->m_sectors.GetCount() == 0 || world->m_octree == nullptr) {
    return;
  }
  PMatrix identity;
  MatrixIdentity(identity);
  // No sector transform is applied: sector vertices are taken as world coordinates.
  SetWorldMatrix(identity.m);
  const bool keepLights = (world->m_flags & kFlagKeepLights) != 0;
  if (!keepLights) {
    // Sectors are drawn with the lights off unless the world's flag keeps them; the matching call
    // after the loop turns them on.
    EnableLights(world, 0);
  }
  // Must run before the visible list is read, as it fills that list for the current camera.
  world->m_octree->Cull(RwCamera::GetCurrent());
  const PBaseArray<RpWorldSector, 1>& visible = world->m_octree->GetVisible();
  for (int i = 0; i < visible.GetCount(); ++i) {
    world->m_sectorRender(visible[i]);
  }
  if (!keepLights) {
    EnableLights(world, 1);
  }
}

void RpWorld::ForAllMaterials(RpWorld* world, MaterialCallback callback, void* data) {
  for (int i = 0; i < world->m_materials.GetCount(); ++i) {
    RpMaterial* material = world->m_materials[i];
    if (callback(material, data) != material) {
      return;
    }
  }
}

void RpWorld::ForAllClumps(RpWorld* world, ClumpCallback callback, void* data) {
  for (int i = 0; i < world->m_clumps.GetCount(); ++i) {
    RpClump* clump = world->m_clumps[i];
    if (callback(clump, data) != clump) {
      return;
    }
  }
}

void RpWorld::ForAllWorldSectors(RpWorld* world, SectorCallback callback, void* data) {
  for (int i = 0; i < world->m_sectors.GetCount(); ++i) {
    RpWorldSector* sector = world->m_sectors[i];
    if (callback(sector, data) != sector) {
      return;
    }
  }
}

RpWorldSector* RpWorld::GetWorldSector(const RpWorld* world, int index) {
  return index >= 0 && index < world->m_sectors.GetCount() ? world->m_sectors[index] : nullptr;
}

RpMaterial* RpWorld::GetMaterial(const RpWorld* world, int index) {
  return index >= 0 && index < world->m_materials.GetCount() ? world->m_materials[index] : nullptr;
}

void RpWorld::SetSectorRenderCallback(RpWorld* world, SectorRenderCallback callback) {
  // Null selects the default, because Render calls the pointer without testing it.
  world->m_sectorRender = callback != nullptr ? callback : DefaultSectorRender;
}

void RpWorld::DestroyOctree() {
  if (m_octree != nullptr) {
    // Items go back to the octree that created them, so this has to happen before the octree is
    // released.
    for (TxOctreeItem* item : m_items) {
      m_octree->DestroyItem(item);
    }
    TxLevelOctreeSceneManager::Release(m_octree);
    m_octree = nullptr;
  }
  m_items.Clear();
}

// Uses m_box and the sector list as they stand, so both must be complete first; sectors added
// later get no item until the next build.
void RpWorld::BuildOctree() {
  DestroyOctree();
  m_octree = TxLevelOctreeSceneManager::Create();
  if (m_octree == nullptr) {
    return;
  }
  m_octree->SetBounds(m_box, TxLevelOctreeSceneManager::DepthLimitFor(m_sectors.GetCount(), m_box));
  for (int i = 0; i < m_sectors.GetCount(); ++i) {
    TxOctreeItem* item = m_octree->CreateItem();
    if (item == nullptr) {
      return;
    }
    const int before = m_items.GetCount();
    m_items.Add(item);
    // DestroyOctree finds items only through m_items, so one that could not be recorded there is
    // destroyed at once.
    if (m_items.GetCount() == before) {
      m_octree->DestroyItem(item);
      return;
    }
    item->SetObject(m_sectors[i]);
    item->Update();
  }
}

// Const for the world's own members, yet it can add materials to the sectors' geometries.
// Triangles naming an unknown material are passed over here, while StreamRead refuses them.
void RpWorld::CompleteSectorMaterials() const {
  for (int i = 0; i < m_sectors.GetCount(); ++i) {
    int bad = -1;
    CompleteMaterials(RpWorldSector::GetGeometry(m_sectors[i]), m_materials, bad);
  }
}

int32_t RpWorld::StreamSize() const {
  // 12 bytes for flags, collision word and sector count, 4 for the material count. The sum is kept
  // in 64 bits so that a large world is capped at INT32_MAX instead of wrapping.
  int64_t size = RwObject::StreamSize() + 12 + 4;
  for (int i = 0; i < m_sectors.GetCount(); ++i) {
    size += m_sectors[i]->StreamSize();
  }
  for (int i = 0; i < m_materials.GetCount(); ++i) {
    size += m_materials[i]->StreamSize();
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

bool RpWorld::StreamWrite(RwStream* stream) const {
  if (!RwObject::StreamWrite(stream) || !stream->WriteInt32(static_cast<int32_t>(m_flags)) ||
      !stream->WriteInt32(m_collision)) {
    return false;
  }
  // Runs before the first sector record goes out, so geometries are written with their material
  // lists completed.
  CompleteSectorMaterials();
  if (!stream->WriteInt32(m_sectors.GetCount())) {
    return false;
  }
  for (int i = 0; i < m_sectors.GetCount(); ++i) {
    if (!m_sectors[i]->StreamWrite(stream)) {
      return false;
    }
  }
  if (!stream->WriteInt32(m_materials.GetCount())) {
    return false;
  }
  for (int i = 0; i < m_materials.GetCount(); ++i) {
    if (!m_materials[i]->StreamWrite(stream)) {
      return false;
    }
  }
  return true;
}

// The lists are appended to, not cleared, so this expects a fresh world such as StreamReadNew
// supplies.
bool RpWorld::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  m_flags = static_cast<uint32_t>(stream->ReadInt32());
  m_collision = stream->ReadInt32();
  int32_t sectors = 0;
  // Each sector record holds at least its header and geometry counts.
  if (stream->HasError() || !stream->ReadLength(sectors, 16)) {
    return false;
  }
  if (!ReadCounted(stream, m_sectors, sectors, "world sector")) {
    return false;
  }
  for (RpWorldSector* sector : m_sectors) {
    RpGeometry* geometry = RpWorldSector::GetGeometry(sector);
    // Added to the flags that came with the record, which stay set.
    geometry->SetFlags(geometry->GetFlags() | kGeometryWorldSector);
  }
  int32_t materials = 0;
  // Requires at least 4 bytes left per material, so an absurd count is refused before any object
  // is created.
  if (!stream->ReadLength(materials, 4) ||
      !ReadCounted(stream, m_materials, materials, "material")) {
    return false;
  }
  // Materials follow the sectors in the stream, so triangles can be matched to them only now.
  for (int i = 0; i < m_sectors.GetCount(); ++i) {
    RpWorldSector* sector = m_sectors[i];
    RpGeometry* geometry = RpWorldSector::GetGeometry(sector);
    int bad = -1;
    CompleteMaterials(geometry, m_materials, bad);
    if (bad >= 0) {
      PString reason;
      reason.Format("world sector %d: triangle %d names material %d of %d", i, bad,
                    MaterialOf(geometry, bad), m_materials.GetCount());
      stream->SetError(reason.c_str());
      return false;
    }
    if (m_collision != 0) {
      geometry->BuildCollisionTree();
    }
    const RwBBox& box = RpWorldSector::GetBoundingBox(static_cast<const RpWorldSector*>(sector));
    // The first sector's box replaces whatever m_box held, so an earlier box cannot widen the
    // result; later ones extend it. Sectors spanning x 0 to 10 and 5 to 20 give 0 to 20. With no
    // sectors the box is unchanged.
    m_box = i == 0 ? box : Union(m_box, box);
  }
  // Comes after the loop because the octree's bounds and depth limit are taken from the finished
  // box.
  BuildOctree();
  return true;
}
