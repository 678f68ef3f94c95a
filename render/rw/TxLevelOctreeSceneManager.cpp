#include "render/rw/TxLevelOctreeSceneManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"

namespace {

const RwBBox kZeroBox{};

PVec3 SizeOf(const RwBBox& box) {
  return PVec3{box.upper.x - box.lower.x, box.upper.y - box.lower.y, box.upper.z - box.lower.z};
}

// The items' box of a node without items with a sector: every union with it gives the other.
RwBBox NoItemsBox() {
  const float inf = std::numeric_limits<float>::infinity();
  return RwBBox{PVec3{-inf, -inf, -inf}, PVec3{inf, inf, inf}};
}

// The box around a and b; a box with a coordinate that is not a number becomes the box around
// everything, so no test on it leaves out what the item's own test would take.
void Unite(RwBBox& a, const RwBBox& b) {
  const float v[6] = {b.lower.x, b.lower.y, b.lower.z, b.upper.x, b.upper.y, b.upper.z};
  for (const float x : v) {
    if (std::isnan(x)) {
      const float inf = std::numeric_limits<float>::infinity();
      a = RwBBox{PVec3{inf, inf, inf}, PVec3{-inf, -inf, -inf}};
      return;
    }
  }
  a.lower = PVec3{std::fmin(a.lower.x, b.lower.x), std::fmin(a.lower.y, b.lower.y),
                  std::fmin(a.lower.z, b.lower.z)};
  a.upper = PVec3{std::fmax(a.upper.x, b.upper.x), std::fmax(a.upper.y, b.upper.y),
                  std::fmax(a.upper.z, b.upper.z)};
}

bool SameBox(const RwBBox& a, const RwBBox& b) {
  return a.lower.x == b.lower.x && a.lower.y == b.lower.y && a.lower.z == b.lower.z &&
         a.upper.x == b.upper.x && a.upper.y == b.upper.y && a.upper.z == b.upper.z;
}

// Whether inner lies inside outer without reaching any of its faces (false for a coordinate
// that is not a number): then outer stays the same without inner.
bool StrictlyInside(const RwBBox& inner, const RwBBox& outer) {
  return inner.lower.x > outer.lower.x && inner.lower.y > outer.lower.y &&
         inner.lower.z > outer.lower.z && inner.upper.x < outer.upper.x &&
         inner.upper.y < outer.upper.y && inner.upper.z < outer.upper.z;
}

}  // namespace

namespace {

using Planes = float[RwCamera::kPlaneCount][4];

inline int TestSphere(const Planes& planes, const PVec4& sphere) {
  int result = 2;
  for (const float* p : planes) {
    const float distance = p[0] * sphere.x + p[1] * sphere.y + p[2] * sphere.z + p[3];
    if (distance < -sphere.w) {
      return 0;
    }
    if (distance < sphere.w) {
      result = 1;
    }
  }
  return result;
}

void LoadPlanes(const RwCamera* camera, Planes& planes) {
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    const float* p = RwCamera::GetFrustumPlane(camera, i);
    for (int k = 0; k < 4; ++k) {
      planes[i][k] = p[k];
    }
  }
}

}  // namespace

int FrustumTestSphere(const RwCamera* camera, const PVec4& sphere) {
  Planes planes;
  LoadPlanes(camera, planes);
  return TestSphere(planes, sphere);
}

// Items

const RwBBox& TxOctreeItem::GetBox() const {
  return m_object != nullptr
             ? RpWorldSector::GetBoundingBox(static_cast<const RpWorldSector*>(m_object))
             : kZeroBox;
}

void TxOctreeItem::Update() { m_manager->UpdateItem(this); }

void TxOctreeItem::Remove() { m_manager->RemoveItem(this); }

bool TxOctreeItem::CentreInside(const RwBBox& box) const {
  PVec3 centre;
  RwBoxCentre(GetBox(), centre);
  return RwPointInBox(box, centre) != 0;
}

// Nodes

