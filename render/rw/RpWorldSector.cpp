/*
 * Manages what a world sector owns and moves it to and from a stream. CreateGeometry and
 * StreamRead both install a geometry through SetGeometry, which holds the sector's reference, and
 * then store the vertex and triangle counts in the sector. The vertex and triangle accessors go
 * through the geometry on each call, so they follow a replacement at once. StreamSize, StreamWrite
 * and StreamRead depend on one record layout and have to change together.
 */
#include "render/rw/RpWorldSector.h"

#include <new>

#include "core/PFiniteValues.h"

#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwStream.h"

namespace {

// Both corner helpers move x, y and z as one run of 12 bytes, three 4-byte floats, so PVec3 has to
// keep them adjacent and in that order.
bool WriteCorner(RwStream* stream, const PVec3& corner) {
  return stream->WriteBytes(&corner.x, 12);
}

bool ReadCorner(RwStream* stream, PVec3& corner) { return stream->ReadBytes(&corner.x, 12); }

}  // namespace

RpWorldSector::~RpWorldSector() {
  SetGeometry(nullptr);
  RpUserDataArray::ReleaseChain(m_userData);
  m_userData = nullptr;
}

RpWorldSector* RpWorldSector::Create() {
  auto* sector = new (std::nothrow) RpWorldSector();
  if (sector != nullptr) {
    sector->AddRef();
  }
  return sector;
}

int RpWorldSector::Release(RpWorldSector* sector) {
  if (sector != nullptr) {
    sector->RwObject::Release();
  }
  return 1;
}

// The new geometry gains its reference before the old one loses its own; otherwise, setting the
// geometry already held could delete it in between. Null only lets go of the old one. The stored
// counts are left to the caller.
void RpWorldSector::SetGeometry(RpGeometry* geometry) {
  if (geometry != nullptr) {
    geometry->AddRef();
  }
  if (m_geometry != nullptr) {
    m_geometry->RwObject::Release();
  }
  m_geometry = geometry;
}

bool RpWorldSector::CreateGeometry(RpWorldSector* sector, int32_t numVertices, int32_t numTriangles,
                                   uint32_t flags) {
  RpGeometry* geometry = RpGeometry::Create(numVertices, numTriangles, flags);
  if (geometry == nullptr) {
    return false;
  }
  sector->SetGeometry(geometry);
  // Gives up the reference that came with Create; the one taken by SetGeometry keeps the geometry
  // alive.
  RpGeometry::Release(geometry);
  sector->m_numVertices = numVertices;
  sector->m_numTriangles = numTriangles;
  return true;
}

int RpWorldSector::AddUserDataArray(RpWorldSector* sector, const char* name, int32_t format,
                                    int32_t count) {
  RpUserDataArray* array = RpUserDataArray::Create();
  if (array == nullptr) {
    return -1;
  }
  if (!RpUserDataArray::Init(array, name, format, count)) {
    // Taking and dropping one reference disposes of the array that failed to initialise, which is
    // in no chain yet.
    array->AddRef();
    array->Release();
    return -1;
  }
  return RpUserDataArray::AppendToChain(sector->m_userData, array);
}

RpUserDataArray* RpWorldSector::GetUserDataArray(const RpWorldSector* sector, int index) {
  return RpUserDataArray::ChainAt(sector->m_userData, index);
}

int RpWorldSector::GetUserDataArrayCount(const RpWorldSector* sector) {
  return RpUserDataArray::ChainCount(sector->m_userData);
}

float* RpWorldSector::GetVertices(const RpWorldSector* sector) {
  RpMorphTarget* target =
      sector->m_geometry != nullptr ? sector->m_geometry->GetMorphTarget(0) : nullptr;
  return target != nullptr ? target->GetVertices() : nullptr;
}

RpTriangle* RpWorldSector::GetTriangles(const RpWorldSector* sector) {
  return sector->m_geometry != nullptr ? sector->m_geometry->GetTriangles() : nullptr;
}

