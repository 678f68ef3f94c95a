// Contact and trigger reports: after each step the scene compares the touching shape pairs of
// Bullet's manifolds with those of the step before and reports, for the pairs whose filter
// shader asked for it, touch found, touch persists and touch lost; fetchResults hands them to
// the simulation event callback.
#include <algorithm>
#include <cstdint>

#include "platform/px/PxBullet.h"

namespace {

// The shape of the actor a manifold point's part index names (its only shape, or the child of
// its compound).
PxShape* ShapeAt(const PxRigidActor& actor, int index) {
  // A negative or too large index falls back to the first shape, so an actor with shapes yields
  // one for whatever index comes in. With three shapes, index 2 gives the third, while -1 or 3
  // gives the first.
  PxU32 n = actor.getNbShapes();
  if (n == 0) {
    return nullptr;
  }
  PxU32 at = (n == 1 || index < 0 || static_cast<PxU32>(index) >= n) ? 0 : PxU32(index);
  return actor.GetShape(at);
}

bool IsTrigger(const PxShape& shape) {
  return (shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
}

// Two shapes touch once their surfaces come within both contact offsets.
bool PointTouches(const btManifoldPoint& point, const PxShape& a, const PxShape& b) {
  return point.getDistance() <= a.getContactOffset() + b.getContactOffset();
}

// Takes the summed contact offsets ready made, so that the quick path of CollectReports needs no
// shape: it passes the reach stored in the touch.
bool AnyPointWithin(const btPersistentManifold& manifold, float reach) {
  for (int p = 0; p < manifold.getNumContacts(); ++p) {
    if (manifold.getContactPoint(p).getDistance() <= reach) {
      return true;
    }
  }
  return false;
}

// The report pass reads each manifold's point count, and of a manifold with points its bodies
// and first point; what Bullet read of the manifolds in the step is long out of the cache. The
// point count and the bodies lie just before the public counters.
constexpr int kPrefetchAhead = 8;
// The offsets counted back from this member only steer prefetches, so a different layout of the
// manifold would cost speed and leave the results alone.
const char* CountersOf(const btPersistentManifold& manifold) {
  return reinterpret_cast<const char*>(&manifold.m_companionIdA);
}
void PrefetchCount(const btPersistentManifold& manifold) {
  __builtin_prefetch(CountersOf(manifold) - 12);
}
void PrefetchPoints(const btPersistentManifold& manifold) {
  if (manifold.getNumContacts() != 0) {
    __builtin_prefetch(CountersOf(manifold) - 28);
    __builtin_prefetch(&manifold.getContactPoint(0).m_distance1);
  }
}

}  // namespace

// ---- the touch table ----

std::size_t PxSceneImpl::TouchTable::Home(const PairKey& key) const {
  // Multiplies the two addresses by different odd constants and folds high bits down, since the
  // mask keeps just the low ones. The mask needs a slot count that is a power of two, which
  // Reindex provides.
  auto lo = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.lo));
  auto hi = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.hi));
  std::uint64_t h = lo * 0x9E3779B97F4A7C15ull ^ hi * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (m_slots.size() - 1);
}