namespace {
PVec3 HalfOf(const RwBBox& box) {
  const PVec3 size = SizeOf(box);
  return PVec3{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
}

// Box grown by half its size on every side.
RwBBox LooseBoxOf(const RwBBox& box) {
  const PVec3 half = HalfOf(box);
  return RwBBox{PVec3{box.upper.x + half.x, box.upper.y + half.y, box.upper.z + half.z},
                PVec3{box.lower.x - half.x, box.lower.y - half.y, box.lower.z - half.z}};
}
}  // namespace

TxOctreeNode::TxOctreeNode(const RwBBox& box, TxOctreeNode* parent, int index)
    : m_box(box),
      m_halfExtent(HalfOf(box)),
      m_parent(parent),
      m_index(std::uint8_t(index)),
      m_itemsBox(NoItemsBox()),
      m_looseBox(LooseBoxOf(box)) {
  RwBoxSphere(m_looseBox, m_looseSphere);
}

TxOctreeNode::~TxOctreeNode() {
  for (TxOctreeItem* item : m_items) {
    if (item->m_node == this) {
      item->m_node = nullptr;
    }
  }
}

PVec3 TxOctreeNode::GetCentre() const {
  PVec3 centre;
  return RwBoxCentre(m_box, centre);
}

namespace {
PVec4 ItemSphere(const TxOctreeItem* item) {
  PVec4 sphere;
  return RwBoxSphere(item->GetBox(), sphere);
}
}  // namespace

void TxOctreeNode::Add(TxOctreeItem* item) {
  const int before = m_items.GetCount();
  m_items.Add(item);
  if (m_items.GetCount() == before) {
    return;  // no memory: the item stays in no node
  }
  m_spheres.push_back(SSphere{ItemSphere(item), item->GetObject()});
  m_boxes.push_back(item->GetBox());
  item->m_node = this;
  CountItems(1);
  if (m_spheres.back().sector != nullptr) {
    Refit(&m_boxes.back(), nullptr);
  }
}

void TxOctreeNode::Refresh(const TxOctreeItem* item) {
  const int i = m_items.IndexOf(item);
  if (i < 0) {
    return;
  }
  SSphere& entry = m_spheres[std::size_t(i)];
  RwBBox& box = m_boxes[std::size_t(i)];
  const bool had = entry.sector != nullptr;
  const RwBBox old = box;
  entry = SSphere{ItemSphere(item), item->GetObject()};
  box = item->GetBox();
  Refit(entry.sector != nullptr ? &box : nullptr, had ? &old : nullptr);
}

bool TxOctreeNode::Remove(TxOctreeItem* item) {
  const int i = m_items.IndexOf(item);
  if (i < 0) {
    return false;
  }
  const bool had = m_spheres[std::size_t(i)].sector != nullptr;
  const RwBBox old = m_boxes[std::size_t(i)];
  m_items.RemoveAt(i);
  m_spheres.erase(m_spheres.begin() + i);
  m_boxes.erase(m_boxes.begin() + i);
  if (item->m_node == this) {
    item->m_node = nullptr;
  }
  CountItems(-1);
  if (had) {
    Refit(nullptr, &old);
  }
  return true;
}

void TxOctreeNode::CountItems(int delta) {
  for (TxOctreeNode* n = this; n != nullptr; n = n->m_parent) {
    const bool had = n->m_count > 0;
    n->m_count += delta;
    const bool has = n->m_count > 0;
    if (had != has && n->m_parent != nullptr) {
      n->m_parent->m_occupied = std::uint8_t(has ? n->m_parent->m_occupied | (1u << n->m_index)
                                                 : n->m_parent->m_occupied & ~(1u << n->m_index));
    }
  }
}

void TxOctreeNode::Refit(const RwBBox* added, const RwBBox* removed) {
  const bool exact = removed != nullptr && !StrictlyInside(*removed, m_itemsBox);
  if (!exact && added == nullptr) {
    return;
  }
  for (TxOctreeNode* n = this; n != nullptr; n = n->m_parent) {
    RwBBox box = n->m_itemsBox;
    if (exact) {
      box = NoItemsBox();
      for (std::size_t i = 0; i < n->m_boxes.size(); ++i) {
        if (n->m_spheres[i].sector != nullptr) {
          Unite(box, n->m_boxes[i]);
        }
      }
      for (const TxOctreeNode* child : n->m_children) {
        if (child != nullptr) {
          Unite(box, child->m_itemsBox);
        }
      }
    } else {
      Unite(box, *added);
    }
    if (SameBox(box, n->m_itemsBox)) {
      return;
    }
    n->m_itemsBox = box;
  }
}

int TxOctreeNode::ChildIndexOf(const PVec3& point) const {
  const PVec3 centre = GetCentre();
  return (point.x > centre.x ? 4 : 0) | (point.y > centre.y ? 2 : 0) | (point.z > centre.z ? 1 : 0);
}

RwBBox TxOctreeNode::OctantBox(int index) const {
  const PVec3 centre = GetCentre();
  RwBBox box;
  box.upper.x = (index & 4) != 0 ? m_box.upper.x : centre.x;
  box.lower.x = (index & 4) != 0 ? centre.x : m_box.lower.x;
  box.upper.y = (index & 2) != 0 ? m_box.upper.y : centre.y;
  box.lower.y = (index & 2) != 0 ? centre.y : m_box.lower.y;
  box.upper.z = (index & 1) != 0 ? m_box.upper.z : centre.z;
  box.lower.z = (index & 1) != 0 ? centre.z : m_box.lower.z;
  return box;
}

// Manager

TxLevelOctreeSceneManager::TxLevelOctreeSceneManager()
    : TxLevelOctreeSceneManager(
          RwBBox{PVec3{500.0f, 500.0f, 500.0f}, PVec3{-500.0f, -500.0f, -500.0f}},
          kDefaultDepthLimit) {}

TxLevelOctreeSceneManager::TxLevelOctreeSceneManager(const RwBBox& box, int depthLimit) {
  SetBounds(box, depthLimit);
}

TxLevelOctreeSceneManager::~TxLevelOctreeSceneManager() { DeleteNodes(); }

TxLevelOctreeSceneManager* TxLevelOctreeSceneManager::Create() {
  auto* manager = new (std::nothrow) TxLevelOctreeSceneManager();
  if (manager != nullptr) {
    manager->AddRef();
  }
  return manager;
}

int TxLevelOctreeSceneManager::Release(TxLevelOctreeSceneManager* manager) {
  if (manager != nullptr) {
    manager->RwObject::Release();
  }
  return 1;
}

TxOctreeItem* TxLevelOctreeSceneManager::CreateItem() {
  return new (std::nothrow) TxOctreeItem(this);
}

void TxLevelOctreeSceneManager::DestroyItem(TxOctreeItem* item) {
  if (item == nullptr) {
    return;
  }
  RemoveItem(item);
  delete item;
}

void TxLevelOctreeSceneManager::DeleteNodes() {
  // Depth-first without recursion: a node is deleted once its children are.
  std::vector<TxOctreeNode*> stack;
  if (m_root != nullptr) {
    stack.push_back(m_root);
  }
  while (!stack.empty()) {
    TxOctreeNode* node = stack.back();
    bool pushed = false;
    for (TxOctreeNode*& child : node->m_children) {
      if (child != nullptr) {
        stack.push_back(child);
        child = nullptr;
        pushed = true;
      }
    }
    if (!pushed) {
      stack.pop_back();
      delete node;
    }
  }
  m_root = nullptr;
}

void TxLevelOctreeSceneManager::SetBounds(const RwBBox& box, int depthLimit) {
  // The items of the old tree, in walk order, go into the new one.
  std::vector<TxOctreeItem*> held;
  std::vector<TxOctreeNode*> stack;
  if (m_root != nullptr) {
    stack.push_back(m_root);
  }
  while (!stack.empty()) {
    TxOctreeNode* node = stack.back();
    stack.pop_back();
    for (TxOctreeItem* item : node->m_items) {
      held.push_back(item);
    }
    for (int i = 7; i >= 0; --i) {
      if (node->m_children[kVisitOrder[i]] != nullptr) {
        stack.push_back(node->m_children[kVisitOrder[i]]);
      }
    }
  }
  DeleteNodes();
  m_depthLimit = depthLimit;
  float lowest = box.lower.x;
  lowest = box.lower.y < lowest ? box.lower.y : lowest;
  lowest = box.lower.z < lowest ? box.lower.z : lowest;
  float h = std::fabs(lowest);
  h = box.upper.x > h ? box.upper.x : h;
  h = box.upper.y > h ? box.upper.y : h;
  h = box.upper.z > h ? box.upper.z : h;
  m_root = new (std::nothrow) TxOctreeNode(RwBBox{PVec3{h, h, h}, PVec3{-h, -h, -h}}, nullptr);
  for (TxOctreeItem* item : held) {
    item->m_node = nullptr;
    UpdateItem(item);
  }
}

int TxLevelOctreeSceneManager::DepthLimitFor(int items, const RwBBox& box) {
  // The root's side, as SetBounds makes it, halves at every level.
  float h = std::fabs(std::fmin(box.lower.x, std::fmin(box.lower.y, box.lower.z)));
  h = std::fmax(h, std::fmax(box.upper.x, std::fmax(box.upper.y, box.upper.z)));
  // The share of the root's ground the box's two longest sides cover (1 without a size).
  const PVec3 size = SizeOf(box);
  double sides[3] = {std::fmax(size.x, 0.0f), std::fmax(size.y, 0.0f), std::fmax(size.z, 0.0f)};
  std::sort(sides, sides + 3);
  double share = 1.0;
  if (h > 0.0f && sides[1] > 0.0) {
    share = std::fmin(1.0, sides[2] / (2.0 * h)) * std::fmin(1.0, sides[1] / (2.0 * h));
  }
  int depth = kDefaultDepthLimit;
  double nodes = std::ldexp(1.0, 2 * depth) * share;  // 4^depth over the box's ground
  while (depth < kMaxDepthLimit && nodes * kItemsPerNode < double(items)) {
    nodes *= 4.0;
    ++depth;
  }
  while (depth > kDefaultDepthLimit && std::ldexp(2.0f * h, -depth) < 1.0f) {
    --depth;
  }
  return depth;
}

void TxLevelOctreeSceneManager::Insert(TxOctreeItem* item, TxOctreeNode* node, int depth) {
  for (;;) {
    const PVec3 size = SizeOf(item->GetBox());
    const PVec3& half = node->m_halfExtent;
    if (depth >= m_depthLimit || half.x < size.x || half.y < size.y || half.z < size.z) {
      node->Add(item);
      return;
    }
    PVec3 centre;
    RwBoxCentre(item->GetBox(), centre);
    const int index = node->ChildIndexOf(centre);
    if (node->m_children[index] == nullptr) {
      node->m_children[index] =
          new (std::nothrow) TxOctreeNode(node->OctantBox(index), node, index);
      if (node->m_children[index] == nullptr) {
        node->Add(item);
        return;
      }
      node->m_childLooseBoxes[index] = node->m_children[index]->m_looseBox;
    }
    node = node->m_children[index];
    ++depth;
  }
}

void TxLevelOctreeSceneManager::UpdateItem(TxOctreeItem* item) {
  if (item == nullptr || m_root == nullptr) {
    return;
  }
  if (item->m_node != nullptr) {
    if (item->CentreInside(item->m_node->m_box)) {
      item->m_node->Refresh(item);
      return;
    }
    item->m_node->Remove(item);
    if (!item->CentreInside(m_root->m_box)) {
      m_root->Add(item);
      return;
    }
  }
  Insert(item, m_root, 0);
}

void TxLevelOctreeSceneManager::RemoveItem(TxOctreeItem* item) {
  if (item != nullptr && item->m_node != nullptr) {
    item->m_node->Remove(item);
    item->m_node = nullptr;
  }
}

int TxLevelOctreeSceneManager::SphereBoxTest(const PVec4& sphere, const RwBBox& box) {
  const float c[3] = {sphere.x, sphere.y, sphere.z};
  const float lo[3] = {box.lower.x, box.lower.y, box.lower.z};
  const float hi[3] = {box.upper.x, box.upper.y, box.upper.z};
  float distance = 0.0f;
  float toLower = 0.0f;
  float toUpper = 0.0f;
  for (int a = 0; a < 3; ++a) {
    if (c[a] < lo[a]) {
      distance += (lo[a] - c[a]) * (lo[a] - c[a]);
    } else if (c[a] > hi[a]) {
      distance += (c[a] - hi[a]) * (c[a] - hi[a]);
    }
    toLower += (lo[a] - c[a]) * (lo[a] - c[a]);
    toUpper += (hi[a] - c[a]) * (hi[a] - c[a]);
  }
  const float r2 = sphere.w * sphere.w;
  if (distance > r2) {
    return 0;
  }
  return toLower < r2 && toUpper < r2 ? 1 : 2;
}

namespace {

// A walk from the root with a wholly-inside flag, on the manager's reused stack. nodeTest(loose
// box) gives 0 (skip the node and all below), 1 (wholly inside: every item below is taken) or 2
// (partly: items are tested). A child is tested before it is pushed, on the copy of its loose
// box its parent keeps, so a skipped child is never read.
template <typename NodeTest, typename ItemVisit>
void WalkInside(std::vector<std::pair<TxOctreeNode*, uint32_t>>& stack, TxOctreeNode* root,
                const NodeTest& nodeTest, const ItemVisit& visit) {
  stack.clear();
  if (root != nullptr) {
    const int test = nodeTest(root->GetLooseBox());
    if (test != 0) {
      stack.emplace_back(root, test == 1 ? 1u : 0u);
    }
  }
  while (!stack.empty()) {
    auto [node, state] = stack.back();
    stack.pop_back();
    const bool inside = state != 0;
    const int count = node->GetItems().GetCount();
    for (int i = 0; i < count; ++i) {
      visit(node, i, inside);
    }
    for (int i = 7; i >= 0; --i) {
      const int index = TxLevelOctreeSceneManager::kVisitOrder[i];
      TxOctreeNode* child = node->GetChild(index);
      if (child == nullptr) {
        continue;
      }
      if (inside) {
        stack.emplace_back(child, 1u);
        continue;
      }
      const int test = nodeTest(node->GetChildLooseBox(index));
      if (test != 0) {
        stack.emplace_back(child, test == 1 ? 1u : 0u);
      }
    }
  }
}

}  // namespace

void TxLevelOctreeSceneManager::QueryBox(const RwBBox& box, ItemList& result,
                                         const TxOctreeItem* excluded) const {
  WalkInside(
      m_walk, m_root,
      [&box](const RwBBox& loose) {
        if (RwBoxesDisjoint(loose, box) != 0) {
          return 0;
        }
        return RwBoxInsideBox(loose, box) != 0 ? 1 : 2;
      },
      [&](const TxOctreeNode* node, int i, bool inside) {
        TxOctreeItem* item = node->GetItems()[i];
        if (item != excluded && (inside || RwBoxesDisjoint(node->ItemBox(i), box) == 0)) {
          result.Add(item);
        }
      });
}

void TxLevelOctreeSceneManager::QuerySphere(const PVec4& sphere, ItemList& result,
                                            const TxOctreeItem* excluded) const {
  WalkInside(
      m_walk, m_root, [&sphere](const RwBBox& loose) { return SphereBoxTest(sphere, loose); },
      [&](const TxOctreeNode* node, int i, bool inside) {
        TxOctreeItem* item = node->GetItems()[i];
        if (item != excluded && (inside || SphereBoxTest(sphere, node->ItemBox(i)) != 0)) {
          result.Add(item);
        }
      });
}

namespace {

RwBBox Grown(const RwBBox& box, float margin) {
  return RwBBox{PVec3{box.upper.x + margin, box.upper.y + margin, box.upper.z + margin},
                PVec3{box.lower.x - margin, box.lower.y - margin, box.lower.z - margin}};
}

}  // namespace

void TxLevelOctreeSceneManager::QuerySegment(const PVec3& start, const PVec3& end, float margin,
                                             PBaseArray<RpWorldSector, 1>& result) const {
  if (m_root == nullptr) {
    return;
  }
  const RwBBox box{
      PVec3{std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z)},
      PVec3{std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z)}};
  const float s[3] = {start.x, start.y, start.z};
  float inverse[3];
  bool flat[3];
  const float d[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
  for (int i = 0; i < 3; ++i) {
    flat[i] = d[i] == 0.0f;
    inverse[i] = flat[i] ? 0.0f : 1.0f / d[i];
  }
  // The loose boxes decide which nodes are walked, as in the box query.
  const auto looseTest = [&](const RwBBox& loose) {
    if (RwBoxesDisjoint(loose, box) != 0) {
      return 0;
    }
    return RwBoxInsideBox(loose, box) != 0 ? 1 : 2;
  };
  // A node is also left out when the segment misses the box around its items' boxes, grown by
  // the margin and a hundred-thousandth of the segment's reach and the margin on each axis: more
  // than the rounding of this test (which multiplies by the inverse direction) and of the items'
  // own (which divides), so no item it drops would be taken. Near and far faces are chosen once
  // per axis by the direction's sign.
  float grow[3];
  bool negative[3];
  for (int i = 0; i < 3; ++i) {
    grow[i] = margin + 1e-5f * (std::fabs(s[i]) + std::fabs(d[i]) + std::fabs(margin));
    negative[i] = d[i] < 0.0f;
  }
  const auto meetsItems = [&](const RwBBox& items) {
    const float lo[3] = {items.lower.x - grow[0], items.lower.y - grow[1], items.lower.z - grow[2]};
    const float hi[3] = {items.upper.x + grow[0], items.upper.y + grow[1], items.upper.z + grow[2]};
    float enter = 0.0f;
    float leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
      if (flat[i]) {
        if (s[i] < lo[i] || s[i] > hi[i]) {
          return false;
        }
        continue;
      }
      const float near = negative[i] ? hi[i] : lo[i];
      const float far = negative[i] ? lo[i] : hi[i];
      enter = std::max(enter, (near - s[i]) * inverse[i]);
      leave = std::min(leave, (far - s[i]) * inverse[i]);
    }
    return enter <= leave;
  };
  m_nodeWalk.clear();
  if (meetsItems(m_root->m_itemsBox)) {
    const int test = looseTest(m_root->m_looseBox);
    if (test != 0) {
      m_nodeWalk.emplace_back(m_root, test == 1 ? 1u : 0u);
    }
  }
  while (!m_nodeWalk.empty()) {
    const auto [node, inside] = m_nodeWalk.back();
    m_nodeWalk.pop_back();
    for (std::size_t i = 0; i < node->m_boxes.size(); ++i) {
      RpWorldSector* sector = node->m_spheres[i].sector;
      const RwBBox& entry = node->m_boxes[i];
      if (sector != nullptr && (inside != 0 || RwBoxesDisjoint(entry, box) == 0) &&
          SegmentMeetsBox(start, end, Grown(entry, margin))) {
        RpWorldSector::PrefetchGeometry(sector);
        result.Add(sector);
      }
    }
    for (int i = 7; i >= 0; --i) {
      const int index = kVisitOrder[i];
      if ((node->m_occupied & (1u << index)) == 0) {
        continue;
      }
      const TxOctreeNode* child = node->m_children[index];
      if (!meetsItems(child->m_itemsBox)) {
        continue;
      }
      if (inside != 0) {
        m_nodeWalk.emplace_back(child, 1u);
        continue;
      }
      const int test = looseTest(node->m_childLooseBoxes[index]);
      if (test != 0) {
        m_nodeWalk.emplace_back(child, test == 1 ? 1u : 0u);
      }
    }
  }
}

