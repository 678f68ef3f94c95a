/*
 * Casts a segment against the level's collision world and against the atomics of char refs, and
 * gathers the char refs that lie near a query. The queries share a working record, PCollisionHit,
 * whose t is the fraction of the way from the first point to the second. The intersection
 * callbacks lower t, and a later query given the same record has to beat it, so a series must keep
 * the same two points and pass the record along. An atomic's normal arrives in local space and is
 * turned to world space once the hit is accepted. CollectGroup fills a list that RayCastCharRefs
 * and RayCastGroup can walk.
 */
#include "scene/query/PCollisionMaster.h"

#include "engine/PObjEnumerator.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpQueryShape.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/curves/PLevelCurves.h"
#include "scene/query/PCollGroup.h"
#include "scene/query/PCollisionCharRefs.h"
#include "scene/query/PLevelOctreeSceneManager.h"

namespace {

// Keeps the strictly nearer hit and lets the query go on.
void* NearestHitCallback(RpQueryShape* shape, RpWorldSector* sector, const PVec3* normal, float t,
                         void* data) {
  PCollisionHit& hit = *static_cast<PCollisionHit*>(data);
  // The comparison is strict: of two hits at the same t the first one reported stays, and a record
  // that enters at 0.4 is not changed by a hit at 0.6.
  if (hit.t > t) {
    hit.t = t;
    hit.normal = *normal;
    hit.triangleIndex = RpWorld::GetQueryTriangle();
    // The sector doubles as the sign of success, since RayCastRpWorld reads a null sector after
    // the query as a miss.
    hit.sector = sector;
  }
  return shape;
}

// Keeps the strictly nearer atomic hit (its local normal); the hit names no sector then.
void* NearestAtomicHitCallback(RpQueryShape* shape, const PVec3* normal, float t, void* data) {
  PCollisionHit& hit = *static_cast<PCollisionHit*>(data);
  if (hit.t > t) {
    hit.t = t;
    // hit.normal still holds its earlier value after this; TakeObjectHit has to run before the
    // record's world normal is used.
    hit.localNormal = *normal;
    hit.triangleIndex = RpWorld::GetQueryTriangle();
    hit.sector = nullptr;
  }
  return shape;
}

// The object's atomic when the object is visible, its world box meets the segment's box and
// its shape is shown; else null.
RpAtomic* TestableAtomic(PObject* object, const PBoundingBox& segmentBox) {
  // The null test guards the calls after it, and the box test comes last, so hidden objects are
  // not asked for their box.
  if (object == nullptr || object->GetVisible() == 0 ||
      !object->GetWorldBoundingBox()->Intersects(segmentBox)) {
    return nullptr;
  }
  PShape* shape = object->GetShape();
  if (shape == nullptr || shape->GetVisible() == 0) {
    return nullptr;
  }
  return shape->GetAtomic();
}

// The segment against one atomic; true when the record's t changed.
bool CastAtAtomic(RpAtomic* atomic, const PVec3& from, const PVec3& to, PCollisionHit& hit) {
  // The callback writes to the record just when it lowers t, so comparing t is enough, and a false
  // result means the record is untouched.
  const float before = hit.t;
  RpQueryShape segment = RpQueryShape::Line(from, to);
  RpAtomic::ForAllIntersections(atomic, &segment, NearestAtomicHitCallback, &hit);
  return hit.t != before;
}

// The accepted atomic hit of an object: its world matrix and the local normal turned into
// world space.
void TakeObjectHit(PObject* object, PCollisionHit& hit) {
  hit.worldMatrix = object->GetWorldMatrix();
  Vec3TransformVector(hit.normal, hit.localNormal, hit.worldMatrix);
}

void WriteHit(const PVec3& from, const PVec3& to, const PCollisionHit& hit, PVec3& point,
              PVec3& normal) {
  PVec3 d;
  Vec3Sub(d, to, from);
  // From (0,0,0) to (10,0,0) with t at 0.25 the offset is (2.5,0,0), which is then added to the
  // start.
  Vec3Scale(d, d, hit.t);
  Vec3Add(point, from, d);
  normal = hit.normal;
}

// The frame of the char-ref casts: visit(char ref, segment box, last hit object) tests the
// objects of every visible char ref that has a character; 1, with the point, normal and hit
// object written, when the record ends nearer than it came in.
template <typename Visit>
int CastOverCharRefs(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                     PCollisionRayInfo& info, PCollisionHit& hit,
                     const PBaseArray<PObject>& charRefs, const Visit& visit) {
  // Kept apart because hit.t moves during the walk; success is judged once, over all char refs
  // together.
  const float entryT = hit.t;
  // A coarse filter: for a diagonal segment the box covers far more than the line, so an object
  // that passes may still be missed by the cast.
  const PBoundingBox segmentBox = BoxAroundPoints(from, to);
  ICollisionCharRefs& characters = CollisionCharRefs();
  PObject* lastHit = nullptr;
  for (PObject* charRef : charRefs) {
    if (charRef != nullptr && characters.HasCharacter(charRef) && charRef->GetVisible() != 0) {
      visit(charRef, segmentBox, lastHit);
    }
  }
  if (!(entryT > hit.t)) {
    return 0;
  }
  WriteHit(from, to, hit, point, normal);
  // The visitor overwrites lastHit on each improvement, so after hits at 0.7 and then 0.4 the
  // object hit at 0.4 is reported.
  info.m_hitObject = lastHit;
  return 1;
}

}  // namespace