// Linear probing: returns the slot that holds the key or the empty one where it belongs. A slot
// holds a touch's position plus one, with 0 for empty. The loop ends because Add and Reindex keep
// at least half the slots empty.
std::size_t PxSceneImpl::TouchTable::SlotOf(const PairKey& key) const {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = Home(key);
  while (m_slots[slot] != 0 && !(m_touches[m_slots[slot] - 1].key == key)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

// The check for no touches also covers a table whose slots were not yet made. The position is
// written on a hit alone, and the pointer goes stale once Add grows the vector.
PxSceneImpl::Touch* PxSceneImpl::TouchTable::Find(const PairKey& key, std::size_t& at) {
  if (m_touches.empty()) {
    return nullptr;
  }
  const PxU32 entry = m_slots[SlotOf(key)];
  if (entry == 0) {
    return nullptr;
  }
  at = entry - 1;
  return &m_touches[at];
}

// Slots hold positions, so whatever shifts the touches must end here. The size is the first power
// of two from 64 up that is at least twice the touch count: 100 touches get 256 slots.
void PxSceneImpl::TouchTable::Reindex() {
  std::size_t size = 64;
  while (size < 2 * m_touches.size()) {
    size *= 2;
  }
  m_slots.assign(size, 0);
  for (std::size_t i = 0; i < m_touches.size(); ++i) {
    m_slots[SlotOf(m_touches[i].key)] = static_cast<PxU32>(i + 1);
  }
}

// The key must not be in the table yet. The 33rd touch makes 66 exceed 64 slots and rebuilds the
// index with 128; the very first touch builds it.
PxSceneImpl::Touch& PxSceneImpl::TouchTable::Add(const Touch& touch) {
  m_touches.push_back(touch);
  if (m_touches.size() * 2 > m_slots.size()) {
    Reindex();
  } else {
    m_slots[SlotOf(touch.key)] = static_cast<PxU32>(m_touches.size());
  }
  return m_touches.back();
}

// The order lists old positions, and a touch it leaves out is dropped: with three touches, the
// order 2, 0 keeps the third and the first, in that sequence. Swapping lets both vectors reuse
// their memory.
void PxSceneImpl::TouchTable::Reorder(const std::vector<PxU32>& order) {
  m_spare.clear();
  for (PxU32 index : order) {
    m_spare.push_back(m_touches[index]);
  }
  m_touches.swap(m_spare);
  Reindex();
}

// The touches that stay keep their relative order, which the cursor in CollectReports counts on in
// the next step.
template <typename Drop>
void PxSceneImpl::TouchTable::RemoveIf(Drop drop) {
  auto end = std::remove_if(m_touches.begin(), m_touches.end(), drop);
  if (end != m_touches.end()) {
    m_touches.erase(end, m_touches.end());
    Reindex();
  }
}

// Copies as many points as fit and returns that number: with 5 contacts and room for 4, the first
// 4 are copied.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const {
  if (!userBuffer || !contacts) {
    return 0;
  }
  PxU32 n = std::min(contactCount, bufferSize);
  std::copy(contacts, contacts + n, userBuffer);
  return n;
}

// Appends the pair's points to one list shared by all pairs and notes where they begin. An index
// is kept, not a pointer, because the list may still move as it grows. A lost touch comes with a
// null manifold and so has no points.
void PxSceneImpl::AddContactReport(const Touch& touch, PxU16 events,
                                   const btPersistentManifold* manifold, bool swapped) {
  PendingPair pending;
  pending.header.actors[0] = touch.actors[0];
  pending.header.actors[1] = touch.actors[1];
  pending.pair.shapes[0] = touch.shapes[0];
  pending.pair.shapes[1] = touch.shapes[1];
  pending.pair.events = events;
  pending.firstPoint = m_reportPoints.size();
  if (manifold && (touch.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS)) {
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if (!PointTouches(point, *touch.shapes[0], *touch.shapes[1])) {
        continue;
      }
      // Bullet's normal points from its second body to its first.
      btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
      // The normal and both friction impulses are summed in Bullet's body order, then turned
      // around with the normal if the touch names its actors the other way round.
      btVector3 impulse = point.m_normalWorldOnB * point.m_appliedImpulse +
                          point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                          point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
      if (swapped) {
        impulse = -impulse;
      }
      PxContactPairPoint out;
      out.position = ToPx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
      out.separation = point.getDistance();
      out.normal = ToPx(normal);
      out.impulse = ToPx(impulse);
      m_reportPoints.push_back(out);
      ++pending.pair.contactCount;
    }
  }
  m_reportPairs.push_back(pending);
}

// ForgetShape just queues addresses; they are sorted here for the binary searches and compared
// without reading the shapes behind them.
void PxSceneImpl::DropForgottenTouches() {
  if (m_forgotten.empty()) {
    return;
  }
  std::sort(m_forgotten.begin(), m_forgotten.end());
  m_touches.RemoveIf([this](const Touch& touch) {
    return std::binary_search(m_forgotten.begin(), m_forgotten.end(), touch.key.lo) ||
           std::binary_search(m_forgotten.begin(), m_forgotten.end(), touch.key.hi);
  });
  m_forgotten.clear();
}