bool TxLevelOctreeSceneManager::SegmentMeetsBox(const PVec3& start, const PVec3& end,
                                                const RwBBox& box) {
  const float s[3] = {start.x, start.y, start.z};
  const float d[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
  const float lo[3] = {box.lower.x, box.lower.y, box.lower.z};
  const float hi[3] = {box.upper.x, box.upper.y, box.upper.z};
  float enter = 0.0f;
  float leave = 1.0f;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (s[i] < lo[i] || s[i] > hi[i]) {
        return false;
      }
      continue;
    }
    float t0 = (lo[i] - s[i]) / d[i];
    float t1 = (hi[i] - s[i]) / d[i];
    if (t0 > t1) {
      std::swap(t0, t1);
    }
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) {
      return false;
    }
  }
  return true;
}

namespace {

constexpr uint32_t kAllPlanes = (1u << RwCamera::kPlaneCount) - 1;

// The sphere against the planes not in known (planes it is already known to lie inside): 0 when
// wholly outside one of them, else known with the planes it lies wholly inside added.
inline int TestMasked(const Planes& planes, const PVec4& sphere, uint32_t known, uint32_t& inside) {
  inside = known;
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    if ((known & (1u << i)) != 0) {
      continue;
    }
    const float* p = planes[i];
    const float distance = p[0] * sphere.x + p[1] * sphere.y + p[2] * sphere.z + p[3];
    if (distance < -sphere.w) {
      return 0;
    }
    if (distance >= sphere.w) {
      inside |= 1u << i;
    }
  }
  return 1;
}