PCollisionMaster* GetCollisionMaster() {
  // Built on the first call and shared by all callers, who must not delete it.
  static PCollisionMaster master;
  return &master;
}

int PCollisionMaster::RayCast(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                              PCollisionRayInfo& info) {
  // Reset leaves m_nearestAcrossShapes as the caller set it.
  info.Reset();
  PCollisionHit hit;
  return RayCastWorld(from, to, point, normal, info, hit);
}

int PCollisionMaster::HitsWorld(const PVec3& from, const PVec3& to) {
  PCollisionRayInfo info;
  PVec3 point;
  PVec3 normal;
  return RayCast(from, to, point, normal, info);
}

int PCollisionMaster::RayCastWorld(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                                   PCollisionRayInfo& info, PCollisionHit& hit) {
  return RayCastRpWorld(CollisionWorldSource().GetCollisionRpWorld(), from, to, point, normal, info,
                        hit);
}

int PCollisionMaster::RayCastRpWorld(RpWorld* world, const PVec3& from, const PVec3& to,
                                     PVec3& point, PVec3& normal, PCollisionRayInfo& info,
                                     PCollisionHit& hit) {
  // Only a hit of this query names a sector.
  RpWorldSector* before = hit.sector;
  hit.sector = nullptr;
  if (world != nullptr) {
    RpQueryShape segment = RpQueryShape::Line(from, to);
    RpWorld::ForAllSectorIntersections(world, &segment, NearestHitCallback, &hit);
  }
  if (hit.sector == nullptr) {
    // Nothing nearer was found, so t, normal and triangle still describe the earlier hit and need
    // their sector back.
    hit.sector = before;
    info.m_hitValue = 0;
    return 0;
  }
  if (RpUserDataArray* values = RpWorldSector::GetUserDataArray(hit.sector, 0)) {
    // Guards the lookup by triangle: with 12 integers in the array, indices 0 to 11 are read and
    // 12 is skipped.
    if (hit.triangleIndex >= 0 && hit.triangleIndex < RpUserDataArray::GetCount(values)) {
      info.m_hitValue = RpUserDataArray::GetInt(values, hit.triangleIndex);
    }
  }
  info.m_triangleIndex = hit.triangleIndex;
  WriteHit(from, to, hit, point, normal);
  return 1;
}

PBoundingBox BoxAroundPoints(const PVec3& a, const PVec3& b) {
  PBoundingBox box;
  box.SetPoint(a);
  box.AddPoint(b);
  box.UpdateSphere();
  return box;
}