// Walks Bullet's manifolds, marking each touch it meets with the number of this step. Touches left
// with an older number are then reported as lost and dropped. RunStep calls this under m_stepLock,
// right after the world has stepped.
void PxSceneImpl::CollectReports() {
  // Before any touch is looked up: a new shape may have the address of one that went.
  DropForgottenTouches();
  ++m_reportStep;
  m_reportPairs.clear();
  m_reportPoints.clear();
  m_reportTriggers.clear();
  // The trigger goes first in the report; if both shapes are triggers, the touch's first shape
  // takes that place.
  auto addTrigger = [this](const Touch& touch, PxU32 status) {
    bool firstIsTrigger = IsTrigger(*touch.shapes[0]);
    m_reportTriggers.push_back({firstIsTrigger ? touch.shapes[0] : touch.shapes[1],
                                firstIsTrigger ? touch.shapes[1] : touch.shapes[0], status});
  };
  auto report = [&](const Touch& touch, PxU16 event, const btPersistentManifold* manifold) {
    if (!(touch.flags & event)) {
      return;
    }
    if (touch.trigger) {
      addTrigger(touch, event);
    } else {
      AddContactReport(touch, event, manifold, touch.swapped);
    }
  };
  const PxU32 stamp = FilterChanges();
  const int count = m_dispatcher->getNumManifolds();
  btPersistentManifold* const* manifolds = m_dispatcher->getInternalManifoldPointer();
  std::size_t cursor = 0;  // the touch the next manifold most likely saw in the step before
  std::size_t missed = 0;  // touches of the step before found by their shapes
  m_seenOrder.clear();
  for (int i = 0; i < count; ++i) {
    // The count is fetched twice as far ahead as the points, because PrefetchPoints has to read
    // it.
    if (i + 2 * kPrefetchAhead < count) {
      PrefetchCount(*manifolds[i + 2 * kPrefetchAhead]);
    }
    if (i + kPrefetchAhead < count) {
      PrefetchPoints(*manifolds[i + kPrefetchAhead]);
    }
    const btPersistentManifold* manifold = manifolds[i];
    const int points = manifold->getNumContacts();
    if (points == 0) {
      continue;
    }
    const btCollisionObject* b0 = manifold->getBody0();
    const btCollisionObject* b1 = manifold->getBody1();
    if (cursor < m_touches.Size()) {
      Touch& touch = m_touches.At(cursor);
      // The same manifold of the same bodies, shapes and filtering: only its points are new.
      if (touch.manifold == manifold && touch.bodies[0] == b0 && touch.bodies[1] == b1 &&
          touch.single && touch.stamp == stamp && touch.step != m_reportStep) {
        // Stepping on even if no point is in reach keeps the cursor in line with the manifolds.
        // Such a touch keeps its old step number and is lost below.
        ++cursor;
        if (AnyPointWithin(*manifold, touch.reach)) {
          touch.step = m_reportStep;
          m_seenOrder.push_back(static_cast<PxU32>(cursor - 1));
          report(touch, PxPairFlag::eNOTIFY_TOUCH_PERSISTS, manifold);
        }
        continue;
      }
    }
    auto* a0 = static_cast<PxRigidActor*>(b0->getUserPointer());
    auto* a1 = static_cast<PxRigidActor*>(b1->getUserPointer());
    if (!a0 || !a1) {
      continue;
    }
    PxShape* s0 = nullptr;
    PxShape* s1 = nullptr;
    // The first touching point picks the shapes for the whole manifold, so a manifold of compounds
    // yields one pair here.
    for (int p = 0; p < points && !s0; ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      PxShape* c0 = ShapeAt(*a0, point.m_index0);
      PxShape* c1 = ShapeAt(*a1, point.m_index1);
      if (c0 && c1 && PointTouches(point, *c0, *c1)) {
        s0 = c0;
        s1 = c1;
      }
    }
    if (!s0) {
      continue;
    }
    // Ordering by address gives a pair the same key whichever body Bullet puts first.
    const PairKey key{std::min<const PxShape*>(s0, s1), std::max<const PxShape*>(s0, s1)};
    std::size_t at = 0;
    Touch* found = m_touches.Find(key, at);
    if (found && found->step == m_reportStep) {
      continue;  // a second manifold of the same shapes
    }
    PxPairFlags flags = 0;
    // The filter is asked again only if filtering changed since the touch was last updated. If it
    // now refuses the pair, an existing touch keeps its old step number and ends as lost.
    if (found && found->stamp == stamp) {
      flags = found->flags;
    } else if (!ShapePairFlags(*a0, *s0, *a1, *s1, flags)) {
      continue;
    }
    const bool isNew = found == nullptr;
    if (isNew) {
      at = m_touches.Size();
      found = &m_touches.Add(
          Touch{key, {a0, a1}, {s0, s1}, nullptr, {}, 0.0f, 0, 0, 0, false, false, false});
    } else {
      // Resuming behind the touch just found lets the following manifolds match by the cursor
      // again.
      cursor = at + 1;
      ++missed;
    }
    m_seenOrder.push_back(static_cast<PxU32>(at));
    Touch& touch = *found;
    touch.manifold = manifold;
    touch.bodies[0] = b0;
    touch.bodies[1] = b1;
    touch.reach = s0->getContactOffset() + s1->getContactOffset();
    touch.flags = flags;
    touch.step = m_reportStep;
    touch.stamp = stamp;
    touch.single = a0->getNbShapes() == 1 && a1->getNbShapes() == 1;
    touch.trigger = IsTrigger(*s0) || IsTrigger(*s1);
    // The actors keep the order they had when the touch was added, though a later manifold may
    // hold the bodies the other way round.
    touch.swapped = touch.actors[0] != a0;
    report(touch, isNew ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_PERSISTS,
           manifold);
  }
  for (std::size_t i = 0; i < m_touches.Size(); ++i) {
    const Touch& touch = m_touches.At(i);
    if (touch.step == m_reportStep || !(touch.flags & PxPairFlag::eNOTIFY_TOUCH_LOST)) {
      continue;
    }
    if (IsTrigger(*touch.shapes[0]) || IsTrigger(*touch.shapes[1])) {
      addTrigger(touch, PxPairFlag::eNOTIFY_TOUCH_LOST);
    } else {
      AddContactReport(touch, PxPairFlag::eNOTIFY_TOUCH_LOST, nullptr, false);
    }
  }
  // Manifolds that went move others in Bullet's list: once the order drifted, the touches take
  // the order of this step.
  if (missed * 16 > m_seenOrder.size()) {
    // With 160 touches seen, 11 of them found by their shapes are enough to come here, as 176
    // exceeds 160; 10 are not. Both branches drop the touches not seen in this step.
    m_touches.Reorder(m_seenOrder);
  } else {
    const PxU32 step = m_reportStep;
    m_touches.RemoveIf([step](const Touch& touch) { return touch.step != step; });
  }
}