// The six planes by component, padded to eight with planes no sphere lies outside, so the
// per-item test runs over all of them without a branch.
struct SPlaneSet {
  alignas(16) float x[8];
  alignas(16) float y[8];
  alignas(16) float z[8];
  alignas(16) float d[8];
};

static_assert(RwCamera::kPlaneCount <= 8, "the plane set holds eight planes");

void LoadPlaneSet(const Planes& planes, SPlaneSet& set) {
  for (int i = 0; i < 8; ++i) {
    const bool real = i < RwCamera::kPlaneCount;
    set.x[i] = real ? planes[i][0] : 0.0f;
    set.y[i] = real ? planes[i][1] : 0.0f;
    set.z[i] = real ? planes[i][2] : 0.0f;
    set.d[i] = real ? planes[i][3] : 0.0f;
  }
}

// Whether the sphere lies wholly outside one of the planes: the distances and the comparison
// of TestSphere, so the answer is that of FrustumTestSphere being 0.
inline bool SphereOutside(const SPlaneSet& set, const PVec4& sphere) {
#if defined(__SSE2__)
  const __m128 x = _mm_set1_ps(sphere.x);
  const __m128 y = _mm_set1_ps(sphere.y);
  const __m128 z = _mm_set1_ps(sphere.z);
  const __m128 limit = _mm_set1_ps(-sphere.w);
  int outside = 0;
  for (int i = 0; i < 8; i += 4) {
    __m128 distance = _mm_mul_ps(_mm_load_ps(set.x + i), x);
    distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(set.y + i), y));
    distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(set.z + i), z));
    distance = _mm_add_ps(distance, _mm_load_ps(set.d + i));
    outside |= _mm_movemask_ps(_mm_cmplt_ps(distance, limit));
  }
  return outside != 0;