int PCollisionMaster::RayCastCharRefs(const PVec3& from, const PVec3& to, PVec3& point,
                                      PVec3& normal, PCollisionRayInfo& info, PCollisionHit& hit,
                                      const PBaseArray<PObject>& charRefs) {
  return CastOverCharRefs(
      from, to, point, normal, info, hit, charRefs,
      [&](PObject* charRef, const PBoundingBox& segmentBox, PObject*& lastHit) {
        PObjEnumeratorOf<PObject> walk;
        ICollisionCharRefs& characters = CollisionCharRefs();
        // A substitute replaces the whole tree under the char ref's root object; the two are not
        // both walked.
        PObject* custom = characters.GetCustomCollisionObject(charRef);
        walk.Start(custom != nullptr ? custom : characters.GetRootObject(charRef));
        while (PObject* object = walk.NextNode()) {
          RpAtomic* atomic = TestableAtomic(object, segmentBox);
          if (atomic == nullptr) {
            continue;
          }
          // At 0 a shape is not measured against the ones before it, so a shape behind an already
          // hit one is still added to m_hitObjects.
          if (info.m_nearestAcrossShapes == 0) {
            hit.t = PCollisionHit::kNoHit;
          }
          const uint32_t flags = RpAtomic::GetFlags(atomic);
          // The bit lets the cast see an atomic that normally has it clear. The saved flag word is
          // written back right after, so a bit that was already set stays set.
          RpAtomic::SetFlags(atomic, flags | RpAtomic::kFlagCollision);
          const bool improved = CastAtAtomic(atomic, from, to, hit);
          RpAtomic::SetFlags(atomic, flags);
          if (improved) {
            // With the flag non-zero this list depends on the walking order: hits at 0.7 then 0.4
            // add both objects, 0.4 then 0.7 just the first.
            info.m_hitObjects.Add(object);
            lastHit = object;
            TakeObjectHit(object, hit);
            info.m_triangleIndex = hit.triangleIndex;
          }
        }
      });
}

int PCollisionMaster::RayCastGroup(const PVec3& from, const PVec3& to, PVec3& point, PVec3& normal,
                                   PCollisionRayInfo& info, PCollisionHit& hit,
                                   const PBaseArray<PObject>& charRefs, int collisionCode) {
  return CastOverCharRefs(
      from, to, point, normal, info, hit, charRefs,
      [&](PObject* charRef, const PBoundingBox& segmentBox, PObject*& lastHit) {
        ICollisionCharRefs& characters = CollisionCharRefs();
        // The full-instance variant shows before the objects are read.
        characters.GetCustomCollisionObject(charRef);
        const int count = characters.GetObjectCount(charRef);
        for (int i = 0; i < count; ++i) {
          PObject* object = characters.GetObject(charRef, i);
          RpAtomic* atomic = TestableAtomic(object, segmentBox);
          if (atomic == nullptr) {
            continue;
          }
          // The whole record is copied, because the callback overwrites t, the local normal, the
          // triangle and the sector before the char ref can be asked.
          const PCollisionHit before = hit;
          if (!CastAtAtomic(atomic, from, to, hit)) {
            continue;
          }
          if (characters.AcceptsCollision(charRef, collisionCode, object) == 0) {
            // Without this, a refused hit at 0.3 would hide an acceptable one at 0.6 behind it.
            hit = before;
            continue;
          }
          lastHit = object;
          TakeObjectHit(object, hit);
          // A world cast earlier in the series may have left its value here, which does not belong
          // to an object's hit.
          info.m_hitValue = 0;
          info.m_triangleIndex = hit.triangleIndex;
        }
      });
}

const PBaseArray<PObject>& PCollisionMaster::CollectGroup(PCollGroup& group, int withCurves) {
  group.ClearLists();
  if (withCurves != 0) {
    CurrentLevelCurves().GatherInBox(group);
  }
  // One list for the whole run, emptied before each query.
  static PBaseArray<PSceneManagerEntry> s_entries;
  s_entries.Clear();
  if (PLevelOctreeSceneManager* octree = CollisionWorldSource().GetLevelOctree()) {
    octree->QueryBox(group.GetQueryBox(), s_entries, nullptr);
  }
  ICollisionCharRefs& characters = CollisionCharRefs();
  for (PSceneManagerEntry* entry : s_entries) {
    PObject* charRef = entry->GetObject();
    // The flag marks char refs already in the list, so one reached through two entries is added
    // once without a search. This relies on the flags being 0 when the run starts.
    if (charRef == nullptr || characters.GetGatheredFlag(charRef) != 0) {
      continue;
    }
    // One shared bit is enough: user flags 6 pass a mask of 4, while a mask of 0 lets nothing
    // through.
    if ((characters.GetCharRefUserFlags(charRef) & group.GetMask()) != 0 &&
        charRef->GetVisible() != 0) {
      group.AddCharRef(charRef);
      characters.SetGatheredFlag(charRef, 1);
    }
  }
  // The flags live with the char refs, not with the group; left at 1, they would make the next run
  // skip these char refs.
  for (PObject* charRef : group.GetAllCharRefs()) {
    characters.SetGatheredFlag(charRef, 0);
  }
  return group.GetAllCharRefs();
}
