/*
 * Steps a scene of actors on a Bullet world and answers ray, overlap and sweep queries about it.
 * New actors wait in a pending list until the next step or query adds them as a batch. simulate
 * runs the step at once, queues it or parks it; fetchResults waits for it, reads the actors back
 * and delivers the reports. Steps and queries share one lock. Underneath, a pair cache counts the
 * pairs of each body, and the broadphase keeps moving bodies with many pairs in a tree of their
 * own, where pairs between two of them are refused.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/px/PxBullet.h"
#include "platform/px/PxJoint.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace {

// What the filter shader learns about one side of a pair. The trigger bit comes from the shape, so
// two shapes of one actor may give different attributes.
PxFilterObjectAttributes AttributesOf(const PxRigidActor& actor, const PxShape& shape) {
  PxFilterObjectAttributes a = actor.getType() == PxActorType::eRIGID_DYNAMIC
                                   ? PxFilterObjectType::eRIGID_DYNAMIC
                                   : PxFilterObjectType::eRIGID_STATIC;
  if (actor.IsKinematic()) {
    a |= PxFilterObjectFlag::eKINEMATIC;
  }
  if (shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) {
    a |= PxFilterObjectFlag::eTRIGGER;
  }
  return a;
}

// A kinematic actor does not count as moving here, although its type is dynamic.
bool Moves(const PxRigidActor& actor) {
  return actor.getType() == PxActorType::eRIGID_DYNAMIC && !actor.IsKinematic();
}

// Whether the shape takes part in contacts of its actor.
bool SimulatesIn(const PxRigidActor& actor, const PxShape& shape) {
  if (!(shape.getFlags() & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE))) {
    return false;
  }
  // Planes and triangle meshes never move with a simulated body.
  PxGeometryType::Enum type = shape.getGeometryType();
  // A kinematic actor keeps such shapes in its contacts, since Moves is false for it.
  return !(Moves(actor) &&
           (type == PxGeometryType::ePLANE || type == PxGeometryType::eTRIANGLEMESH));
}

// An all-zero query filter lets everything through. Otherwise one bit shared in the same word is
// enough: word0 of 6 against word0 of 2 passes, while a bit in word0 against the same bit in word1
// does not.
bool QueryPasses(const PxFilterData& q, const PxFilterData& s) {
  if (q.word0 == 0 && q.word1 == 0 && q.word2 == 0 && q.word3 == 0) {
    return true;
  }
  return ((q.word0 & s.word0) | (q.word1 & s.word1) | (q.word2 & s.word2) | (q.word3 & s.word3)) !=
         0;
}

// Kinematic actors have the dynamic type and answer to the dynamic flag. With neither flag set,
// nothing passes.
bool KindPasses(const PxRigidActor& actor, PxU32 flags) {
  PxU32 need = actor.getType() == PxActorType::eRIGID_STATIC ? PxSceneQueryFilterFlag::eSTATIC
                                                             : PxSceneQueryFilterFlag::eDYNAMIC;
  return (flags & need) != 0;
}

// If the body carries the shape's own Bullet shape directly, the body's transform is the answer;
// otherwise the shape's pose within the body is applied on top.
btTransform ShapeWorld(const PxRigidActor& actor, const PxShape& shape) {
  const btTransform& body = actor.GetBody()->getWorldTransform();
  if (actor.GetBody()->getCollisionShape() == shape.GetBulletShape()) {
    return body;
  }
  return body * ToBt(shape.GetChildPose());
}

// Tries the actor's single material first and then goes by part index, with the first shape
// standing in for an index out of range. An actor without shapes gives null, which callers check.
PxMaterial* MaterialAt(const PxRigidActor& actor, int index) {
  if (PxMaterial* only = actor.GetOnlyMaterial()) {
    return only;
  }
  PxU32 n = actor.getNbShapes();
  if (n == 0) {
    return nullptr;
  }
  if (n == 1 || index < 0 || static_cast<PxU32>(index) >= n) {
    return actor.GetShape(0)->getMaterial();
  }
  return actor.GetShape(static_cast<PxU32>(index))->getMaterial();
}

// Bullet asks this when a pair is about to be made, not on every step, so a changed filter takes
// effect on existing pairs after Reinsert takes a body out and puts it back. Objects without an
// actor get no pairs.
class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(PxSceneImpl& scene) : m_scene(scene) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* a0 = static_cast<PxRigidActor*>(o0->getUserPointer());
    auto* a1 = static_cast<PxRigidActor*>(o1->getUserPointer());
    if (!a0 || !a1) {
      return false;
    }
    return m_scene.PairPasses(*a0, *a1);
  }

 private:
  PxSceneImpl& m_scene;
};

}  // namespace

// ---- pair cache ----

namespace {

bool ProxyMoves(const btBroadphaseProxy* proxy) {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const auto* actor =
      object != nullptr ? static_cast<const PxRigidActor*>(object->getUserPointer()) : nullptr;
  return actor != nullptr && Moves(*actor);
}

}  // namespace

bool PxPairCache::Moves(const btBroadphaseProxy* proxy) { return ProxyMoves(proxy); }

// An id that was never counted has no entry yet and reads as 0.
int PxPairCache::PairCount(const btBroadphaseProxy* proxy) const {
  const auto uid = std::size_t(proxy->getUid());
  return uid < m_pairCounts.size() ? m_pairCounts[uid] : 0;
}

// Keeps the number of pairs per proxy id, growing the table to at least double. A proxy is noted
// as crossed when its count rises to exactly kCrowdPairs, so further pairs do not note it again;
// falling below and rising back does. The broadphase empties that list in JoinCrossed.
void PxPairCache::CountPair(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1, int delta) {
  for (const btBroadphaseProxy* proxy : {p0, p1}) {
    const auto uid = std::size_t(proxy->getUid());
    if (uid >= m_pairCounts.size()) {
      m_pairCounts.resize(std::max(uid + 1, 2 * m_pairCounts.size()), 0);
    }
    m_pairCounts[uid] += delta;
    if (delta > 0 && m_pairCounts[uid] == kCrowdPairs) {
      m_crossed.push_back(const_cast<btBroadphaseProxy*>(proxy));
    }
  }
}

// Looks for an existing pair before counting, because the base class hands back an old pair and a
// new one alike and the counts would drift. Null means that the filter refused the pair or that
// both proxies are crowded and moving.
btBroadphasePair* PxPairCache::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  ++m_offers;
  // The broadphase does not read what it is given back: a pair of a crowd, made or not, is
  // answered before the lookup.
  if (PairCount(p0) >= kCrowdPairs && PairCount(p1) >= kCrowdPairs && ProxyMoves(p0) &&
      ProxyMoves(p1)) {
    return nullptr;
  }
  if (btBroadphasePair* pair = findPair(p0, p1)) {
    return pair;
  }
  btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(p0, p1);
  if (pair != nullptr) {
    // The new pair has no nodes in the index, so the next use of the index has to rebuild it.
    m_indexed = false;
    CountPair(p0, p1, 1);
  }
  return pair;
}

// A pair that is not there must not lower the counts, hence the lookup first. RemoveAt goes to the
// base class directly instead, since it keeps the index in step itself.
void* PxPairCache::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1,
                                         btDispatcher* dispatcher) {
  if (findPair(p0, p1) == nullptr) {
    return nullptr;
  }
  m_indexed = false;
  CountPair(p0, p1, -1);
  return btHashedOverlappingPairCache::removeOverlappingPair(p0, p1, dispatcher);
}

// The pair at place k owns two nodes, 2k for its first proxy and 2k + 1 for its second: node 7 is
// the second proxy of pair 3.
int PxPairCache::UidAt(int node) const {
  const btBroadphasePair& pair = Pairs()[node >> 1];
  return ((node & 1) ? pair.m_pProxy1 : pair.m_pProxy0)->getUid();
}

// Puts the node at the front of its proxy's list; -1 marks either end.
void PxPairCache::Link(int node, int uid) {
  const int head = m_heads[std::size_t(uid)];
  m_nodeNext[std::size_t(node)] = head;
  m_nodePrev[std::size_t(node)] = -1;
  if (head >= 0) {
    m_nodePrev[std::size_t(head)] = node;
  }
  m_heads[std::size_t(uid)] = node;
}

// The id is needed when the node is the first of its list, as the head then has to move on. The
// node's own links are left as they were.
void PxPairCache::Unlink(int node, int uid) {
  const int next = m_nodeNext[std::size_t(node)];
  const int prev = m_nodePrev[std::size_t(node)];
  if (prev >= 0) {
    m_nodeNext[std::size_t(prev)] = next;
  } else {
    m_heads[std::size_t(uid)] = next;
  }
  if (next >= 0) {
    m_nodePrev[std::size_t(next)] = prev;
  }
}

// Builds, for each proxy id, a doubly linked list of the pairs it is in, so that taking one body
// out need not scan all pairs. On false there is no index, and the callers fall back to Bullet's
// scan.
bool PxPairCache::Index() {
  if (m_indexed) {
    return true;
  }
  const int count = Pairs().size();
  int top = 0;
  for (int k = 0; k < count; ++k) {
    const btBroadphasePair& pair = Pairs()[k];
    top = std::max(top, std::max(pair.m_pProxy0->getUid(), pair.m_pProxy1->getUid()));
  }
  // Ids grow with every body the broadphase took: past a bound the scan is cheaper.
  if (top > 4 * count + 4096) {
    // With 100 pairs the bound is 4496, so a highest id of 5000 ends here.
    return false;
  }
  m_heads.assign(std::size_t(top) + 1, -1);
  m_nodeNext.resize(2 * std::size_t(count));
  m_nodePrev.resize(2 * std::size_t(count));
  // Linked from the back, so that each list runs in ascending places.
  for (int node = 2 * count - 1; node >= 0; --node) {
    Link(node, UidAt(node));
  }
  m_indexed = true;
  return true;
}

// Needs a successful Index call before it. An id beyond the heads belongs to no pair and gives an
// empty list.
void PxPairCache::PairsOf(const btBroadphaseProxy* proxy, std::vector<int>& out) const {
  out.clear();
  const int uid = proxy->getUid();
  if (uid < 0 || std::size_t(uid) >= m_heads.size()) {
    return;
  }
  for (int node = m_heads[std::size_t(uid)]; node >= 0; node = m_nodeNext[std::size_t(node)]) {
    out.push_back(node >> 1);
  }
  // The lists start in ascending order, but RemoveAt renumbers nodes in place, so later on the
  // order has to be restored here. The removal loop relies on it.
  std::sort(out.begin(), out.end());
  // A pair of a proxy with itself is listed once.
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Takes one pair out of both the index and the cache. Bullet fills the gap with the last pair, and
// the index is changed in the same way beforehand, so it stays valid without a rebuild.
void PxPairCache::RemoveAt(int place, btDispatcher* dispatcher) {
  const int last = Pairs().size() - 1;
  // Both nodes are unlinked while the pair is still in the array, because UidAt reads it from
  // there.
  for (int e = 0; e < 2; ++e) {
    Unlink(2 * place + e, UidAt(2 * place + e));
  }
  if (place != last) {
    // The last pair's nodes become those of the place it moves into.
    for (int e = 0; e < 2; ++e) {
      // Taking out place 1 of five pairs turns nodes 8 and 9 into nodes 2 and 3; their neighbours,
      // or the list's head, are pointed at the new numbers.
      const int from = 2 * last + e;
      const int to = 2 * place + e;
      const int next = m_nodeNext[std::size_t(from)];
      const int prev = m_nodePrev[std::size_t(from)];
      m_nodeNext[std::size_t(to)] = next;
      m_nodePrev[std::size_t(to)] = prev;
      if (prev >= 0) {
        m_nodeNext[std::size_t(prev)] = to;
      } else {
        m_heads[std::size_t(UidAt(from))] = to;
      }
      if (next >= 0) {
        m_nodePrev[std::size_t(next)] = to;
      }
    }
  }
  btBroadphasePair& pair = Pairs()[place];
  // Counted down before the call below, which may put another pair where this reference points.
  CountPair(pair.m_pProxy0, pair.m_pProxy1, -1);
  btHashedOverlappingPairCache::removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
}

// Cleaning a pair leaves it in the array, so the places gathered stay valid throughout the loop.
void PxPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  if (!Index()) {
    btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
    return;
  }
  PairsOf(proxy, m_places);
  for (int place : m_places) {
    cleanOverlappingPair(Pairs()[place], dispatcher);
  }
}

// Without an index, Bullet's scan removes the pairs through the virtual removeOverlappingPair, so
// the counts follow there too.
void PxPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                        btDispatcher* dispatcher) {
  if (!Index()) {
    btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    return;
  }
  PairsOf(proxy, m_places);
  // As Bullet's scan from the front: a pair taken out leaves its place to the last pair, which
  // is looked at in that place next.
  std::size_t lo = 0;
  std::size_t hi = m_places.size();
  while (lo < hi) {
    const int place = m_places[lo];
    const int last = Pairs().size() - 1;
    // With places 1 and 4 of five pairs to go, removing place 1 moves pair 4 there. The end of the
    // list is then cut and place 1 is taken once more, instead of looking for a place 4 that is
    // gone.
    const bool lastGoes = m_places[hi - 1] == last && last != place;
    RemoveAt(place, dispatcher);
    if (lastGoes) {
      --hi;  // now at this place, and taken out next
    } else {
      ++lo;
    }
  }
}

// Asks for no touch persists on triggers, so a body resting inside one is reported when it enters
// and when it leaves. Other pairs are solved without reports.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData,
                                              PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32) {
  if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1)) {
    pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    return PxFilterFlag::eDEFAULT;
  }
  pairFlags = PxPairFlag::eRESOLVE_CONTACTS;
  return PxFilterFlag::eDEFAULT;
}

// ---- broadphase ----

namespace {

// Bullet's list of a stage's proxies.
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  // Adds at the front: links[0] is the previous proxy and links[1] the next.
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list != nullptr) {
    list->links[0] = item;
  }
  list = item;
}

// A proxy without a predecessor is the head, so the head itself moves on. The list given must be
// the one the proxy is in.
void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0] != nullptr) {
    item->links[0]->links[1] = item->links[1];
  } else {
    list = item->links[1];
  }
  if (item->links[1] != nullptr) {
    item->links[1]->links[0] = item->links[0];
  }
}

bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b) {
  return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

// Hands every leaf met to the callback.
class LeafTester : public btDbvt::ICollide {
 public:
  explicit LeafTester(btBroadphaseAabbCallback& callback) : m_callback(callback) {}
  void Process(const btDbvtNode* leaf) override {
    // The callback's answer is not looked at, so it cannot end the walk early.
    m_callback.process(static_cast<btDbvtProxy*>(leaf->data));
  }

 private:
  btBroadphaseAabbCallback& m_callback;
};

}  // namespace

// The count alone is not enough: a floor under hundreds of bodies has as many pairs, but does not
// move and stays in Bullet's trees.
bool PxBroadphase::Crowded(const btDbvtProxy* proxy) const {
  return m_pairs->PairCount(proxy) >= PxPairCache::kCrowdPairs && PxPairCache::Moves(proxy);
}

// Puts the proxy back where Bullet's own code expects a moving one, in the first tree and the
// current stage's list. The new leaf is built from the bounds stored in the proxy, so they must be
// up to date.
void PxBroadphase::LeaveCrowd(btDbvtProxy* proxy) {
  m_crowd.remove(proxy->leaf);
  const btDbvtVolume aabb = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  proxy->leaf = m_sets[0].insert(aabb, proxy);
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
}

// Moves proxies that reached the crowd size into the crowd tree. The pair cache merely notes them,
// since it is called while a tree is being walked, and moving a leaf then would pull nodes from
// under the walk. So this must run between walks. A proxy whose count has dropped again is passed
// over.
void PxBroadphase::JoinCrossed() {
  std::vector<btBroadphaseProxy*>& crossed = m_pairs->Crossed();
  for (btBroadphaseProxy* absproxy : crossed) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (proxy->stage == kCrowdStage || !Crowded(proxy)) {
      continue;
    }
    // A copy, because removing the leaf gives its node back to the tree.
    const btDbvtVolume volume = proxy->leaf->volume;
    ListRemove(proxy, m_stageRoots[proxy->stage]);
    // A proxy in the stage STAGECOUNT has its leaf in the second tree; those of the other stages
    // have theirs in the first.
    m_sets[proxy->stage == STAGECOUNT ? 1 : 0].remove(proxy->leaf);
    proxy->leaf = m_crowd.insert(volume, proxy);
    proxy->stage = kCrowdStage;
  }
  crossed.clear();
}

// Offers the proxy a pair with each leaf whose volume meets its own. The stack is a member that
// keeps its memory between calls, so two walks must not be nested.
void PxBroadphase::Query(const btDbvt& tree, btDbvtProxy* proxy, bool stopCrowded) {
  if (tree.m_root == nullptr) {
    return;
  }
  const btDbvtVolume& volume = proxy->leaf->volume;
  m_stack.resize(0);
  m_stack.push_back(tree.m_root);
  while (m_stack.size() > 0) {
    const btDbvtNode* node = m_stack[m_stack.size() - 1];
    m_stack.pop_back();
    if (!Intersect(node->volume, volume)) {
      continue;
    }
    if (node->isinternal()) {
      m_stack.push_back(node->childs[0]);
      m_stack.push_back(node->childs[1]);
      continue;
    }
    if (node == proxy->leaf) {
      continue;
    }
    m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(node->data), proxy);
    ++m_newpairs;
    // Once the proxy has reached the limit, the pair cache refuses it crowded partners, so the
    // rest of the crowd tree is not worth walking.
    if (stopCrowded && m_pairs->PairCount(proxy) >= PxPairCache::kCrowdPairs) {
      return;
    }
  }
}

// Bullet looks for partners in its own two trees, so the crowd tree has to be asked separately.
// That is left out if the new proxy gathered enough pairs to join the crowd itself.
btBroadphaseProxy* PxBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                             int shapeType, void* userPtr, int collisionFilterGroup,
                                             int collisionFilterMask, btDispatcher* dispatcher) {
  JoinCrossed();
  auto* proxy = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(
      aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher));
  JoinCrossed();
  if (proxy != nullptr && m_crowd.m_root != nullptr && proxy->stage != kCrowdStage) {
    Query(m_crowd, proxy, PxPairCache::Moves(proxy));
    JoinCrossed();
  }
  return proxy;
}

// Four cases, by whether the proxy is in the crowd tree and whether it counts as crowded now:
// outside and staying there goes to Bullet; the others join, leave or move within the crowd.
// JoinCrossed follows each search so that the next one meets the trees settled.
void PxBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin,
                           const btVector3& aabbMax, btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  JoinCrossed();
  const bool crowded = Crowded(proxy);
  if (proxy->stage != kCrowdStage && !crowded) {
    // Bullet's own update; when it asked its trees for the proxy's pairs (the leaf moved or
    // changed trees), the crowd is asked too.
    const btDbvtNode* leaf = proxy->leaf;
    // Copied before the update, which can change the volume of the same leaf in place.
    const btDbvtVolume before = leaf->volume;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    const bool asked = proxy->leaf != leaf || !SameVolume(before, proxy->leaf->volume);
    JoinCrossed();
    if (asked && m_crowd.m_root != nullptr && proxy->stage != kCrowdStage) {
      Query(m_crowd, proxy, PxPairCache::Moves(proxy));
      JoinCrossed();
    }
    return;
  }
  btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  if (proxy->stage != kCrowdStage) {
    // Joins the crowd: out of its tree and its stage's list.
    ListRemove(proxy, m_stageRoots[proxy->stage]);
    m_sets[proxy->stage == STAGECOUNT ? 1 : 0].remove(proxy->leaf);
    proxy->leaf = m_crowd.insert(aabb, proxy);
    proxy->stage = kCrowdStage;
  } else if (!crowded) {
    // Leaves the crowd: asks every tree, as a body that jumped.
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    // Comes after the bounds are stored, since LeaveCrowd builds the leaf from them.
    LeaveCrowd(proxy);
    m_needcleanup = true;
    Query(m_sets[1], proxy, false);
    JoinCrossed();
    Query(m_sets[0], proxy, false);
    JoinCrossed();
    // The two searches may have brought the proxy enough pairs to put it back into the crowd, in
    // which case the crowd is not asked.
    if (proxy->stage != kCrowdStage) {
      Query(m_crowd, proxy, PxPairCache::Moves(proxy));
      JoinCrossed();
    }
    return;
  } else {
    // Stays: the leaf moves as Bullet moves a leaf of its moving bodies.
    bool moved = true;
    if (Intersect(proxy->leaf->volume, aabb)) {
      // The guessed motion is half the box's size times m_prediction, with the sign of the last
      // move on each axis. A box 2 wide moving towards negative x gets -1 times the prediction
      // there, so its leaf is stretched ahead of it.
      const btVector3 delta = aabbMin - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      for (int axis = 0; axis < 3; ++axis) {
        if (delta[axis] < 0) {
          velocity[axis] = -velocity[axis];
        }
      }
      moved = m_crowd.update(proxy->leaf, aabb, velocity, gDbvtMargin);
    } else {
      // After a jump the old direction says nothing, so the leaf is set without prediction or
      // margin and the trees are always asked.
      m_crowd.update(proxy->leaf, aabb);
    }
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (!moved) {
      // The enlarged leaf still holds the new box, so its volume is unchanged and there is nothing
      // new to ask the trees for.
      return;
    }
  }
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  m_needcleanup = true;
  // Reached by a proxy that joined the crowd or moved within it. The crowd tree is not asked,
  // because the pair cache refuses pairs of two crowded moving proxies.
  Query(m_sets[1], proxy, false);
  JoinCrossed();
  Query(m_sets[0], proxy, false);
  JoinCrossed();
}

// Bullet removes a leaf from one of its own two trees, so a leaf of the crowd tree has to go back
// there first. Crossings are settled before that, so the list holds no proxy about to be
// destroyed.
void PxBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  JoinCrossed();
  if (proxy->stage == kCrowdStage) {
    LeaveCrowd(proxy);
  }
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

// A proxy has its leaf in one tree at a time, so walking the crowd tree after Bullet's two finds
// the remaining candidates without repeating one.
void PxBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                           btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
  if (m_crowd.m_root != nullptr) {
    LeafTester tester(callback);
    btAlignedObjectArray<const btDbvtNode*> stack;
    m_crowd.rayTestInternal(m_crowd.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse,
                            callback.m_signs, callback.m_lambda_max, aabbMin, aabbMax, stack,
                            tester);
  }
}

void PxBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                            btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  if (m_crowd.m_root != nullptr) {
    LeafTester tester(callback);
    m_crowd.collideTV(m_crowd.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), tester);
  }
}

void PxBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  JoinCrossed();
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  if (m_crowd.m_root != nullptr) {
    // Improves a share of the tree per call, as Bullet does for its own: with 500 leaves and
    // m_dupdates at 1, that is 6 passes. The added 1 keeps small trees improving too.
    m_crowd.optimizeIncremental(1 + (m_crowd.m_leaves * m_dupdates) / 100);
  }
}

void PxBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
  if (m_crowd.m_root != nullptr) {
    const btDbvtVolume& crowd = m_crowd.m_root->volume;
    // With both of its trees empty, Bullet answers with a box at the origin, which must be
    // replaced; merging would stretch the result to the origin.
    if (m_sets[0].m_root == nullptr && m_sets[1].m_root == nullptr) {
      aabbMin = crowd.Mins();
      aabbMax = crowd.Maxs();
    } else {
      aabbMin.setMin(crowd.Mins());
      aabbMax.setMax(crowd.Maxs());
    }
  }
}

// Bullet starts its ids over when its own trees are empty, but bodies in the crowd tree still hold
// theirs. So the reset waits until the crowd is empty too.
void PxBroadphase::resetPool(btDispatcher* dispatcher) {
  JoinCrossed();
  if (m_crowd.m_leaves == 0) {
    btDbvtBroadphase::resetPool(dispatcher);
  }
}

// ---- world ----

namespace {

// How far ahead the passes over the actors fetch the next ones' records: each actor is a
// chain of loads (actor, body) that misses the cache at thousands of actors.
constexpr int kPrefetchActors = 4;

}  // namespace

namespace {

// A new contact point's friction and restitution: the averages of the two materials (their
// dynamic friction; the pass before the solver picks static friction for a point that does
// not slide, while any material tells the two apart).
bool OnContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                    const btCollisionObjectWrapper* wrap1, int, int index1) {
  auto* a0 = static_cast<PxRigidActor*>(wrap0->getCollisionObject()->getUserPointer());
  auto* a1 = static_cast<PxRigidActor*>(wrap1->getCollisionObject()->getUserPointer());
  PxMaterial* m0 = a0 ? MaterialAt(*a0, index0) : nullptr;
  PxMaterial* m1 = a1 ? MaterialAt(*a1, index1) : nullptr;
  // The point then keeps the values Bullet had already combined for it.
  if (!m0 || !m1) {
    return false;
  }
  // Dynamic frictions of 0.4 and 0.6 give 0.5. Rolling and spinning friction are set to zero
  // below, so contacts do not resist those motions.
  point.m_combinedFriction = 0.5f * (m0->getDynamicFriction() + m1->getDynamicFriction());
  point.m_combinedRestitution = 0.5f * (m0->getRestitution() + m1->getRestitution());
  point.m_combinedRollingFriction = 0.0f;
  point.m_combinedSpinningFriction = 0.0f;
  return true;
}

}  // namespace

namespace {

// A constraint's island: its first body's, or its second's when the first has none.
int ConstraintIsland(const btTypedConstraint* constraint) {
  const int a = constraint->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : constraint->getRigidBodyB().getIslandTag();
}

// Solves island by island as Bullet's own callback does (islands batched up to the solver
// info's minimum batch size, the same groups in the same order), but finds an island's
// constraints in the sorted list by a binary search: Bullet's scans the whole rest of the list
// for every island, which grows with islands times constraints once buildings fall apart.
class IslandSolver : public btSimulationIslandManager::IslandCallback {
 public:
  // The constraints must be sorted by ConstraintIsland, or the binary search misses some. The
  // object keeps references and the bare array, so it must not outlive the call that made it.
  IslandSolver(btContactSolverInfo& info, btConstraintSolver& solver, btDispatcher* dispatcher,
               btIDebugDraw* drawer, btTypedConstraint** sorted, int count)
      : m_info(info),
        m_solver(solver),
        m_dispatcher(dispatcher),
        m_drawer(drawer),
        m_sorted(sorted),
        m_count(count) {}

  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                     int numManifolds, int islandId) override {
    // A negative id means that Bullet did not split the world into islands, so everything is
    // solved in one go with the full constraint list.
    if (islandId < 0) {
      m_solver.solveGroup(bodies, numBodies, manifolds, numManifolds, m_sorted, m_count, m_info,
                          m_drawer, m_dispatcher);
      return;
    }
    btTypedConstraint** end = m_sorted + m_count;
    // With constraints of islands 0, 0, 2, 5 and id 2, first lands on the third entry and last on
    // the fourth, giving a count of 1. An island without constraints gives 0.
    btTypedConstraint** first = std::lower_bound(
        m_sorted, end, islandId,
        [](const btTypedConstraint* c, int id) { return ConstraintIsland(c) < id; });
    btTypedConstraint** last = first;
    while (last != end && ConstraintIsland(*last) == islandId) {
      ++last;
    }
    const int count = int(last - first);
    if (m_info.m_minimumSolverBatchSize <= 1) {
      m_solver.solveGroup(bodies, numBodies, manifolds, numManifolds, count > 0 ? first : nullptr,
                          count, m_info, m_drawer, m_dispatcher);
      return;
    }
    for (int i = 0; i < numBodies; ++i) {
      m_bodies.push_back(bodies[i]);
    }
    for (int i = 0; i < numManifolds; ++i) {
      m_manifolds.push_back(manifolds[i]);
    }
    for (btTypedConstraint** c = first; c != last; ++c) {
      m_constraints.push_back(*c);
    }
    // Islands are gathered whole until contacts and constraints together pass the minimum. With a
    // minimum of 128, islands of 50, 40 and 60 are solved together after the third, at 150.
    if (m_constraints.size() + m_manifolds.size() > m_info.m_minimumSolverBatchSize) {
      Flush();
    }
  }

  // The batch gathered so far.
  void Flush() {
    // Empty arrays are passed as null, since they have no first element to point to. Resizing to
    // zero afterwards keeps their memory for the next batch.
    m_solver.solveGroup(m_bodies.size() ? &m_bodies[0] : nullptr, m_bodies.size(),
                        m_manifolds.size() ? &m_manifolds[0] : nullptr, m_manifolds.size(),
                        m_constraints.size() ? &m_constraints[0] : nullptr, m_constraints.size(),
                        m_info, m_drawer, m_dispatcher);
    m_bodies.resize(0);
    m_manifolds.resize(0);
    m_constraints.resize(0);
  }

 private:
  btContactSolverInfo& m_info;
  btConstraintSolver& m_solver;
  btDispatcher* m_dispatcher;
  btIDebugDraw* m_drawer;
  btTypedConstraint** m_sorted;
  int m_count;
  btAlignedObjectArray<btCollisionObject*> m_bodies;
  btAlignedObjectArray<btPersistentManifold*> m_manifolds;
  btAlignedObjectArray<btTypedConstraint*> m_constraints;
};

// Has to order by the same value as the binary search in processIsland.
struct ByIsland {
  bool operator()(const btTypedConstraint* a, const btTypedConstraint* b) const {
    return ConstraintIsland(a) < ConstraintIsland(b);
  }
};

}  // namespace

// Sorts a copy of the pointers, so the world's own constraint list keeps its order. The islands
// refer to that copy until the last batch is solved.
void PxWorld::SolveIslands(btContactSolverInfo& info) {
  m_sortedConstraints.resize(m_constraints.size());
  for (int i = 0; i < m_constraints.size(); ++i) {
    m_sortedConstraints[i] = m_constraints[i];
  }
  m_sortedConstraints.quickSort(ByIsland());
  IslandSolver islands(info, *m_constraintSolver, getDispatcher(), getDebugDrawer(),
                       m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr,
                       m_sortedConstraints.size());
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands);
  // Solves the islands still gathered; a last batch below the minimum size would otherwise go
  // unsolved.
  islands.Flush();
  m_constraintSolver->allSolved(info, getDebugDrawer());
}

void PxWorld::solveConstraints(btContactSolverInfo& info) {
  // Without a material that tells sliding from sticking, and with no material changed since the
  // last pass, the values OnContactAdded gave the points still stand and the pass over all
  // contacts is skipped.
  const PxU32 changes = MaterialChanges();
  if (SlidingMaterials() == 0 && changes == m_materialChanges) {
    SolveIslands(info);
    return;
  }
  m_materialChanges = changes;
  // Friction and restitution of every contact: the average of the two materials, static
  // friction while the contact does not slide.
  int count = getDispatcher()->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* manifold = getDispatcher()->getManifoldByIndexInternal(i);
    auto* b0 = btRigidBody::upcast(manifold->getBody0());
    auto* b1 = btRigidBody::upcast(manifold->getBody1());
    auto* a0 = b0 ? static_cast<PxRigidActor*>(b0->getUserPointer()) : nullptr;
    auto* a1 = b1 ? static_cast<PxRigidActor*>(b1->getUserPointer()) : nullptr;
    if (!a0 || !a1 || manifold->getNumContacts() == 0) {
      continue;
    }
    // An actor of one shape has one material for every point.
    PxMaterial* only0 = a0->getNbShapes() == 1 ? MaterialAt(*a0, 0) : nullptr;
    // Null for an actor of several shapes, whose material is then looked up for each point by its
    // part index.
    PxMaterial* only1 = a1->getNbShapes() == 1 ? MaterialAt(*a1, 0) : nullptr;
    // Actors of one shape each: when neither material tells sliding from sticking, the point's
    // motion does not matter.
    {
      PxMaterial* m0 = only0;
      PxMaterial* m1 = only1;
      // Both averages are then the same for all points of the manifold, so the velocities need not
      // be worked out.
      if (m0 && m1 && m0->getStaticFriction() == m0->getDynamicFriction() &&
          m1->getStaticFriction() == m1->getDynamicFriction()) {
        const float friction = 0.5f * (m0->getDynamicFriction() + m1->getDynamicFriction());
        const float restitution = 0.5f * (m0->getRestitution() + m1->getRestitution());
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
          btManifoldPoint& point = manifold->getContactPoint(p);
          point.m_combinedFriction = friction;
          point.m_combinedRestitution = restitution;
          point.m_combinedRollingFriction = 0.0f;
          point.m_combinedSpinningFriction = 0.0f;
        }
        continue;
      }
    }
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      btManifoldPoint& point = manifold->getContactPoint(p);
      PxMaterial* m0 = only0 ? only0 : MaterialAt(*a0, point.m_index0);
      PxMaterial* m1 = only1 ? only1 : MaterialAt(*a1, point.m_index1);
      if (!m0 || !m1) {
        continue;
      }
      // The relative velocity of the two bodies at the contact, less its part along the normal, is
      // the speed at which the surfaces slide over each other.
      btVector3 r0 = point.getPositionWorldOnA() - b0->getCenterOfMassPosition();
      btVector3 r1 = point.getPositionWorldOnB() - b1->getCenterOfMassPosition();
      btVector3 rel = b0->getVelocityInLocalPoint(r0) - b1->getVelocityInLocalPoint(r1);
      const btVector3& n = point.m_normalWorldOnB;
      btVector3 tangent = rel - n * rel.dot(n);
      // The squared speed is compared, so sliding begins above 0.1 units per second. With static
      // frictions 0.8 and 0.6 and dynamic ones 0.4 and 0.2, a resting point gets 0.7 and a sliding
      // one 0.3.
      bool sliding = tangent.length2() > 0.01f;
      float f0 = sliding ? m0->getDynamicFriction() : m0->getStaticFriction();
      float f1 = sliding ? m1->getDynamicFriction() : m1->getStaticFriction();
      point.m_combinedFriction = 0.5f * (f0 + f1);
      point.m_combinedRestitution = 0.5f * (m0->getRestitution() + m1->getRestitution());
      point.m_combinedRollingFriction = 0.0f;
      point.m_combinedSpinningFriction = 0.0f;
    }
  }
  SolveIslands(info);
}

// Replaces Bullet's own sleep timing, which is not called: each dynamic actor decides for itself
// in UpdateSleep. Bodies are fetched eight ahead and actors four ahead, because the actor's
// address has to be read from its body.
void PxWorld::updateActivationState(btScalar timeStep) {
  const int count = m_nonStaticRigidBodies.size();
  for (int i = 0; i < count; ++i) {
    if (i + 2 * kPrefetchActors < count) {
      PxPrefetchBody(*m_nonStaticRigidBodies[i + 2 * kPrefetchActors]);
    }
    if (i + kPrefetchActors < count) {
      if (const void* ahead = m_nonStaticRigidBodies[i + kPrefetchActors]->getUserPointer()) {
        static_cast<const PxRigidActor*>(ahead)->PrefetchRecord();
      }
    }
    btRigidBody* body = m_nonStaticRigidBodies[i];
    auto* actor = static_cast<PxRigidActor*>(body->getUserPointer());
    if (actor && actor->getType() == PxActorType::eRIGID_DYNAMIC) {
      static_cast<PxRigidDynamic*>(actor)->UpdateSleep(timeStep);
    }
  }
}

// ---- scene ----

PxSceneImpl::PxSceneImpl(PxPhysics&, const PxSceneDesc& desc)
    : m_gravity(desc.gravity),
      m_flags(desc.flags),
      m_shader(desc.filterShader),
      m_callback(desc.simulationEventCallback),
      m_taskManager(desc.cpuDispatcher),
      m_bounceThreshold(desc.bounceThresholdVelocity) {
  // The data is copied, so the caller's block need not outlive the constructor.
  if (desc.filterShaderData && desc.filterShaderDataSize > 0) {
    const auto* bytes = static_cast<const PxU8*>(desc.filterShaderData);
    m_shaderData.assign(bytes, bytes + desc.filterShaderDataSize);
  }
  m_config = new btDefaultCollisionConfiguration();
  m_dispatcher = new btCollisionDispatcher(m_config);
  // The cache is made apart from the broadphase and handed to it, so the destructor deletes it
  // separately, after the broadphase.
  auto* pairs = new PxPairCache();
  m_pairCache = pairs;
  m_broadphase = new PxBroadphase(pairs);
  m_solver = new btSequentialImpulseConstraintSolver();
  m_world = new PxWorld(m_dispatcher, m_broadphase, m_solver, m_config);
  m_filter = new PairFilter(*this);
  m_world->getPairCache()->setOverlapFilterCallback(m_filter);
  // Process-wide, for the bodies that ask for it (the layer's own).
  gContactAddedCallback = &OnContactAdded;
  m_world->setGravity(ToBt(m_gravity));
  m_world->getSolverInfo().m_restitutionVelocityThreshold = m_bounceThreshold;
  // No step has been queued yet, so the first wait in simulate or in the destructor must return at
  // once.
  m_stepExited.set();
}

// A step under way is fetched first, which also delivers its reports, and the worker must be done
// with the step's task before its members go. Actors are then removed from the back, where the
// list shrinks without leaving gaps.
PxSceneImpl::~PxSceneImpl() {
  if (m_simulating) {
    fetchResults(true, nullptr);
  }
  m_stepExited.wait();
  while (!m_actors.empty()) {
    removeActor(*m_actors.back());
  }
  // The world goes first because it uses the parts below; the dispatcher and the configuration go
  // last.
  delete m_world;
  delete m_fixedBody;
  delete m_filter;
  delete m_solver;
  delete m_broadphase;
  delete m_pairCache;
  delete m_dispatcher;
  delete m_config;
}

// The actor does not enter the Bullet world yet: TakePending adds all waiting actors together
// before the next step or query. Its place in the pending list is stored in the actor so that
// removeActor finds it without a search.
void PxSceneImpl::addActor(PxRigidActor& actor) {
  if (m_simulating) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "addActor: not allowed while simulating");
    return;
  }
  if (actor.GetSceneImpl()) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "addActor: the actor is in a scene already");
    return;
  }
  actor.SetSceneImpl(this);
  m_actors.push_back(&actor);
  actor.SetPendingSlot(static_cast<PxU32>(m_pending.size()));
  m_pending.push_back(&actor);
  // Joints made before the actor entered take part from now on.
  const std::vector<PxJoint*> joints = actor.GetJointRefs();
  for (PxJoint* joint : joints) {
    joint->Refresh();
  }
}

// Joints are told first, while the actor still belongs to the scene and its body is still in
// place.
void PxSceneImpl::removeActor(PxRigidActor& actor) {
  if (actor.GetSceneImpl() != this) {
    return;
  }
  if (m_simulating) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "removeActor: not allowed while simulating");
    return;
  }
  // A copy, so the loop holds even if ActorGone changes the actor's own list.
  const std::vector<PxJoint*> joints = actor.GetJointRefs();
  for (PxJoint* joint : joints) {
    joint->ActorGone(&actor);
  }
  if (IsPending(actor)) {
    // The slot is blanked, not erased, because the actors behind it have stored their places.
    // TakePending skips blanks.
    m_pending[actor.GetPendingSlot()] = nullptr;
  } else {
    m_world->removeRigidBody(actor.GetBody());
  }
  actor.SetPendingSlot(~0u);
  ForgetActor(&actor);
  m_actors.Remove(&actor);
  // A dynamic actor that was still pending is not in this list yet; Remove notices that by its
  // slot.
  if (actor.getType() == PxActorType::eRIGID_DYNAMIC) {
    m_dynamics.Remove(&actor);
  }
  // The stored slot may date from an earlier fetch, so it counts only if the entry there names
  // this actor. The entry is blanked, and getActiveTransforms closes the gap.
  const PxU32 active = actor.GetActiveSlot();
  if (active < m_active.size() && m_active[active].actor == &actor) {
    m_active[active].actor = nullptr;
    ++m_activeGaps;
  }
  actor.SetActiveSlot(~0u);
  actor.SetSceneImpl(nullptr);
}

// The template arguments name the getter and setter for the slot, so one actor can be in several
// such lists and keep a separate place for each.
template <PxU32 (PxRigidActor::*GetSlot)() const, void (PxRigidActor::*SetSlot)(PxU32)>
void PxSceneImpl::SlotList<GetSlot, SetSlot>::push_back(PxRigidActor* actor) {
  (actor->*SetSlot)(static_cast<PxU32>(m_slots.size()));
  m_slots.push_back(actor);
}

// Finds the actor by its stored slot, without a search, and does nothing if that slot holds
// another one. Blanks at the end are dropped at once, so the last entry is never null. Once at
// least half the slots are blank, such as 5 of 10, the rest move together.
template <PxU32 (PxRigidActor::*GetSlot)() const, void (PxRigidActor::*SetSlot)(PxU32)>
void PxSceneImpl::SlotList<GetSlot, SetSlot>::Remove(PxRigidActor* actor) {
  const PxU32 slot = (actor->*GetSlot)();
  (actor->*SetSlot)(~0u);
  if (slot >= m_slots.size() || m_slots[slot] != actor) {
    return;
  }
  m_slots[slot] = nullptr;
  ++m_gaps;
  while (!m_slots.empty() && m_slots.back() == nullptr) {
    m_slots.pop_back();
    --m_gaps;
  }
  if (m_gaps != 0 && m_gaps >= m_slots.size() - m_gaps) {
    CloseGaps();
  }
}

// Keeps the actors in order and tells each its new slot. Writing in place works because the write
// position never passes the one being read.
template <PxU32 (PxRigidActor::*GetSlot)() const, void (PxRigidActor::*SetSlot)(PxU32)>
void PxSceneImpl::SlotList<GetSlot, SetSlot>::CloseGaps() {
  std::size_t kept = 0;
  for (PxRigidActor* actor : m_slots) {
    if (actor != nullptr) {
      (actor->*SetSlot)(static_cast<PxU32>(kept));
      m_slots[kept++] = actor;
    }
  }
  m_slots.resize(kept);
  m_gaps = 0;
}

// Takes the body out and puts it back so that the broadphase offers its pairs again and PairFilter
// decides anew. The group and mask of -1 pass Bullet's own test and leave the decision to that
// filter.
void PxSceneImpl::Reinsert(PxRigidActor& actor) {
  if (m_simulating) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "actor changed while simulating");
    return;
  }
  if (IsPending(actor)) {
    return;  // the world takes it as it stands
  }
  btRigidBody* body = actor.GetBody();
  int state = body->getActivationState();
  m_world->removeRigidBody(body);
  m_world->addRigidBody(body, -1, -1);
  // Adding a body gives it the world's gravity, so an actor without gravity needs its zero set
  // again.
  if (actor.getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) {
    body->setGravity(btVector3(0, 0, 0));
  }
  if (actor.getType() == PxActorType::eRIGID_DYNAMIC) {
    // Puts back the state read before the removal, so the change of filtering does not itself wake
    // or stop the actor.
    body->forceActivationState(state);
  }
}

// The change is counted even if the actor is not in this scene. CollectReports compares that count
// with each touch's stamp and asks the shader again for older touches.
void PxSceneImpl::resetFiltering(PxRigidActor& actor) {
  CountFilterChange();
  if (actor.GetSceneImpl() == this) {
    Reinsert(actor);
  }
}

// One pair of shapes that passes is enough to keep the two actors' pair. The flags found here are
// thrown away; CollectReports asks again for the shapes that really touch.
bool PxSceneImpl::PairPasses(const PxRigidActor& a, const PxRigidActor& b) const {
  if (!Moves(a) && !Moves(b)) {
    return false;
  }
  PxU32 na = a.getNbShapes();
  PxU32 nb = b.getNbShapes();
  for (PxU32 i = 0; i < na; ++i) {
    PxShape* sa = a.GetShape(i);
    if (!SimulatesIn(a, *sa)) {
      continue;
    }
    for (PxU32 j = 0; j < nb; ++j) {
      PxShape* sb = b.GetShape(j);
      if (!SimulatesIn(b, *sb)) {
        continue;
      }
      if (!m_shader) {
        return true;
      }
      PxPairFlags flags = 0;
      if (ShapePairFlags(a, *sa, b, *sb, flags)) {
        return true;
      }
    }
  }
  return false;
}

void PxSceneImpl::setFilterShaderData(const void* data, PxU32 size) {
  if (m_simulating) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION, "setFilterShaderData: not allowed while simulating");
    return;
  }
  const auto* bytes = static_cast<const PxU8*>(data);
  // Null data empties the block whatever size is given.
  m_shaderData.assign(bytes, bytes + (data ? size : 0));
  CountFilterChange();
}

// False means that the shader killed or suppressed the pair. Without a shader, pairs pass with
// contacts resolved and no reports asked for. The shader gets null in place of an empty data
// block.
bool PxSceneImpl::ShapePairFlags(const PxRigidActor& a, const PxShape& sa, const PxRigidActor& b,
                                 const PxShape& sb, PxPairFlags& flags) const {
  flags = 0;
  if (!m_shader) {
    flags = PxPairFlag::eRESOLVE_CONTACTS;
    return true;
  }
  PxFilterFlags result = m_shader(AttributesOf(a, sa), sa.getSimulationFilterData(),
                                  AttributesOf(b, sb), sb.getSimulationFilterData(), flags,
                                  m_shaderData.empty() ? nullptr : m_shaderData.data(),
                                  static_cast<PxU32>(m_shaderData.size()));
  return !(result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS));
}

// Starts a step in one of three ways: without a dispatcher it runs here and now; with one it is
// queued for a worker, or parked until somebody asks for results or makes a query. Either way the
// scene counts as simulating until fetchResults.
void PxSceneImpl::simulate(float elapsed, BaseTask* completionTask, void*, PxU32, bool) {
  if (m_simulating) {
    PX_REPORT(PxErrorCode::eINVALID_OPERATION,
              "simulate: the results of the previous step were not fetched");
    return;
  }
  // Written as a negation so that a NaN is turned away too.
  if (!(elapsed > 0.0f)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "simulate: the time step must be positive");
    return;
  }
  m_stepSize = elapsed;
  // Must come before the loop below, because it puts the new dynamic actors into m_dynamics and
  // they need BeforeStep as well.
  if (!m_pending.empty()) {
    TakePending();
  }
  for (auto it = m_dynamics.begin(); it != m_dynamics.end(); ++it) {
    if (PxRigidActor* ahead = it.Ahead(kPrefetchActors)) {
      ahead->PrefetchRecord();
    }
    static_cast<PxRigidDynamic*>(*it)->BeforeStep(elapsed);
  }
  m_stepDone.reset();
  m_completion = completionTask;
  if (completionTask) {
    // Holds the completion task back until RunStep drops this reference after the step.
    completionTask->addReference();
  }
  m_simulating = true;
  if (m_taskManager.getCpuDispatcher()) {
    // The previous step's task may still be finishing on its worker.
    m_stepExited.wait();
    // Noted so that RunQueuedStepHere can tell how long the caller stayed away.
    m_simulatedAt = m_taskManager.now();
    // A completion task is the caller's way of going on without a fetch: it always runs.
    if (completionTask == nullptr && !m_wakeWorkers) {
      m_parked.store(true);
      return;
    }
    DispatchStep();
  } else {
    RunStep();
  }
}

// The flag and the event are set before removeReference lets the task go, since a worker may start
// it at that very moment.
void PxSceneImpl::DispatchStep() {
  m_stepDispatched.store(true);
  m_stepExited.reset();
  m_stepTask.setContinuation(m_taskManager, nullptr);
  m_stepTask.removeReference();
}

// The exchange lets one caller alone take the parked step, even if several threads query at once.
// Coming here shows that somebody wants the scene without waiting in a fetch, so workers are woken
// for the next step too.
void PxSceneImpl::HandOverParkedStep() {
  if (m_parked.exchange(false)) {
    m_wakeWorkers = true;
    DispatchStep();
  }
}

// Runs on a worker or on the calling thread. The lock covers the reports as well as the step, so a
// query never meets a world halfway through.
void PxSceneImpl::RunStep() {
  {
    std::lock_guard<std::mutex> lock(m_stepLock);
    // With zero substeps allowed, Bullet makes one step of exactly the given length instead of
    // cutting the time into fixed pieces.
    m_world->stepSimulation(m_stepSize, 0, m_stepSize);
    // The bodies have moved since their bounds were computed; the next query updates them in
    // RefreshBounds.
    m_aabbsStale = true;
    CheckJointBreaks();
    CollectReports();
  }
  // Taken out before m_stepDone is set, because from then on the fetching thread may start a new
  // step and store its own completion task.
  BaseTask* completion = m_completion;
  m_completion = nullptr;
  m_stepDone.set();
  if (completion) {
    completion->removeReference();
  }
}

namespace {

// A worker woken for a step takes tens of microseconds to take it up, and the wake-up costs
// both threads about as much: a caller back sooner than this gains nothing from it.
constexpr PxU64 kWakePaysAfterNs = 200000;

}  // namespace

// Called by a thread about to wait. It runs a parked step itself, or takes a queued one back if no
// worker has begun it. The time since simulate decides about the next step: back after 50000 ns it
// will be parked, after 300000 ns it will go to a worker at once.
void PxSceneImpl::RunQueuedStepHere() {
  if (m_parked.exchange(false)) {
    m_wakeWorkers = m_taskManager.now() - m_simulatedAt >= kWakePaysAfterNs;
    RunStep();
    return;
  }
  if (!m_stepDispatched.exchange(false)) {
    return;  // it ran on this thread already, or in simulate
  }
  PxCpuDispatcher* dispatcher = m_taskManager.getCpuDispatcher();
  // A reclaimed task is left to this thread, so it is run and released here as a worker would do.
  if (dispatcher != nullptr && !m_stepDone.isSet() && dispatcher->reclaimTask(m_stepTask)) {
    m_wakeWorkers = m_taskManager.now() - m_simulatedAt >= kWakePaysAfterNs;
    m_stepTask.run();
    m_stepTask.release();
    return;
  }
  // A worker took it up.
  m_wakeWorkers = true;
}

// Tells whether the step is done without ending it; the scene goes on simulating until
// fetchResults. Asking without blocking hands a parked step to a worker, as a caller who merely
// polls would otherwise wait forever.
bool PxSceneImpl::checkResults(bool block) {
  if (!m_simulating) {
    return false;
  }
  if (block) {
    RunQueuedStepHere();
    m_stepDone.wait();
    return true;
  }
  HandOverParkedStep();
  return m_stepDone.isSet();
}

// Ends the step: waits for it, reads back the dynamic actors, then delivers reports and joint
// breaks. It returns false if no step was started or if it is not done and the caller does not
// want to block.
bool PxSceneImpl::fetchResults(bool block, PxU32* errorState) {
  if (errorState) {
    *errorState = 0;
  }
  if (!m_simulating) {
    return false;
  }
  if (!block && !m_stepDone.isSet()) {
    HandOverParkedStep();
    return false;
  }
  RunQueuedStepHere();
  m_stepDone.wait();
  m_active.clear();
  m_activeGaps = 0;
  bool collect = (m_flags & PxSceneFlag::eENABLE_ACTIVETRANSFORMS) != 0;
  for (auto it = m_dynamics.begin(); it != m_dynamics.end(); ++it) {
    // Records are fetched eight ahead and bodies four ahead, since the body is reached through the
    // record.
    if (PxRigidActor* ahead = it.Ahead(2 * kPrefetchActors)) {
      ahead->PrefetchRecord();
    }
    if (PxRigidActor* ahead = it.Ahead(kPrefetchActors)) {
      ahead->PrefetchBody();
    }
    auto* dynamic = static_cast<PxRigidDynamic*>(*it);
    dynamic->AfterStep();
    // An actor that fell asleep during this step is still listed, so its final pose reaches the
    // caller.
    if (collect && (dynamic->WasAwakeAtStart() || !dynamic->isSleeping())) {
      dynamic->SetActiveSlot(static_cast<PxU32>(m_active.size()));
      m_active.push_back({dynamic, dynamic->userData, dynamic->getGlobalPose()});
    }
  }
  // Cleared before the callbacks, so that they may make the calls that are refused while
  // simulating, such as addActor.
  m_simulating = false;
  DeliverReports();
  DeliverBreaks();
  return true;
}

// Closes the gaps that removeActor left and tells the actors their new slots, so a later removal
// still finds its entry. The pointer leads into the scene's own list, which the next fetchResults
// clears.
const PxActiveTransform* PxSceneImpl::getActiveTransforms(PxU32& count) {
  if (m_activeGaps != 0) {
    std::size_t kept = 0;
    for (const PxActiveTransform& t : m_active) {
      if (t.actor != nullptr) {
        t.actor->SetActiveSlot(static_cast<PxU32>(kept));
        m_active[kept++] = t;
      }
    }
    m_active.resize(kept);
    m_activeGaps = 0;
  }
  count = static_cast<PxU32>(m_active.size());
  return m_active.empty() ? nullptr : m_active.data();
}

// Actors still waiting to enter the world are counted too.
PxU32 PxSceneImpl::getNbActors(PxU32 types) const {
  PxU32 n = 0;
  for (PxRigidActor* actor : m_actors) {
    PxU32 bit = actor->getType() == PxActorType::eRIGID_STATIC
                    ? PxActorTypeSelectionFlag::eRIGID_STATIC
                    : PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    n += (types & bit) ? 1 : 0;
  }
  return n;
}

PxU32 PxSceneImpl::getActors(PxU32 types, PxRigidActor** buffer, PxU32 size, PxU32 start) const {
  PxU32 seen = 0;
  PxU32 n = 0;
  for (PxRigidActor* actor : m_actors) {
    PxU32 bit = actor->getType() == PxActorType::eRIGID_STATIC
                    ? PxActorTypeSelectionFlag::eRIGID_STATIC
                    : PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    if (!(types & bit)) {
      continue;
    }
    // The start counts matching actors alone, so a caller can page through: start 2 and size 3
    // give the third to fifth actor of the types asked for.
    if (seen++ < start) {
      continue;
    }
    if (n == size) {
      break;
    }
    buffer[n++] = actor;
  }
  return n;
}

namespace {

// The bodies in breadth-first order of median splits: each range's middle body along the
// longest axis of its centres first, then the two halves.
std::vector<std::size_t> MedianSplitOrder(const std::vector<btVector3>& centres) {
  // Works through a list of ranges that grows as it is read, so wider ranges come before their
  // halves. Centres at x = 5, 1, 3 give the order 2, 1, 0: the middle one, then the lower half,
  // then the upper.
  std::vector<std::size_t> items(centres.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i] = i;
  }
  std::vector<std::size_t> order;
  order.reserve(items.size());
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, items.size()}};
  for (std::size_t next = 0; next < ranges.size(); ++next) {
    // Copied, because adding ranges below may move the vector.
    const auto [first, last] = ranges[next];
    if (first >= last) {
      continue;
    }
    btVector3 lo = centres[items[first]];
    btVector3 hi = lo;
    for (std::size_t i = first + 1; i < last; ++i) {
      lo.setMin(centres[items[i]]);
      hi.setMax(centres[items[i]]);
    }
    const int axis = (hi - lo).maxAxis();
    const std::size_t mid = first + (last - first) / 2;
    std::nth_element(items.begin() + std::ptrdiff_t(first), items.begin() + std::ptrdiff_t(mid),
                     items.begin() + std::ptrdiff_t(last), [&](std::size_t a, std::size_t b) {
                       return centres[a][axis] < centres[b][axis];
                     });
    order.push_back(items[mid]);
    ranges.push_back({first, mid});
    ranges.push_back({mid + 1, last});
  }
  return order;
}

}  // namespace

// Adds the waiting actors to the world in the order of median splits, while ids and the world's
// lists come out as if they had been added one after another. Called by simulate before the step,
// and by queries under m_stepLock.
void PxSceneImpl::TakePending() {
  std::vector<PxRigidActor*> batch;
  batch.reserve(m_pending.size());
  for (PxRigidActor* actor : m_pending) {
    if (actor != nullptr) {
      actor->SetPendingSlot(~0u);
      batch.push_back(actor);
    }
  }
  m_pending.clear();
  std::vector<btVector3> centres;
  std::vector<btRigidBody*> bodies;
  centres.reserve(batch.size());
  bodies.reserve(batch.size());
  for (PxRigidActor* actor : batch) {
    btRigidBody* body = actor->GetBody();
    btVector3 lo;
    btVector3 hi;
    // Works from the shape and the body's transform, as the body has no bounds in the broadphase
    // yet.
    body->getCollisionShape()->getAabb(body->getWorldTransform(), lo, hi);
    centres.push_back((lo + hi) * btScalar(0.5));
    bodies.push_back(body);
  }
  // The broadphase numbers its proxies as they come, and a pair's two bodies take their
  // parts in its contacts by those numbers: the batch is numbered in the order of addition.
  const int firstId = m_broadphase->m_gid;
  for (std::size_t i : MedianSplitOrder(centres)) {
    PxRigidActor& actor = *batch[i];
    btRigidBody* body = bodies[i];
    // Bullet raises this number by one before using it, so with firstId 10 the third actor added
    // gets id 13 whenever its turn comes in the split order.
    m_broadphase->m_gid = firstId + static_cast<int>(i);
    m_world->addRigidBody(body, -1, -1);
    if (actor.getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) {
      body->setGravity(btVector3(0, 0, 0));
    }
    if (actor.getType() == PxActorType::eRIGID_DYNAMIC) {
      auto& dynamic = static_cast<PxRigidDynamic&>(actor);
      // The actor's own sleep state decides, whatever state the body has after being added.
      body->forceActivationState(dynamic.isSleeping() ? ISLAND_SLEEPING : ACTIVE_TAG);
    }
  }
  // The loop may have ended on a low number; this puts it past all ids of the batch, so the next
  // body gets a fresh one.
  m_broadphase->m_gid = firstId + static_cast<int>(batch.size());
  m_world->KeepOrder(bodies);
  for (PxRigidActor* actor : batch) {
    if (actor->getType() == PxActorType::eRIGID_DYNAMIC) {
      m_dynamics.push_back(actor);
    }
  }
}

// Rewrites the tails of Bullet's two body lists in the order given. The bodies must be the last
// ones added; if the checks show otherwise, the lists are left untouched.
void PxWorld::KeepOrder(const std::vector<btRigidBody*>& bodies) {
  const int count = static_cast<int>(bodies.size());
  const int first = m_collisionObjects.size() - count;
  int moving = 0;
  for (btRigidBody* body : bodies) {
    // Kinematic bodies count as moving here, as Bullet lists them among the non-static ones.
    moving += body->isStaticObject() ? 0 : 1;
  }
  const int firstMoving = m_nonStaticRigidBodies.size() - moving;
  if (first < 0 || firstMoving < 0) {
    return;
  }
  for (btRigidBody* body : bodies) {
    if (body->getWorldArrayIndex() < first) {
      return;  // not all of them among the last ones added
    }
  }
  int nextMoving = firstMoving;
  for (int i = 0; i < count; ++i) {
    m_collisionObjects[first + i] = bodies[std::size_t(i)];
    // Bullet finds an object by this index when removing it, so it must match the new place.
    bodies[std::size_t(i)]->setWorldArrayIndex(first + i);
    if (!bodies[std::size_t(i)]->isStaticObject()) {
      m_nonStaticRigidBodies[nextMoving++] = bodies[std::size_t(i)];
    }
  }
}

// Brings the world up to date for a query, with actors added since the last step and the bounds of
// moved bodies. The caller must hold m_stepLock.
void PxSceneImpl::RefreshBounds() {
  if (!m_pending.empty()) {
    TakePending();
  }
  if (m_aabbsStale) {
    m_world->updateAabbs();
    m_aabbsStale = false;
  }
}

namespace {

// The query shapes of the object that pass the filter, each with its world transform.
template <typename Visit>
void ForEachQueryShape(const btCollisionObject* object, const PxSceneQueryFilterData& filter,
                       Visit visit) {
  // Goes through the actor's shapes, not the body's collision shape, so a hit can be told by its
  // PxShape even in a compound.
  auto* actor = static_cast<PxRigidActor*>(object->getUserPointer());
  if (!actor || !KindPasses(*actor, filter.flags)) {
    return;
  }
  for (PxU32 i = 0; i < actor->getNbShapes(); ++i) {
    PxShape* shape = nullptr;
    actor->getShapes(&shape, 1, i);
    if ((shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE) &&
        QueryPasses(filter.data, shape->getQueryFilterData())) {
      visit(shape, ShapeWorld(*actor, *shape));
    }
  }
}

// Runs the layer's own per-shape test for every broadphase candidate of the ray, keeping each
// hit of a shape the pre-filter lets through.
class RayCandidates : public btCollisionWorld::RayResultCallback {
 public:
  // The fraction runs from 0 at the start of the ray to 1 at its end.
  struct Hit {
    PxShape* shape;
    float fraction;
    btVector3 point;
    btVector3 normal;
  };
  RayCandidates(const btVector3& from, const btVector3& to, const PxSceneQueryFilterData& filter,
                PxSceneQueryFilterCallback* preFilter)
      : m_from(from), m_to(to), m_filter(filter), m_preFilter(preFilter) {}

  // All the work is done here, and false tells Bullet to skip its own test of the object. The hit
  // list is mutable because Bullet calls this as a const method.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ForEachQueryShape(object, m_filter, [&](PxShape* shape, const btTransform& world) {
      if (m_preFilter != nullptr) {
        PxU32 flags = 0;
        if (m_preFilter->preFilter(m_filter.data, shape, flags) == PxSceneQueryHitType::eNONE) {
          return;
        }
      }
      // A fresh result for each shape, so a near hit does not hide those behind it. The
      // post-filter may turn the nearest one down, and then the next is needed.
      btCollisionWorld::ClosestRayResultCallback one(m_from, m_to);
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), m_from),
                                      btTransform(btQuaternion::getIdentity(), m_to), object,
                                      shape->GetBulletShape(), world, one);
      if (one.hasHit()) {
        m_hits.push_back(
            {shape, one.m_closestHitFraction, one.m_hitPointWorld, one.m_hitNormalWorld});
      }
    });
    return false;
  }

  // The base class demands it, but with needsCollision answering false Bullet has no hit to hand
  // over.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return 1.0f; }

  btVector3 m_from;
  btVector3 m_to;
  PxSceneQueryFilterData m_filter;
  PxSceneQueryFilterCallback* m_preFilter;
  mutable std::vector<Hit> m_hits;
};

// Notes whether some contact point lies at or below zero distance. Bullet may also report points
// with a gap between the surfaces, and those are no overlap.
class Touch : public btCollisionWorld::ContactResultCallback {
 public:
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (point.getDistance() <= 0.0f) {
      m_hit = true;
    }
    return 0.0f;
  }
  bool m_hit = false;
};

class OverlapCandidates : public btBroadphaseAabbCallback {
 public:
  OverlapCandidates(btCollisionWorld& world, btCollisionObject& query,
                    const PxSceneQueryFilterData& filter, PxShape** buffer, PxU32 size,
                    PxSceneQueryFilterCallback* preFilter)
      : m_world(world),
        m_query(query),
        m_filter(filter),
        m_buffer(buffer),
        m_size(size),
        m_preFilter(preFilter) {}

  // Counts one hit past the buffer at most: with room for 4, the fifth is counted but not stored,
  // and the shapes after it are not tested.
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ForEachQueryShape(object, m_filter, [&](PxShape* shape, const btTransform& world) {
      if (m_count > m_size) {
        return;  // overflowed: the buffer is full and the answer known
      }
      if (m_preFilter != nullptr) {
        PxU32 flags = 0;
        if (m_preFilter->preFilter(m_filter.data, shape, flags) == PxSceneQueryHitType::eNONE) {
          return;
        }
      }
      // A temporary object carrying this one shape, so that a compound's parts are tested one by
      // one.
      btCollisionObject other;
      other.setCollisionShape(shape->GetBulletShape());
      other.setWorldTransform(world);
      Touch touch;
      touch.m_closestDistanceThreshold = 0.0f;
      m_world.contactPairTest(&m_query, &other, touch);
      if (touch.m_hit) {
        if (m_count < m_size) {
          m_buffer[m_count] = shape;
        }
        ++m_count;
      }
    });
    return true;
  }

  btCollisionWorld& m_world;
  btCollisionObject& m_query;
  PxSceneQueryFilterData m_filter;
  PxShape** m_buffer;
  PxU32 m_size;
  PxSceneQueryFilterCallback* m_preFilter;
  PxU32 m_count = 0;
};

}  // namespace

// Gathers the hits of all shapes along the ray, sorts them by distance and returns the first that
// the post-filter accepts. The direction must have length 1, because the hit distance is the
// fraction times the distance given.
bool PxSceneImpl::raycastSingle(const PxVec3& origin, const PxVec3& unitDir, float distance,
                                PxU32 outputFlags, PxRaycastHit& hit,
                                const PxSceneQueryFilterData& filter,
                                PxSceneQueryFilterCallback* filterCall) {
  hit = PxRaycastHit();
  if (!(distance > 0.0f)) {
    return false;
  }
  const bool pre = filterCall != nullptr && (filter.flags & PxSceneQueryFilterFlag::ePREFILTER);
  const bool post = filterCall != nullptr && (filter.flags & PxSceneQueryFilterFlag::ePOSTFILTER);
  // A parked step goes to a worker, and the lock then keeps the query from overlapping it: the
  // query sees the world as it was before the step or after it.
  HandOverParkedStep();
  std::lock_guard<std::mutex> lock(m_stepLock);
  RefreshBounds();
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + unitDir * distance);
  RayCandidates candidates(from, to, filter, pre ? filterCall : nullptr);
  m_world->rayTest(from, to, candidates);
  // Hits at equal fractions stay in the order the broadphase gave them.
  std::stable_sort(candidates.m_hits.begin(), candidates.m_hits.end(),
                   [](const RayCandidates::Hit& a, const RayCandidates::Hit& b) {
                     return a.fraction < b.fraction;
                   });
  const PxU32 flags = outputFlags & (PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eNORMAL |
                                     PxSceneQueryFlag::eDISTANCE);
  for (const RayCandidates::Hit& found : candidates.m_hits) {
    PxRaycastHit candidate;
    candidate.shape = found.shape;
    // A fraction of 0.25 on a ray of length 20 gives 5.
    candidate.distance = found.fraction * distance;
    candidate.impact = ToPx(found.point);
    candidate.normal = ToPx(found.normal.normalized());
    candidate.flags = flags;
    if (post) {
      // The post-filter takes a sweep hit, so the ray's hit is copied into one for the question.
      PxSweepHit asked;
      asked.shape = candidate.shape;
      asked.impact = candidate.impact;
      asked.normal = candidate.normal;
      asked.distance = candidate.distance;
      asked.flags = flags;
      if (filterCall->postFilter(filter.data, asked) == PxSceneQueryHitType::eNONE) {
        continue;
      }
    }
    hit = candidate;
    return true;
  }
  return false;
}

// Returns the number of overlapping shapes, or -1 if they do not all fit; the buffer then holds
// the first ones found.
PxI32 PxSceneImpl::overlapMultiple(const PxGeometry& geometry, const PxTransform& pose,
                                   PxShape** buffer, PxU32 size,
                                   const PxSceneQueryFilterData& filter,
                                   PxSceneQueryFilterCallback* filterCall) {
  std::unique_ptr<btCollisionShape> shape(PxMakeQueryShape(geometry));
  if (!shape) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "overlapMultiple: box, sphere or capsule only");
    return 0;
  }
  if (!PxFinite(pose)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "overlapMultiple: the pose is not finite");
    return 0;
  }
  // Without a buffer the call still answers whether anything overlaps: -1 for yes, 0 for no.
  if (buffer == nullptr) {
    size = 0;
  }
  HandOverParkedStep();
  std::lock_guard<std::mutex> lock(m_stepLock);
  RefreshBounds();
  btCollisionObject query;
  query.setCollisionShape(shape.get());
  query.setWorldTransform(ToBt(pose));
  btVector3 lo;
  btVector3 hi;
  shape->getAabb(query.getWorldTransform(), lo, hi);
  const bool pre = filterCall != nullptr && (filter.flags & PxSceneQueryFilterFlag::ePREFILTER);
  OverlapCandidates candidates(*m_world, query, filter, buffer, size, pre ? filterCall : nullptr);
  m_broadphase->aabbTest(lo, hi, candidates);
  if (candidates.m_count > size) {
    return -1;
  }
  return static_cast<PxI32>(candidates.m_count);
}

// The world's value serves bodies added later. Those already known are set one by one, as Bullet's
// own call passes over sleeping bodies.
void PxSceneImpl::setGravity(const PxVec3& gravity) {
  m_gravity = gravity;
  m_world->setGravity(ToBt(gravity));
  for (PxRigidActor* actor : m_actors) {
    if (actor->getType() == PxActorType::eRIGID_DYNAMIC &&
        !(actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY)) {
      actor->GetBody()->setGravity(ToBt(gravity));
    }
  }
}

// A parameter out of range is refused and nothing is stored; reading one gives 0.
bool PxSceneImpl::setVisualizationParameter(PxVisualizationParameter::Enum p, float value) {
  if (p < 0 || p >= PxVisualizationParameter::eNUM_VALUES) {
    return false;
  }
  m_visualization[p] = value;
  return true;
}

float PxSceneImpl::getVisualizationParameter(PxVisualizationParameter::Enum p) const {
  if (p < 0 || p >= PxVisualizationParameter::eNUM_VALUES) {
    return 0.0f;
  }
  return m_visualization[p];
}

// ---- sweeps ----

btConvexShape* PxMakeQueryShape(const PxGeometry& geometry) {
  // The caller owns the new shape. Null means an invalid size or a kind that cannot be swept.
  switch (geometry.getType()) {
    case PxGeometryType::eBOX: {
      const auto& g = static_cast<const PxBoxGeometry&>(geometry);
      return g.isValid() ? new btBoxShape(ToBt(g.halfExtents)) : nullptr;
    }
    case PxGeometryType::eSPHERE: {
      const auto& g = static_cast<const PxSphereGeometry&>(geometry);
      return g.isValid() ? new btSphereShape(g.radius) : nullptr;
    }
    case PxGeometryType::eCAPSULE: {
      const auto& g = static_cast<const PxCapsuleGeometry&>(geometry);
      // The capsule lies along x, and Bullet wants the distance between the centres of its caps:
      // radius 0.5 and half height 1 pass 0.5 and 2, for a total length of 3.
      return g.isValid() ? new btCapsuleShapeX(g.radius, 2.0f * g.halfHeight) : nullptr;
    }
    default:
      return nullptr;
  }
}

namespace {

// Gathers the query shapes of every broadphase candidate of the sweep that pass the filter
// words and the skip test.
class SweepGather : public btCollisionWorld::ConvexResultCallback {
 public:
  // Keeps references to all three arguments, so it must not outlive them.
  SweepGather(const PxSceneQueryFilterData& filter,
              const std::function<bool(const PxRigidActor&)>& skip,
              std::vector<PxSceneImpl::SweepCandidate>& out)
      : m_filter(filter), m_skip(skip), m_out(out) {}

  // Just collects: the exact test comes later in SweepOne, and the false answer keeps Bullet from
  // making one of its own. An empty skip function skips nobody.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* actor = static_cast<PxRigidActor*>(object->getUserPointer());
    if (!actor || (m_skip && m_skip(*actor))) {
      return false;
    }
    ForEachQueryShape(object, m_filter, [&](PxShape* shape, const btTransform& world) {
      m_out.push_back({shape, world});
    });
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult&, bool) override { return 1.0f; }

 private:
  const PxSceneQueryFilterData& m_filter;
  const std::function<bool(const PxRigidActor&)>& m_skip;
  std::vector<PxSceneImpl::SweepCandidate>& m_out;
};

// The exact sweep of the shape against one candidate: false without a hit, or when the volume
// only grazes the surface or moves away from it. The normal faces back along the sweep.
bool SweepOne(const btConvexShape& shape, const btTransform& from, const btTransform& to,
              float distance, const PxSceneImpl::SweepCandidate& candidate, PxSweepHit& hit) {
  // Sweeps against this one shape at its own world transform, so a compound's parts give separate
  // hits. The hit is filled in before the last check, so it counts only if true comes back.
  btCollisionShape* target = candidate.shape->GetBulletShape();
  btCollisionWorld::ClosestConvexResultCallback one(from.getOrigin(), to.getOrigin());
  btCollisionObject other;
  other.setCollisionShape(target);
  other.setWorldTransform(candidate.world);
  btCollisionWorld::objectQuerySingle(&shape, from, to, &other, target, candidate.world, one, 0.0f);
  if (!one.hasHit()) {
    return false;
  }
  hit.shape = candidate.shape;
  hit.impact = ToPx(one.m_hitPointWorld);
  hit.normal = ToPx(one.m_hitNormalWorld.normalized());
  hit.distance = one.m_closestHitFraction * distance;
  const PxVec3 dir = ToPx((to.getOrigin() - from.getOrigin()).normalized());
  if (hit.normal.dot(dir) > 0.0f) {
    hit.normal = -hit.normal;
  }
  // After the flip the product is zero or negative. A value of -0.5 is a hit; one of -0.00005
  // means sliding along the surface and is none.
  return hit.normal.dot(dir) <= -1e-4f;
}

// Checks that the values are finite and says nothing about the length of the direction.
bool SweepInputValid(const PxTransform& pose, const PxVec3& unitDir, float distance) {
  return PxFinite(pose) && PxFinite(unitDir) && PxFinite(distance);
}

}  // namespace

// Leaves in found the hits in order of distance, ending with the nearest blocking one if there is
// any. The caller must hold m_stepLock and have called RefreshBounds, since the candidate list is
// a member shared by all sweeps.
void PxSceneImpl::SweepAll(const btConvexShape& shape, const PxTransform& pose,
                           const PxVec3& unitDir, float distance,
                           const PxSceneQueryFilterData& filter,
                           PxSceneQueryFilterCallback* filterCall,
                           const std::function<bool(const PxRigidActor&)>& skip,
                           const PxShape* cache, bool single, std::vector<SweepFound>& found) {
  found.clear();
  m_sweepCandidates.clear();
  const btTransform from = ToBt(pose);
  btTransform to = from;
  to.setOrigin(from.getOrigin() + ToBt(unitDir) * distance);
  SweepGather gather(filter, skip, m_sweepCandidates);
  m_world->convexSweepTest(&shape, from, to, gather, 0.0f);
  if (cache != nullptr) {
    // Compared, never read: a cache shape released since is simply not found.
    auto at = std::find_if(m_sweepCandidates.begin(), m_sweepCandidates.end(),
                           [&](const SweepCandidate& c) { return c.shape == cache; });
    if (at != m_sweepCandidates.end()) {
      // Brings the cached shape to the front and moves those before it back by one: A, B, C with C
      // cached becomes C, A, B. A blocking hit on it then rules out farther hits before the
      // post-filter is asked about them.
      std::rotate(m_sweepCandidates.begin(), at, at + 1);
    }
  }
  const bool pre = filterCall != nullptr && (filter.flags & PxSceneQueryFilterFlag::ePREFILTER);
  const bool post = filterCall != nullptr && (filter.flags & PxSceneQueryFilterFlag::ePOSTFILTER);
  // Starts beyond any possible hit, as a hit lies at most at the full distance, so a hit at the
  // very end still passes the strict comparison below.
  float blockAt = 2.0f * distance;  // the nearest blocking hit so far
  for (const SweepCandidate& candidate : m_sweepCandidates) {
    PxSceneQueryHitType::Enum type = PxSceneQueryHitType::eTOUCH;
    if (pre) {
      PxU32 flags = 0;
      type = filterCall->preFilter(filter.data, candidate.shape, flags);
      if (type == PxSceneQueryHitType::eNONE) {
        continue;
      }
    }
    PxSweepHit hit;
    // Hits at or behind the nearest blocking one so far are dropped here, before the post-filter
    // sees them.
    if (!SweepOne(shape, from, to, distance, candidate, hit) || !(hit.distance < blockAt)) {
      continue;
    }
    if (post) {
      // This answer replaces that of the pre-filter.
      type = filterCall->postFilter(filter.data, hit);
      if (type == PxSceneQueryHitType::eNONE) {
        continue;
      }
    }
    // For a single sweep every accepted hit blocks, so the search closes in on the nearest.
    // Without filters, a multiple sweep has nothing but touches.
    const bool blocks = single || type == PxSceneQueryHitType::eBLOCK;
    if (blocks) {
      blockAt = hit.distance;
    }
    found.push_back({hit, blocks});
  }
  std::stable_sort(found.begin(), found.end(), [](const SweepFound& a, const SweepFound& b) {
    return a.hit.distance < b.hit.distance;
  });
  auto block =
      std::find_if(found.begin(), found.end(), [](const SweepFound& f) { return f.blocks; });
  if (block != found.end()) {
    // Hits found before a nearer block turned up are still listed. A touch at 5, a block at 4 and
    // then a block at 3 sort to 3, 4, 5, and the last two go.
    found.erase(block + 1, found.end());
  }
}

// Returns the nearest accepted hit and passes over the actors the skip function names. On false
// the hit is left reset.
bool PxSceneImpl::SweepConvex(const btConvexShape& shape, const PxTransform& pose,
                              const PxVec3& unitDir, float distance,
                              const PxSceneQueryFilterData& filter,
                              PxSceneQueryFilterCallback* filterCall,
                              const std::function<bool(const PxRigidActor&)>& skip,
                              PxSweepHit& hit) {
  hit = PxSweepHit();
  if (!SweepInputValid(pose, unitDir, distance)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "sweep: the pose or direction is not finite");
    return false;
  }
  if (!(distance > 0.0f)) {
    return false;
  }
  HandOverParkedStep();
  std::lock_guard<std::mutex> lock(m_stepLock);
  RefreshBounds();
  SweepAll(shape, pose, unitDir, distance, filter, filterCall, skip, nullptr, true, m_sweepFound);
  if (m_sweepFound.empty()) {
    return false;
  }
  // Copied out while the lock is held, because the list is reused by the next sweep.
  hit = m_sweepFound.front().hit;
  return true;
}

// Fills the buffer with the nearest hits and returns their number, or -1 if there were more than
// fit. The cache is a hint about which shape to try first.
PxI32 PxSceneImpl::sweepMultiple(const PxGeometry& geometry, const PxTransform& pose,
                                 const PxVec3& unitDir, float distance, PxU32 outputFlags,
                                 PxSweepHit* hitBuffer, PxU32 size, bool& blockingHit,
                                 const PxSceneQueryFilterData& filter,
                                 PxSceneQueryFilterCallback* filterCall,
                                 const PxSceneQueryCache* cache) {
  blockingHit = false;
  std::unique_ptr<btConvexShape> shape(PxMakeQueryShape(geometry));
  if (!shape) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "sweepMultiple: box, sphere or capsule only");
    return 0;
  }
  if (!SweepInputValid(pose, unitDir, distance)) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER,
              "sweepMultiple: the pose or direction is not finite");
    return 0;
  }
  if (!(distance > 0.0f)) {
    return 0;
  }
  if (hitBuffer == nullptr) {
    size = 0;
  }
  HandOverParkedStep();
  std::lock_guard<std::mutex> lock(m_stepLock);
  RefreshBounds();
  SweepAll(*shape, pose, unitDir, distance, filter, filterCall, nullptr,
           cache != nullptr ? cache->shape : nullptr, false, m_sweepFound);
  const PxU32 flags = outputFlags & (PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eNORMAL |
                                     PxSceneQueryFlag::eDISTANCE);
  const std::size_t kept = std::min<std::size_t>(m_sweepFound.size(), size);
  for (std::size_t i = 0; i < kept; ++i) {
    hitBuffer[i] = m_sweepFound[i].hit;
    hitBuffer[i].flags = flags;
  }
  // The blocking hit is the last of the list; it counts when it is in the buffer.
  blockingHit = kept > 0 && m_sweepFound[kept - 1].blocks;
  // With 5 hits and room for 3, the three nearest are in the buffer, -1 is returned and
  // blockingHit is false, as the block could only be the fifth.
  return m_sweepFound.size() > size ? -1 : PxI32(m_sweepFound.size());
}

// Builds the shape and leaves the rest to SweepConvex, which takes the lock and checks the pose,
// direction and distance.
bool PxSceneImpl::sweepSingle(const PxGeometry& geometry, const PxTransform& pose,
                              const PxVec3& unitDir, float distance, PxU32 outputFlags,
                              PxSweepHit& hit, const PxSceneQueryFilterData& filter,
                              PxSceneQueryFilterCallback* filterCall) {
  std::unique_ptr<btConvexShape> shape(PxMakeQueryShape(geometry));
  if (!shape) {
    PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "sweepSingle: box, sphere or capsule only");
    hit = PxSweepHit();
    return false;
  }
  const bool found = SweepConvex(*shape, pose, unitDir, distance, filter, filterCall, nullptr, hit);
  // The flags repeat which of the three values the caller asked for; a miss has none.
  hit.flags = found ? outputFlags & (PxSceneQueryFlag::eIMPACT | PxSceneQueryFlag::eNORMAL |
                                     PxSceneQueryFlag::eDISTANCE)
                    : 0;
  return found;
}