// The lists are emptied even without a callback, so nothing is left over for a later fetch.
void PxSceneImpl::DeliverReports() {
  if (m_callback) {
    if (!m_reportTriggers.empty()) {
      m_callback->onTrigger(m_reportTriggers.data(), static_cast<PxU32>(m_reportTriggers.size()));
    }
    // One header for each run of pairs of the same two actors.
    std::size_t i = 0;
    while (i < m_reportPairs.size()) {
      const PxContactPairHeader& header = m_reportPairs[i].header;
      m_deliverPairs.clear();
      std::size_t j = i;
      // Only neighbours are joined: pairs of actors AB, AB, CD, AB lead to three onContact calls.
      for (; j < m_reportPairs.size() && m_reportPairs[j].header.actors[0] == header.actors[0] &&
             m_reportPairs[j].header.actors[1] == header.actors[1];
           ++j) {
        PxContactPair pair = m_reportPairs[j].pair;
        // The point list no longer grows here, so the stored index can become a pointer. It holds
        // until the list is cleared below.
        pair.contacts =
            pair.contactCount ? m_reportPoints.data() + m_reportPairs[j].firstPoint : nullptr;
        m_deliverPairs.push_back(pair);
      }
      m_callback->onContact(header, m_deliverPairs.data(),
                            static_cast<PxU32>(m_deliverPairs.size()));
      i = j;
    }
  }
  m_reportPairs.clear();
  m_reportPoints.clear();
  m_reportTriggers.clear();
}

// Reports waiting for delivery lose the shape at once, since a callback would be handed its
// pointer. The touch table is cleaned later, in one pass for all queued shapes.
void PxSceneImpl::ForgetShape(const PxShape* shape) {
  if (m_touches.Size() != 0) {
    m_forgotten.push_back(shape);
  }
  auto uses = [shape](const PendingPair& p) {
    return p.pair.shapes[0] == shape || p.pair.shapes[1] == shape;
  };
  m_reportPairs.erase(std::remove_if(m_reportPairs.begin(), m_reportPairs.end(), uses),
                      m_reportPairs.end());
  m_reportTriggers.erase(std::remove_if(m_reportTriggers.begin(), m_reportTriggers.end(),
                                        [shape](const PxTriggerPair& t) {
                                          return t.triggerShape == shape || t.otherShape == shape;
                                        }),
                         m_reportTriggers.end());
}

// Must run while the actor still has its shapes, as they are read from it.
void PxSceneImpl::ForgetActor(const PxRigidActor* actor) {
  for (PxU32 i = 0; i < actor->getNbShapes(); ++i) {
    PxShape* shape = nullptr;
    actor->getShapes(&shape, 1, i);
    ForgetShape(shape);
  }
}