#else
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    const float distance =
        set.x[i] * sphere.x + set.y[i] * sphere.y + set.z[i] * sphere.z + set.d[i];
    if (distance < -sphere.w) {
      return true;
    }
  }
  return false;
#endif
}

}  // namespace

void TxLevelOctreeSceneManager::Cull(const RwCamera* camera) {
  m_visible.Clear();
  if (camera == nullptr || m_root == nullptr) {
    return;
  }
  Planes planes;
  LoadPlanes(camera, planes);
  SPlaneSet set;
  LoadPlaneSet(planes, set);
  // Each node carries the planes its loose-box sphere lies wholly inside. Loose spheres nest,
  // so a child lies inside every plane its parent does and only the others are tested: the
  // result of every test is that of all six planes. A node inside all six is wholly visible; the
  // root always counts as partly visible.
  m_nodeWalk.clear();
  if (m_root->m_count > 0) {
    m_nodeWalk.emplace_back(m_root, 0u);
  }
  while (!m_nodeWalk.empty()) {
    auto [node, known] = m_nodeWalk.back();
    m_nodeWalk.pop_back();
    if (node != m_root && known != kAllPlanes) {
      if (TestMasked(planes, node->m_looseSphere, known, known) == 0) {
        continue;
      }
    }
    const TxOctreeNode::SSphere* entry = node->m_spheres.data();
    const TxOctreeNode::SSphere* last = entry + node->m_spheres.size();
    if (known == kAllPlanes) {
      for (; entry != last; ++entry) {
        if (entry->sector != nullptr) {
          m_visible.Add(entry->sector);
        }
      }
    } else {
      // All six planes, as FrustumTestSphere tests them: also right for an item that left its
      // node's loose box (moved or grown since it was placed).
      for (; entry != last; ++entry) {
        if (entry->sector != nullptr && !SphereOutside(set, entry->sphere)) {
          m_visible.Add(entry->sector);
        }
      }
    }
    for (int i = 7; i >= 0; --i) {
      const int index = kVisitOrder[i];
      if ((node->m_occupied & (1u << index)) != 0) {
        m_nodeWalk.emplace_back(node->m_children[index], known);
      }
    }
  }
}