int32_t RpWorldSector::GetNumTriangles(const RpWorldSector* sector) {
  return sector->m_geometry != nullptr ? sector->m_geometry->GetNumTriangles() : 0;
}

// Starts both corners at vertex 0 and widens them per axis: (1, 5, 0) and (3, 2, 0) give lower (1,
// 2, 0) and upper (3, 5, 0). Starting from the zero box instead would pull the origin into every
// result.
RwBBox RpWorldSector::CalcBoundingBox(const RpWorldSector* sector) {
  RwBBox box{};
  const float* p = GetVertices(sector);
  const int32_t count = sector->m_geometry != nullptr ? sector->m_geometry->GetNumVertices() : 0;
  if (p == nullptr || count <= 0) {
    return box;
  }
  box.upper = box.lower = PVec3{p[0], p[1], p[2]};
  for (int32_t v = 1; v < count; ++v) {
    const float* q = p + 3 * v;
    box.lower =
        PVec3{q[0] < box.lower.x ? q[0] : box.lower.x, q[1] < box.lower.y ? q[1] : box.lower.y,
              q[2] < box.lower.z ? q[2] : box.lower.z};
    box.upper =
        PVec3{q[0] > box.upper.x ? q[0] : box.upper.x, q[1] > box.upper.y ? q[1] : box.upper.y,
              q[2] > box.upper.z ? q[2] : box.upper.z};
  }
  return box;
}

int32_t RpWorldSector::StreamSize() const {
  // The 4 is the has-user-data word and the 24 the two corners. The sum is kept in 64 bits so that
  // a large total is capped at INT32_MAX instead of wrapping.
  int64_t size = RwObject::StreamSize() + 4 + 24;
  if (m_geometry != nullptr) {
    size += m_geometry->StreamSize();
  } else {
    RpGeometry empty;
    size += empty.StreamSize();
  }
  if (m_userData != nullptr) {
    size += m_userData->StreamSize();
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

bool RpWorldSector::StreamWrite(RwStream* stream) const {
  if (!RwObject::StreamWrite(stream)) {
    return false;
  }
  // The record always holds a geometry: a sector without one writes an empty geometry.
  bool ok = false;
  if (m_geometry != nullptr) {
    ok = m_geometry->StreamWrite(stream);
  } else {
    RpGeometry empty;
    ok = empty.StreamWrite(stream);
  }
  if (!ok || !stream->WriteInt32(m_userData != nullptr ? 1 : 0) ||
      (m_userData != nullptr && !m_userData->StreamWrite(stream))) {
    return false;
  }
  // Refreshes the stored box too, which a const method can do because m_box is mutable.
  m_box = CalcBoundingBox(this);
  return WriteCorner(stream, m_box.lower) && WriteCorner(stream, m_box.upper);
}

bool RpWorldSector::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  RpGeometry* geometry = RpGeometry::Create(0, 0, 0);
  if (geometry == nullptr) {
    stream->SetError("no memory for a world-sector geometry");
    return false;
  }
  // The sector holds the geometry before it is read, so the pointer stays valid after the Release
  // below and a failed read needs no cleanup here.
  SetGeometry(geometry);
  RpGeometry::Release(geometry);
  if (!geometry->StreamRead(stream)) {
    return false;
  }
  m_numTriangles = geometry->GetNumTriangles();
  m_numVertices = geometry->GetNumVertices();
  if (!RpUserDataArray::StreamReadOptionalChain(stream, m_userData)) {
    return false;
  }
  // Read into a local first, so a record that ends inside the corners leaves m_box as it was.
  RwBBox box;
  if (!ReadCorner(stream, box.lower) || !ReadCorner(stream, box.upper)) {
    return false;
  }
  // A box that is not finite gives way to the one around the sector's vertices.
  const float corners[6] = {box.lower.x, box.lower.y, box.lower.z,
                            box.upper.x, box.upper.y, box.upper.z};
  m_box = FiniteOrRefused(stream->LogName(), "sector bounding box", corners, 6)
              ? box
              : CalcBoundingBox(this);
  return true;
}
